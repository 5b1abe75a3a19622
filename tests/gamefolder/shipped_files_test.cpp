/*
 * Checks the assembled game folder and the install-disc folder as files rather than through play.
 * A private copy of the folder, with both programs only in the first test, is checked for
 * programs, configuration files and interface sounds, and each WAV the two folders list is decoded
 * and held to limits of length, level and edge values. Each category of chimlet.ini must list at
 * least 21 sounds with distinct samples and share no file with another, and each soundset file on
 * the disc must read as a soundset matching a category. Pictures compiled in as Qt resources are
 * checked for format, size and variety, and animation frames for difference.
 */
#include "ready_folder.h"

#include "installer/soundset_files.h"
#include "platform/sound_channel.h"
#include "tests/support/fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using gamefolder::ReadyFolderCopy;
using gamefolder::soundFilesOf;

namespace {

// Half of the large board's 42 cards: one sound per pair.
constexpr int kLargeBoardPairs = 21;

TEST(ReadyGameFolder, HoldsBothProgramsTheFirstSettingsAndEveryInterfaceSound)
{
    // Passing true also copies the two programs, which only this test needs.
    ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok()) << "the build has not assembled " BELLTROVE_GAME_DIR;
    for (const QString& program : {QStringLiteral("belltrove game"), QStringLiteral("belltrove sound install")}) {
        const QFileInfo info(folder.file(program));
        // Each program must be a regular file with execute permission.
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << program.toStdString();
    }
    QStringList needed = testsupport::kInterfaceSounds;
    needed << QStringLiteral("chimlet.cfg") << QStringLiteral("chimlet.ini") << QStringLiteral("chimlet.txt");
    for (const QString& name : needed)
        EXPECT_TRUE(QFileInfo(folder.file(name)).isFile()) << name.toStdString();
}

// Every sound plays as it should: it decodes, it is of a length the board can wait for,
// it neither clicks at its ends nor clips, and it can be heard.
TEST(ReadyGameFolder, EveryShippedSoundDecodesAndIsPleasantToHear)
{
    ReadyFolderCopy folder;
    ASSERT_TRUE(folder.ok());
    QStringList paths;
    // Sounds from the folder copy and from the disc folder are pooled, so both are held to the
    // same limits.
    for (const QString& name : gamefolder::entriesMatching(folder.path(), QStringLiteral("*.wav")))
        paths << folder.file(name);
    const QString cd = gamefolder::installCdSoundsetFolder();
    for (const QString& name : gamefolder::entriesMatching(cd, QStringLiteral("*.wav")))
        paths << cd + QLatin1Char('/') + name;
    // At least 13 + 3 * 21 = 76 files, so an empty or partly assembled folder fails here instead
    // of the loop checking nothing.
    ASSERT_GE(paths.size(), 13 + 3 * kLargeBoardPairs);

    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const auto sound = platform::decodeWav(path);
        ASSERT_TRUE(sound.has_value());
        ASSERT_GT(sound->frames(), 0);
        // Names starting with '_' are interface sounds; they are exempt from the 300 ms minimum,
        // but any sound may last at most 1500 ms.
        const bool interfaceSound = QFileInfo(path).fileName().startsWith(QLatin1Char('_'));
        const std::uint32_t ms = sound->durationMs();
        EXPECT_LE(ms, 1500u);
        if (!interfaceSound) {
            EXPECT_GE(ms, 300u);
        }

        // Largest absolute 16-bit sample, taken in int so that -32768 counts as 32768.
        int peak = 0;
        for (std::int16_t s : sound->samples)
            peak = std::max(peak, std::abs(int(s)));
        // _silent.wav must be all zeros, and the level and edge checks after it do not apply to
        // it.
        if (QFileInfo(path).fileName() == QLatin1String("_silent.wav")) {
            EXPECT_EQ(peak, 0);
            continue;
        }
        // The peak must lie between 3276 and 29490, a tenth and nine tenths of full scale.
        EXPECT_GT(peak, 32767 / 10) << "too quiet to hear";
        EXPECT_LT(peak, 32767 * 9 / 10) << "loud enough to clip";
        // A sound that starts or stops away from zero clicks.
        const int edge = 32767 / 100;
        // First and last samples must stay under 327, a hundredth of full scale.
        EXPECT_LT(std::abs(int(sound->samples.front())), edge);
        EXPECT_LT(std::abs(int(sound->samples.back())), edge);
    }
}

// The board needs 21 different sounds for its 42 cards; two files with the same samples
// would make a pair that the players cannot tell by ear.
TEST(ReadyGameFolder, EveryDemoCategoryHasEnoughDifferentSoundsForTheLargeBoard)
{
    ReadyFolderCopy folder;
    ASSERT_TRUE(folder.ok());
    const auto categories = gamefolder::shippedCategories(folder.file(QStringLiteral("chimlet.ini")));
    ASSERT_GE(categories.size(), 3);
    // A prefix starting with '0' keeps its category out of the mix and may be 6 characters long
    // against 5 for the others; at least one such category is required.
    bool oneStaysOutOfTheMix = false;
    int inTheMix = 0;
    for (const auto& category : categories) {
        SCOPED_TRACE(category.name.toStdString());
        EXPECT_FALSE(category.name.isEmpty());
        EXPECT_FALSE(category.name.contains(QLatin1Char('.')));
        const bool outOfMix = category.prefix.startsWith(QLatin1Char('0'));
        oneStaysOutOfTheMix = oneStaysOutOfTheMix || outOfMix;
        inTheMix += outOfMix ? 0 : 1;
        EXPECT_LE(category.prefix.size(), outOfMix ? 6 : 5);

        const QStringList names = soundFilesOf(folder.path(), category.prefix);
        EXPECT_GE(names.size(), kLargeBoardPairs);
        // Each decoded sound is compared with all earlier ones of its category, so a repeat is
        // reported under the later file's name; only exactly equal samples count as a repeat.
        std::vector<std::vector<std::int16_t>> decoded;
        for (const QString& name : names) {
            const auto sound = platform::decodeWav(folder.file(name));
            ASSERT_TRUE(sound.has_value()) << name.toStdString();
            for (const auto& other : decoded)
                EXPECT_NE(other, sound->samples) << name.toStdString() << " repeats another sound";
            decoded.push_back(sound->samples);
        }
    }
    EXPECT_TRUE(oneStaysOutOfTheMix);
    // At least three categories must feed the mix.
    EXPECT_GE(inTheMix, 3);
}

// Prefixes that overlap would put one category's sounds into another's listing.
TEST(ReadyGameFolder, NoDemoCategoryListsTheSoundsOfAnother)
{
    ReadyFolderCopy folder;
    ASSERT_TRUE(folder.ok());
    const auto categories = gamefolder::shippedCategories(folder.file(QStringLiteral("chimlet.ini")));
    // Names listed by earlier categories, compared without case, so one file appearing under two
    // prefixes fails.
    QStringList seen;
    for (const auto& category : categories) {
        for (const QString& name : soundFilesOf(folder.path(), category.prefix)) {
            EXPECT_FALSE(seen.contains(name, Qt::CaseInsensitive))
                << name.toStdString() << " is listed again for " << category.name.toStdString();
            seen << name;
        }
    }
    // The prefix '_' must list exactly as many files as there are interface sounds.
    EXPECT_EQ(soundFilesOf(folder.path(), QStringLiteral("_")).size(), testsupport::kInterfaceSounds.size());
}

// What the installer would install from the disc is what the game folder ships with.
TEST(InstallCdFolder, EverySoundsetFileYieldsASoundsetThatTheGameFolderHoldsAsACategory)
{
    ReadyFolderCopy folder;
    ASSERT_TRUE(folder.ok());
    const QString cd = gamefolder::installCdSoundsetFolder();
    // Soundset files are the '*.kxq' entries of the disc folder; at least three are required.
    const QStringList soundsetFiles = gamefolder::entriesMatching(cd, QStringLiteral("*.kxq"));
    ASSERT_GE(soundsetFiles.size(), 3);
    const auto categories = gamefolder::shippedCategories(folder.file(QStringLiteral("chimlet.ini")));
    for (const QString& file : soundsetFiles) {
        SCOPED_TRACE(file.toStdString());
        const auto read = installer::readSoundsetFile(cd + QLatin1Char('/') + file);
        // Any other outcome stops the check of that file, as its soundset fields would then mean
        // nothing.
        ASSERT_EQ(read.outcome, installer::SoundsetFile::Outcome::Soundset);
        const installer::Soundset& soundset = read.soundset;
        EXPECT_FALSE(soundset.name.isEmpty());
        const QStringList onDisc = soundFilesOf(cd, soundset.prefix);
        EXPECT_GE(onDisc.size(), kLargeBoardPairs);
        // The disc's listing for the soundset's prefix must hold at least 21 sounds and equal the
        // game folder's listing entry for entry.
        EXPECT_EQ(onDisc, soundFilesOf(folder.path(), soundset.prefix));
        // A category line must match both name and prefix; the failure message shows them as
        // name.prefix.
        const bool installed = std::any_of(categories.begin(), categories.end(), [&](const auto& c) {
            return c.name == soundset.name && c.prefix == soundset.prefix;
        });
        EXPECT_TRUE(installed) << "no category line " << soundset.name.toStdString() << "."
                               << soundset.prefix.toStdString();
    }
}

// One expected picture: resource path, pixel size, and the format name QImageReader reports for
// its contents.
struct PictureCase {
    const char* path;
    int width;
    int height;
    const char* format;
};

// Lets gtest print a case as its path instead of raw bytes in test names and failures.
void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.path;
}

class ShippedPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ShippedPicture, IsCompiledIntoTheProgramsAtItsSize)
{
    const PictureCase& c = GetParam();
    // The ':/' paths name Qt resources, so the pictures are read from what is compiled into the
    // test program, not from the folder.
    QImageReader reader(QString::fromLatin1(c.path));
    EXPECT_EQ(reader.format().toStdString(), c.format);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
    // A picture of one colour would mean the drawing failed.
    const QRgb corner = image.pixel(0, 0);
    // Scans row by row and stops at the first pixel unlike the top-left one.
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; ++y)
        for (int x = 0; x < image.width() && !varied; ++x)
            varied = image.pixel(x, y) != corner;
    EXPECT_TRUE(varied);
}

INSTANTIATE_TEST_SUITE_P(
    AllPictures, ShippedPicture,
    ::testing::Values(
        PictureCase{":/pictures/intro_background.jpg", 453, 391, "jpeg"},
        PictureCase{":/pictures/game_icon.png", 32, 32, "png"},
        PictureCase{":/pictures/game_icon_16.png", 16, 16, "png"},
        PictureCase{":/pictures/board_1.jpg", 389, 368, "jpeg"},
        PictureCase{":/pictures/board_2.jpg", 464, 418, "jpeg"},
        PictureCase{":/pictures/board_3.jpg", 503, 470, "jpeg"},
        PictureCase{":/pictures/cover_1.png", 53, 53, "png"}, PictureCase{":/pictures/cover_2.png", 53, 53, "png"},
        PictureCase{":/pictures/cover_3.png", 53, 53, "png"}, PictureCase{":/pictures/cover_4.png", 53, 53, "png"},
        PictureCase{":/pictures/cover_5.png", 53, 53, "png"}, PictureCase{":/pictures/cover_6.png", 53, 53, "png"},
        PictureCase{":/pictures/cover_7.png", 53, 53, "png"}, PictureCase{":/pictures/stop.png", 25, 25, "png"},
        PictureCase{":/pictures/result_background.jpg", 396, 411, "jpeg"},
        PictureCase{":/pictures/stats_picture.jpg", 297, 113, "jpeg"},
        PictureCase{":/pictures/machine_1.png", 113, 185, "png"}, PictureCase{":/pictures/machine_2.png", 113, 185, "png"},
        PictureCase{":/pictures/machine_3.png", 113, 185, "png"}, PictureCase{":/pictures/machine_4.png", 113, 185, "png"},
        PictureCase{":/pictures/machine_5.png", 113, 185, "png"}, PictureCase{":/pictures/machine_6.png", 113, 185, "png"},
        PictureCase{":/pictures/machine_7.png", 113, 185, "png"}, PictureCase{":/pictures/machine_8.png", 113, 185, "png"},
        PictureCase{":/pictures/about_background.png", 495, 165, "png"},
        PictureCase{":/pictures/installer_background.png", 637, 412, "png"},
        PictureCase{":/pictures/installer_icon.png", 48, 48, "png"},
        PictureCase{":/pictures/vodav.png", 32, 32, "png"}),
    [](const ::testing::TestParamInfo<PictureCase>& info) {
        // Test names may hold only letters, digits and '_', so "board_1.jpg" becomes
        // "board_1_jpg".
        std::string name = QFileInfo(QString::fromLatin1(info.param.path)).fileName().toStdString();
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// Frames of one animation must differ, or the animation stands still.
TEST(ShippedPictures, AnimationFramesDifferFromOneAnother)
{
    // cover_4 to cover_7 and machine_1 to machine_8 form the two animations; each frame is
    // compared by pixels with every earlier frame of its own animation.
    const QList<QStringList> animations = {
        {QStringLiteral(":/pictures/cover_4.png"), QStringLiteral(":/pictures/cover_5.png"),
         QStringLiteral(":/pictures/cover_6.png"), QStringLiteral(":/pictures/cover_7.png")},
        {QStringLiteral(":/pictures/machine_1.png"), QStringLiteral(":/pictures/machine_2.png"),
         QStringLiteral(":/pictures/machine_3.png"), QStringLiteral(":/pictures/machine_4.png"),
         QStringLiteral(":/pictures/machine_5.png"), QStringLiteral(":/pictures/machine_6.png"),
         QStringLiteral(":/pictures/machine_7.png"), QStringLiteral(":/pictures/machine_8.png")}};
    for (const QStringList& frames : animations) {
        QList<QImage> images;
        for (const QString& frame : frames) {
            const QImage image(frame);
            for (const QImage& earlier : images)
                EXPECT_NE(earlier, image) << frame.toStdString() << " repeats an earlier frame";
            images << image;
        }
    }
}

} // namespace
