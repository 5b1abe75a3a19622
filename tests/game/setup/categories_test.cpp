/*
 * Checks how the setup screen reads the category file each time it opens and how Begin Game counts
 * sound files for the chosen category. Table tests feed category lines through a fixture that adds
 * one valid base statement. They compare the names, the prefixes, the combo box entries and the
 * error boxes. File tests cover a missing, unreadable or statement-free file, which ends the game
 * before the screen shows, and the start of the sound installer. Sound tests fill the folder with
 * numbered WAV files and expect either a started board or one critical box that keeps the setup
 * screen open.
 */
#include "setup_fixture.h"

#include "game/game_form_large.h"
#include "game/help_about.h"

#include <QDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using platform::MessageIcon;
using setuptest::SetupScreen;

// Shown once for each skipped line.
const QString kInvalid = QStringLiteral(
    "Invalid CATEGORY statement found in CHIMLET.INI.  This category will be skipped.");

struct CategoryCase {
    const char* what;
    QString ini;
    QStringList names;
    QStringList prefixes;
    int invalidMessages;
    friend void PrintTo(const CategoryCase& c, std::ostream* os) { *os << c.what; }
};

class CategoryItems : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(CategoryItems, GiveTheCategoriesAndMessagesAPlayerWouldSee)
{
    const CategoryCase& c = GetParam();
    // A valid Base statement follows every case, so the screen always opens and each case's
    // categories can be seen listed in front of it.
    SetupScreen s(setuptest::kFullCfg, c.ini + "\r\nCATEGORY=Base.BAS\r\n");
    s.open();
    ASSERT_TRUE(s.intro().isLoaded()) << c.what;
    QStringList names, prefixes, listed;
    for (int i = 1; i <= s.vars().CategoryCount; ++i) {
        names << s.vars().CategoryName[i];
        prefixes << s.vars().CategoryPrefix[i];
    }
    // Entry 0 of the combo box is the mix, so the listed categories start at 1 and must match the
    // table in order.
    for (int i = 1; i < s.intro().Choose_Category->count(); ++i)
        listed << s.intro().Choose_Category->itemText(i);
    EXPECT_EQ(names, c.names + QStringList{"Base"}) << c.what;
    EXPECT_EQ(prefixes, c.prefixes + QStringList{"BAS"}) << c.what;
    EXPECT_EQ(listed, names) << c.what;
    EXPECT_EQ(s.messageTexts(), QStringList(QList<QString>(c.invalidMessages, kInvalid))) << c.what;
    // Every box shown here carries the Information icon and the error title.
    for (const auto& box : s.fake.messages.shown) {
        EXPECT_EQ(box.icon, MessageIcon::Information);
        EXPECT_EQ(box.title, QStringLiteral("Belltrove! Error!"));
    }
}

// A prefix is cut to five characters, or to six when it starts with 0: "BIRDSONG" gives "BIRDS"
// and "0BIRDSONG" gives "0BIRDS". The name ends at the first dot, so "Wild.Animals.ANI" has prefix
// "Animals.ANI", which is cut to "Anima". A bare statement word is skipped without a box, while a
// line with no dot, an empty side or a comma gets one.
INSTANTIATE_TEST_SUITE_P(
    Table, CategoryItems,
    ::testing::Values(
        CategoryCase{"bare", "category=Farm Animals.FRM", {"Farm Animals"}, {"FRM"}, 0},
        CategoryCase{"quoted, any case", "\"CaTeGoRy=Farm Animals.FRM\"", {"Farm Animals"}, {"FRM"}, 0},
        CategoryCase{"leading blanks", "   \t\"category=Farm Animals.FRM\"", {"Farm Animals"}, {"FRM"}, 0},
        CategoryCase{"trailing blanks of a bare line", "category=Farm Animals.FRM  ", {"Farm Animals"}, {"FRM"}, 0},
        CategoryCase{"statement word alone", "CATEGORY=", {}, {}, 0},
        CategoryCase{"no dot", "CATEGORY=Birds", {}, {}, 1},
        CategoryCase{"empty name", "CATEGORY=.BRD", {}, {}, 1},
        CategoryCase{"empty prefix", "CATEGORY=Birds.", {}, {}, 1},
        CategoryCase{"shortest valid", "CATEGORY=A.B", {"A"}, {"B"}, 0},
        CategoryCase{"dots after the first belong to the prefix", "CATEGORY=Wild.Animals.ANI", {"Wild"}, {"Anima"}, 0},
        CategoryCase{"prefix cut to five", "CATEGORY=Birds.BIRDSONG", {"Birds"}, {"BIRDS"}, 0},
        CategoryCase{"prefix with 0 cut to six", "CATEGORY=Birds.0BIRDSONG", {"Birds"}, {"0BIRDS"}, 0},
        CategoryCase{"a comma splits a hand-written line", "CATEGORY=Rock, Pop.RCK", {}, {}, 1},
        CategoryCase{"blanks kept inside name and prefix", "\"category= Odd .a b\"", {" Odd "}, {"a b"}, 0},
        CategoryCase{"other lines pass silently", "[Categories]\r\n; CATEGORY list\r\nsound=loud\r\n\r\n",
                     {}, {}, 0},
        CategoryCase{"same name twice makes two entries", "category=X.AA\r\ncategory=X.AA", {"X", "X"},
                     {"AA", "AA"}, 0}));

TEST(CategoryFile, FiftyCategoriesAreReadAndTheRestOfTheFileIsNot)
{
    // Fifty statements fill the table; the 51st valid line and the bad line after it are never
    // read, as the count stays 50 and no box appears for the bad line.
    QString ini;
    for (int i = 1; i <= 50; ++i)
        ini += QStringLiteral("category=C%1.P%1\r\n").arg(i);
    ini += QStringLiteral("category=Fifty-one.P51\r\nCATEGORY=Birds\r\n");
    SetupScreen s(setuptest::kFullCfg, ini);
    s.open();
    EXPECT_EQ(s.vars().CategoryCount, 50);
    // 51 entries: the mix plus the fifty categories.
    EXPECT_EQ(s.intro().Choose_Category->count(), 51);
    EXPECT_EQ(s.vars().CategoryName[50], QStringLiteral("C50"));
    EXPECT_TRUE(s.fake.messages.shown.empty());
}

TEST(CategoryFile, MissingOrUnreadableFileEndsTheGameBeforeTheScreenShows)
{
    const struct {
        const char* what;
        std::function<void(SetupScreen&)> prepare;
    } cases[] = {
        {"missing", [](SetupScreen& s) { QFile::remove(s.folder.file("chimlet.ini")); }},
        {"a folder", [](SetupScreen& s) {
             QFile::remove(s.folder.file("chimlet.ini"));
             QDir(s.folder.path()).mkdir("chimlet.ini");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing file and a folder with the file's name give the same critical "not found" box,
        // end the program before the setup screen loads, and launch no installer.
        SetupScreen s;
        c.prepare(s);
        s.open();
        EXPECT_TRUE(s.ended());
        EXPECT_FALSE(s.intro().isLoaded());
        ASSERT_EQ(s.fake.messages.shown.size(), 1u);
        EXPECT_EQ(s.fake.messages.shown[0].text,
                  QStringLiteral("CHIMLET.INI not found in current directory."));
        EXPECT_EQ(s.fake.messages.shown[0].title, QStringLiteral("Belltrove! Error!"));
        EXPECT_EQ(s.fake.messages.shown[0].icon, MessageIcon::Critical);
        EXPECT_TRUE(s.fake.launcher.programs.empty());
    }
}

TEST(CategoryFile, UnreadableFileIsTreatedAsMissing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    SetupScreen s;
    // Leaving the owner only write permission makes the open for reading fail, so the file counts
    // as missing.
    QFile::setPermissions(s.folder.file("chimlet.ini"), QFile::WriteOwner);
    s.open();
    EXPECT_TRUE(s.ended());
    EXPECT_EQ(s.messageTexts(), QStringList({"CHIMLET.INI not found in current directory."}));
}

TEST(CategoryFile, FileNamedInCapitalsIsFound)
{
    SetupScreen s(setuptest::kFullCfg, QString());
    // With no category text given to the fixture, a file written only under its capital name is
    // still found and read.
    testsupport::writeText(s.folder.file("CHIMLET.INI"), "category=Bells.BEL\r\n");
    s.open();
    EXPECT_EQ(s.vars().CategoryCount, 1);
}

TEST(CategoryFile, WithoutAValidStatementTheInstallerRunsAndTheGameEnds)
{
    const QString empty = QString::fromLatin1("");
    const QByteArray binary("\x00\x01\xff\xfe,\"\r\x80\n\x7f", 11);
    // Three contents with no valid statement: an empty file, one whose only statement has no dot,
    // and a run of raw bytes.
    for (const QString& ini : {empty, QString("CATEGORY=Birds\r\n"), QString::fromLatin1(binary)}) {
        SCOPED_TRACE(ini.toStdString());
        SetupScreen s(setuptest::kFullCfg, ini);
        s.open();
        EXPECT_TRUE(s.ended());
        EXPECT_FALSE(s.intro().isLoaded());
        // Only the no-dot file adds a skipped-line box in front, which shifts the two expected
        // boxes along by one.
        const int invalid = ini.startsWith("CATEGORY") ? 1 : 0;
        ASSERT_EQ(s.fake.messages.shown.size(), 2u + invalid);
        const auto& first = s.fake.messages.shown[invalid];
        const auto& second = s.fake.messages.shown[invalid + 1];
        EXPECT_EQ(first.text, QStringLiteral("No valid CATEGORY statements found in CHIMLET.INI."));
        EXPECT_EQ(first.icon, MessageIcon::Critical);
        EXPECT_EQ(first.title, QStringLiteral("Belltrove! Error!"));
        EXPECT_EQ(second.text, QStringLiteral("The Belltrove! Sound Installer will run.  This program "
                                              "will guide you through installing the soundsets that "
                                              "come with Belltrove!"));
        EXPECT_EQ(second.icon, MessageIcon::Information);
        EXPECT_EQ(second.title, QStringLiteral("Belltrove!"));
        ASSERT_EQ(s.fake.launcher.programs.size(), 1u);
        EXPECT_EQ(s.fake.launcher.programs[0].program, s.folder.file("belltrove sound install"));
    }
}

TEST(CategoryFile, InstallerThatCannotStartIsReportedAndTheGameStillEnds)
{
    SetupScreen s(setuptest::kFullCfg, "nothing\r\n");
    // The fake launcher is made to fail, so a third box follows the two shown for a file with no
    // statement.
    s.fake.launcher.succeed = false;
    s.open();
    EXPECT_TRUE(s.ended());
    ASSERT_EQ(s.fake.messages.shown.size(), 3u);
    EXPECT_EQ(s.fake.messages.shown[2].text,
              QStringLiteral("The Belltrove! Sound Installer could not be started."));
}

TEST(CategoryFile, IsReadAfreshAtEveryOpeningOfTheScreen)
{
    SetupScreen s(setuptest::kFullCfg, "category=Birds.0BIRD\r\n");
    s.open();
    s.game->helpAbout().show(); // keeps the program running while the screen is closed
    s.intro().close();
    s.vars().CategoryPrefix[1] = "BIRD"; // as the board leaves it after dropping the "0"
    s.folder.writeIni("category=Birds.0BIRD\r\ncategory=Bells.BEL\r\n");
    // Reopening reads the file afresh: the count grows to 2 and slot 1 regains its leading 0.
    s.intro().show();
    EXPECT_EQ(s.vars().CategoryCount, 2);
    EXPECT_EQ(s.vars().CategoryPrefix[1], QStringLiteral("0BIRD"));
    EXPECT_EQ(s.intro().Choose_Category->count(), 3);
}

// Sound files: Begin Game refuses a category with fewer files than pairs.
struct SoundCase {
    const char* what;
    QString ini;
    std::vector<std::pair<QString, int>> files; // prefix and count, as prefix01.wav ...
    // Combo entry to choose: 0 is the mix, 1 the first category in the file.
    int category;
    // Board size entry; sizes 0, 1 and 2 need 10, 15 and 21 files.
    int size;
    QString message; // empty: the game starts
    QString title;
    friend void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.what; }
};

class SoundFiles : public ::testing::TestWithParam<SoundCase> {};

// The mix's title differs from the single-category title by one punctuation mark, and the table
// expects each where it belongs.
const QString kMixTitle = QStringLiteral("Belltrove Error!");
const QString kOneTitle = QStringLiteral("Belltrove! Error!");

TEST_P(SoundFiles, AreCountedBeforeAGameStarts)
{
    const SoundCase& c = GetParam();
    SetupScreen s(setuptest::kFullCfg, c.ini);
    for (const auto& [prefix, count] : c.files)
        s.folder.addSounds(prefix, count);
    s.open();
    ASSERT_TRUE(s.intro().isLoaded()) << c.what;
    s.intro().Choose_Category->choose(c.category);
    s.intro().Choose_Game_Type->choose(c.size);
    // Boxes from opening are cleared so that only Begin Game's are counted.
    s.fake.messages.shown.clear();
    s.intro().cmdBeginGame->click();
    if (c.message.isEmpty()) {
        EXPECT_TRUE(s.fake.messages.shown.empty()) << c.what << " " << s.messageTexts().join("|").toStdString();
        EXPECT_TRUE(s.game->gameFormLarge().isLoaded()) << c.what;
        EXPECT_FALSE(s.intro().isLoaded()) << c.what;
    } else {
        ASSERT_EQ(s.fake.messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(s.fake.messages.shown[0].text, c.message) << c.what;
        EXPECT_EQ(s.fake.messages.shown[0].title, c.title) << c.what;
        EXPECT_EQ(s.fake.messages.shown[0].icon, MessageIcon::Critical);
        EXPECT_FALSE(s.game->gameFormLarge().isLoaded()) << c.what;
        EXPECT_TRUE(s.intro().isLoaded()) << c.what;
        EXPECT_EQ(s.intro().StartAllowed, game::kFalse);
    }
}

// The cases expect category 1 of this set to search 'FRM*' and the mix to count FRM and BEL files
// together.
const QString kFarmAndBells = setuptest::kTwoCategories;

// With prefixes "F" and "FRM", the 6 FRM files match both and the 3 FX files match only F. That
// gives 9 distinct names, one short of 10. A 0 prefix is searched without its zero, and the mix
// ignores such categories, so 60 files count as none. A prefix of "0" alone searches every WAV
// file and shows as '*'.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundFiles,
    ::testing::Values(
        SoundCase{"exactly enough", kFarmAndBells, {{"FRM", 10}}, 1, 0, "", ""},
        SoundCase{"one short", kFarmAndBells, {{"FRM", 9}}, 1, 0,
                  "Need at least 10 WAV files starting with 'FRM*' to use this category for this size game.",
                  kOneTitle},
        SoundCase{"enough for small, not for large", kFarmAndBells, {{"FRM", 20}}, 1, 2,
                  "Need at least 21 WAV files starting with 'FRM*' to use this category for this size game.",
                  kOneTitle},
        SoundCase{"names match without regard to case", "category=Farm.frm\r\n", {{"FRM", 10}}, 1, 0, "", ""},
        SoundCase{"message shows the prefix as searched", "category=Birds.0bird\r\n", {{"BIRD", 9}}, 1, 0,
                  "Need at least 10 WAV files starting with 'BIRD*' to use this category for this size game.",
                  kOneTitle},
        SoundCase{"a 0 prefix searches without its 0", "category=Birds.0BIRD\r\n", {{"BIRD", 10}}, 1, 0, "", ""},
        SoundCase{"the mix adds up the categories", kFarmAndBells, {{"FRM", 5}, {"BEL", 5}}, 0, 0, "", ""},
        SoundCase{"the mix one short", kFarmAndBells, {{"FRM", 5}, {"BEL", 4}}, 0, 0,
                  "Need at least 10 WAV files in [all categories combined] to play this size game.", kMixTitle},
        SoundCase{"the mix counts a name of two overlapping categories once",
                  "category=F.F\r\ncategory=Farm.FRM\r\n", {{"FRM", 6}, {"FX", 3}}, 0, 0,
                  "Need at least 10 WAV files in [all categories combined] to play this size game.", kMixTitle},
        SoundCase{"the mix leaves out 0 prefixes", "category=A.0FRM\r\ncategory=B.0BEL\r\n",
                  {{"FRM", 30}, {"BEL", 30}}, 0, 0,
                  "Need at least 10 WAV files in [all categories combined] to play this size game.", kMixTitle},
        SoundCase{"the category 0 takes every WAV file, interface sounds too", "category=All.0\r\n", {}, 1, 0,
                  "", ""},
        SoundCase{"the category 0 is no mix when short", "category=All.0\r\n", {{"X", 1}}, 1, 1,
                  "Need at least 15 WAV files starting with '*' to use this category for this size game.",
                  kOneTitle}));

TEST(SoundFilesCheck, FolderNamedLikeASoundCountsAsOne)
{
    SetupScreen s;
    s.folder.addSounds("FRM", 9);
    // A folder named like a tenth sound is counted with the nine files, so size 0 reaches its 10
    // and no box shows.
    QDir(s.folder.path()).mkdir("FRM10.wav");
    s.open();
    s.intro().Choose_Category->choose(1);
    s.intro().cmdBeginGame->click();
    EXPECT_TRUE(s.fake.messages.shown.empty());
    EXPECT_TRUE(s.game->gameFormLarge().isLoaded());
}

} // namespace
