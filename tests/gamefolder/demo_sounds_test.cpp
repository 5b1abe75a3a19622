#include "ready_folder.h"
#include "sound_measure.h"

#include "installer/soundset_files.h"
#include "platform/sound_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

using gamefolder::MonoSound;

namespace {

// A card's sound is cut when the next card is turned, so a quick player hears only its
// opening: every two sounds of a category must differ clearly within this time.
constexpr double kOpeningSeconds = 0.25;
// Below this two openings sound alike. Openings that differ only after it (a second hit of
// the same drum, the second note of the same instrument) measure close to 0, two washes of
// noise that differ only in a thump below 150 Hz about 0.33; a change of pitch by a third,
// of timbre or of rhythm measures 0.45 and more.
constexpr double kLeastUnlikeness = 0.35;
// The loudest and the quietest sound of a category, in momentary loudness.
constexpr double kMostLoudnessSpreadDb = 6.0;

constexpr int kRate = 22050;

MonoSound monoOf(const platform::DecodedSound& decoded)
{
    MonoSound sound{decoded.sampleRate, {}};
    for (std::int64_t i = 0; i < decoded.frames(); ++i) {
        double sum = 0;
        for (int c = 0; c < decoded.channels; ++c)
            sum += decoded.samples[std::size_t(i * decoded.channels + c)];
        sound.samples.push_back(sum / decoded.channels / 32768.0);
    }
    return sound;
}

// --- the measures themselves, on sounds whose answer is known ------------------------------

MonoSound tone(double hz, double seconds, double amplitude = 0.3)
{
    MonoSound sound{kRate, std::vector<double>(std::size_t(seconds * kRate))};
    for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / kRate);
    return sound;
}

// A short decaying knock at each of the given times.
MonoSound knocks(std::initializer_list<double> at, double hz = 900)
{
    MonoSound sound{kRate, std::vector<double>(std::size_t(0.6 * kRate), 0.0)};
    for (double start : at)
        for (std::size_t i = 0; i < std::size_t(0.1 * kRate); ++i) {
            const double t = double(i) / kRate;
            sound.samples[std::size_t(start * kRate) + i] +=
                0.5 * std::exp(-t / 0.015) * std::sin(2.0 * std::numbers::pi * hz * t);
        }
    return sound;
}

MonoSound noise(double seconds)
{
    MonoSound sound{kRate, std::vector<double>(std::size_t(seconds * kRate))};
    unsigned state = 1;
    for (double& s : sound.samples) {
        state = state * 1664525u + 1013904223u;
        s = 0.3 * (double((state >> 8) & 0xFFFF) / 32768.0 - 1.0);
    }
    return sound;
}

MonoSound joined(MonoSound first, const MonoSound& then)
{
    first.samples.insert(first.samples.end(), then.samples.begin(), then.samples.end());
    return first;
}

double unlikenessOf(const MonoSound& a, const MonoSound& b)
{
    return gamefolder::unlikeness(gamefolder::openingPicture(a, kOpeningSeconds),
                                  gamefolder::openingPicture(b, kOpeningSeconds));
}

struct LikenessCase {
    const char* what;
    MonoSound a;
    MonoSound b;
    bool alike;
};

TEST(OpeningUnlikeness, SeparatesWhatTheEarSeparatesWithinTheOpening)
{
    const MonoSound a4 = tone(440, 0.8);
    const LikenessCase cases[] = {
        {"the same tone", a4, tone(440, 0.8), true},
        {"the same tone 15 dB quieter", a4, tone(440, 0.8, 0.3 / 5.6), true},
        {"the same opening, a second note after it", joined(tone(440, 0.28), tone(660, 0.5)), a4, true},
        {"the same knock, a second knock after the opening", knocks({0}), knocks({0, 0.27}), true},
        {"a minor third higher", a4, tone(523.25, 0.8), false},
        {"an octave higher", a4, tone(880, 0.8), false},
        {"a tone and a wash of noise", a4, noise(0.8), false},
        {"one knock and two knocks 120 ms apart", knocks({0}), knocks({0, 0.12}), false},
        {"a knock and a lower knock", knocks({0}), knocks({0}, 500), false},
    };
    for (const LikenessCase& c : cases) {
        const double measured = unlikenessOf(c.a, c.b);
        EXPECT_EQ(measured < kLeastUnlikeness, c.alike) << c.what << ": " << measured;
        // Alike pairs measure far below the line, not just under it.
        if (c.alike) {
            EXPECT_LT(measured, kLeastUnlikeness / 3) << c.what;
        }
        EXPECT_DOUBLE_EQ(measured, unlikenessOf(c.b, c.a)) << c.what;
    }
}

TEST(MomentaryLoudness, ReadsAReferenceToneAndJudgesAClickByWhatTheEarGathers)
{
    // A 1 kHz sine whose mean square is -23 dB of full scale reads -23 LUFS (within the
    // weighting's small departure at this rate from its 48 kHz original).
    EXPECT_NEAR(gamefolder::loudestMomentaryLoudness(tone(1000, 2.0, std::sqrt(2.0) * std::pow(10.0, -23.0 / 20.0))),
                -23.0, 0.5);
    // A 50 ms burst of the same tone counts as an eighth of the window.
    EXPECT_NEAR(gamefolder::loudestMomentaryLoudness(tone(1000, 0.05, std::sqrt(2.0) * std::pow(10.0, -23.0 / 20.0))),
                -23.0 - 10.0 * std::log10(8.0), 0.6);
    // The weighting hears the deep bass less and the highs more.
    EXPECT_LT(gamefolder::loudestMomentaryLoudness(tone(40, 2.0)), gamefolder::loudestMomentaryLoudness(tone(1000, 2.0)) - 2.0);
    EXPECT_GT(gamefolder::loudestMomentaryLoudness(tone(4000, 2.0)), gamefolder::loudestMomentaryLoudness(tone(1000, 2.0)) + 3.0);
}

// --- the demo soundsets as the build made them -----------------------------------------------

struct CategorySound {
    QString name;
    int channels;
    MonoSound sound;
};

// The demo soundsets as the sound generator made them: each soundset file of the install-CD
// folder (the game folder's category file may have been changed by an install since) with
// every sound that the game's own listing finds for its prefix, decoded.
std::vector<std::pair<installer::Soundset, std::vector<CategorySound>>> demoSoundsets()
{
    std::vector<std::pair<installer::Soundset, std::vector<CategorySound>>> out;
    const QString folder = gamefolder::installCdSoundsetFolder();
    for (const QString& file : gamefolder::entriesMatching(folder, QStringLiteral("*.kxq"))) {
        const auto read = installer::readSoundsetFile(folder + QLatin1Char('/') + file);
        if (read.outcome != installer::SoundsetFile::Outcome::Soundset)
            continue;
        std::vector<CategorySound> sounds;
        for (const QString& name : gamefolder::soundFilesOf(folder, read.soundset.prefix)) {
            const auto decoded = platform::decodeWav(folder + QLatin1Char('/') + name);
            if (!decoded)
                continue;
            sounds.push_back({name, decoded->channels, monoOf(*decoded)});
        }
        out.emplace_back(read.soundset, std::move(sounds));
    }
    return out;
}

TEST(DemoSoundsets, AreMonoAt22050HzWith24SoundsEach)
{
    const auto categories = demoSoundsets();
    ASSERT_EQ(categories.size(), 4u) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories) {
        EXPECT_EQ(sounds.size(), 24u) << category.name.toStdString();
        for (const CategorySound& s : sounds) {
            EXPECT_EQ(s.sound.rate, kRate) << s.name.toStdString();
            EXPECT_EQ(s.channels, 1) << s.name.toStdString();
        }
    }
}

TEST(DemoSoundsets, EveryTwoSoundsOfACategoryDifferWithinTheirOpening)
{
    const auto categories = demoSoundsets();
    ASSERT_FALSE(categories.empty()) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories) {
        std::vector<gamefolder::OpeningPicture> pictures;
        for (const CategorySound& s : sounds)
            pictures.push_back(gamefolder::openingPicture(s.sound, kOpeningSeconds));
        double closest = 1.0;
        std::string closestPair;
        for (std::size_t i = 0; i < sounds.size(); ++i)
            for (std::size_t j = i + 1; j < sounds.size(); ++j) {
                const double measured = gamefolder::unlikeness(pictures[i], pictures[j]);
                const std::string pair = sounds[i].name.toStdString() + " and " + sounds[j].name.toStdString();
                EXPECT_GE(measured, kLeastUnlikeness) << pair << " sound alike in their first 250 ms";
                if (measured < closest) {
                    closest = measured;
                    closestPair = pair;
                }
            }
        std::printf("%s: the closest openings are %s (%.2f)\n", category.name.toStdString().c_str(),
                    closestPair.c_str(), closest);
    }
}

TEST(DemoSoundsets, NoSoundOfACategoryIsMuchLouderThanAnother)
{
    const auto categories = demoSoundsets();
    ASSERT_FALSE(categories.empty()) << "the build has not assembled " BELLTROVE_CD_DIR;
    for (const auto& [category, sounds] : categories) {
        ASSERT_FALSE(sounds.empty()) << category.name.toStdString();
        std::string quietest, loudest;
        double low = 1e9, high = -1e9;
        for (const CategorySound& s : sounds) {
            const double loudness = gamefolder::loudestMomentaryLoudness(s.sound);
            if (loudness < low) {
                low = loudness;
                quietest = s.name.toStdString();
            }
            if (loudness > high) {
                high = loudness;
                loudest = s.name.toStdString();
            }
        }
        std::printf("%s: from %s at %.1f LUFS to %s at %.1f LUFS\n", category.name.toStdString().c_str(),
                    quietest.c_str(), low, loudest.c_str(), high);
        EXPECT_LE(high - low, kMostLoudnessSpreadDb)
            << category.name.toStdString() << ": " << quietest << " at " << low << " LUFS, " << loudest << " at "
            << high << " LUFS";
    }
}

} // namespace
