/*
 * Tests the soundset installer's install step end to end, through the InstallerTest fixture's
 * form, its fake message boxes and launcher, and a temporary game folder. A typical test builds a
 * source folder of soundsets, opens it, ticks boxes and clicks Install. It then checks the
 * game-folder files, the status bar text, the CHIMLET.INI text returned by iniText() and which
 * widgets are visible. Fake message boxes record every message in fake.messages.shown and take
 * queued replies from fake.messages.answers, so tests compare or preload these. Parameterized
 * suites cover source folders that may be the game folder, category-line rewrites, an INI that
 * cannot be written, and the ways of leaving.
 */
#include "installer_fixture.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "installer/soundset_files.h"
#include "platform/whole_file.h"

using installertest::InstallerTest;

namespace {

// Status bar text after a successful install that copied files; tests compare the final status
// with it.
const QString kFinalCopied =
    QStringLiteral("Files copied and CHIMLET.INI updated with categories.");

// Builds the INI text the installer is expected to write: each line in double quotes and ended by
// CRLF, so {"[Belltrove]"} becomes "\"[Belltrove]\"\r\n". An empty list gives an empty string.
QString quoted(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += QLatin1Char('"') + line + QStringLiteral("\"\r\n");
    return text;
}

} // namespace

// Adds helpers that read game files and check which of the installer's two views, browsing or
// finished, is on screen.
class InstallTest : public InstallerTest {
protected:
    // A source folder with the soundset Farm Animals (FRM01.wav, FRM02.wav), opened and ticked.
    QString openFarmSoundset()
    {
        const QString dir = folder("cd/Belltrove Install/Soundset");
        addSoundset(dir, "farm.kxq", "Farm Animals", "FRM");
        open(dir);
        tickAllOnPage();
        return dir;
    }
    // Reads a game-folder file as text so that file contents can be compared as strings.
    QString gameText(const QString& name) const { return testsupport::readText(game.file(name)); }
    bool browsingHidden()
    {
        // Returns false at the first visible browsing widget, so true means every listed one is
        // hidden.
        auto& f = form();
        for (QWidget* w : std::initializer_list<QWidget*>{f.Check1[1], f.labTitle[1], f.labSelect,
                                                          f.labGameTitle, f.cmdInstall, f.Drive1,
                                                          f.Dir1, f.Label2, f.Label5})
            if (w->isVisible())
                return false;
        return true;
    }
    bool endViewShown()
    {
        // All three widgets must be visible for the finished view to count as shown.
        return form().Label1->isVisible() && form().cmdExit->isVisible() &&
               form().cmdPlay->isVisible();
    }
};

// Seven soundsets with a tick set and then cleared leave nothing selected. Install must show the
// critical error and leave the browsing view and its "Found 7" status as they were.
TEST_F(InstallTest, NothingTickedOnAnyPageKeepsBrowsing)
{
    const QString dir = folder("seven");
    for (int i = 1; i <= 7; ++i)
        addSoundset(dir, QStringLiteral("s%1.kxq").arg(i), QStringLiteral("Set %1").arg(i),
                    QStringLiteral("P%1").arg(i));
    open(dir);
    form().Check1[1]->click();
    // The second click clears the first, so the selection state really is empty rather than never
    // touched.
    form().Check1[1]->click(); // ticked and unticked again
    form().cmdInstall->click();
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, "No soundsets have been selected.");
    EXPECT_EQ(fake.messages.shown[0].title, "Belltrove! Sound Install Error!");
    EXPECT_EQ(fake.messages.shown[0].icon, platform::MessageIcon::Critical);
    EXPECT_TRUE(form().cmdInstall->isVisible());
    EXPECT_TRUE(form().Dir1->isVisible());
    EXPECT_EQ(status(), "Found 7 Soundsets.");
}

// The game already holds FRM01.wav and frm02.WAV. The install writes the new sounds into those
// existing names, keeping frm02.WAV's casing, and must not add a second FRM02.wav beside it.
TEST_F(InstallTest, InstallReplacesSameNamedFilesAndEndsWithReturnButtons)
{
    testsupport::writeText(game.file("FRM01.wav"), "old FRM01.wav");
    testsupport::writeText(game.file("frm02.WAV"), "old frm02.WAV"); // same sound for the game
    const QString interfaceBefore = gameText("_begin.wav");
    openFarmSoundset();
    form().cmdInstall->click();
    EXPECT_TRUE(fake.messages.shown.empty()) << messageTexts().join('|').toStdString();
    EXPECT_EQ(gameText("FRM01.wav"), "new FRM01.wav");
    EXPECT_EQ(gameText("frm02.WAV"), "new FRM02.wav");
    EXPECT_FALSE(QFile::exists(game.file("FRM02.wav")));
    EXPECT_EQ(gameText("_begin.wav"), interfaceBefore);
    // The replaced files are removed on a thread of their own once the install is done.
    platform::finishBackgroundRemovals();
    // Only hidden files whose names contain ".belltrove" are searched, and none may remain once
    // background removals have finished.
    EXPECT_TRUE(
        QDir(game.path()).entryList(QDir::Hidden | QDir::Files).filter(".belltrove").isEmpty())
        << "no temporary file is left behind";
    EXPECT_EQ(status(), kFinalCopied);
    EXPECT_TRUE(browsingHidden());
    EXPECT_TRUE(endViewShown());
    // The fixture's starting INI already has the Farm Animals line, as the zero-prefix test shows,
    // so installing the same prefix leaves exactly one such line.
    EXPECT_EQ(iniText(), quoted({"[Belltrove]", "category=Farm Animals.FRM"}));
}

// Each soundset here contributes one file; the count check below proves that only the soundset
// ticked on page two was copied.
TEST_F(InstallTest, ATickOnlyOnThePageTwoInstalls)
{
    const QString dir = folder("seven");
    for (int i = 1; i <= 7; ++i)
        addSoundset(dir, QStringLiteral("s%1.kxq").arg(i), QStringLiteral("Set %1").arg(i),
                    QStringLiteral("P%1X").arg(i), 1);
    open(dir);
    // cmdDown moves to the second page, where Check1[2] belongs to the seventh soundset, whose
    // prefix is taken from the form.
    form().cmdDown->click();
    form().Check1[2]->click();
    const QString prefix = form().soundsetPrefix(7);
    form().cmdInstall->click();
    EXPECT_EQ(status(), kFinalCopied);
    EXPECT_TRUE(QFile::exists(game.file(prefix + "01.wav")));
    EXPECT_EQ(QDir(game.path()).entryList({"P*.wav"}).size(), 1);
    // The new category line is written last in the INI and ends with the ticked soundset's prefix.
    EXPECT_TRUE(iniText().endsWith(QStringLiteral(".%1\"\r\n").arg(prefix)));
}

// A prefix with a leading zero ("0AB") installs files named without the zero (AB01.wav). The
// category line keeps "0AB" and is added after the existing Farm line.
TEST_F(InstallTest, ZeroPrefixCopiesFilesWithoutTheZeroAndKeepsItInTheCategoryLine)
{
    const QString dir = folder("zero");
    addSoundset(dir, "ab.kxq", "Alphabet", "0AB");
    open(dir);
    tickAllOnPage();
    form().cmdInstall->click();
    EXPECT_TRUE(QFile::exists(game.file("AB01.wav")));
    EXPECT_EQ(iniText(),
              quoted({"[Belltrove]", "category=Farm Animals.FRM", "category=Alphabet.0AB"}));
}

// The source files are read-only. Two full installs in a row would fail in the second round if the
// first had left the game copies read-only, since those copies must then be replaced.
TEST_F(InstallTest, ReadOnlySourceFilesArriveWritableSoTheSoundsetInstallsAgain)
{
    const QString dir = folder("cdrom");
    addSoundset(dir, "farm.kxq", "Farm Animals", "FRM");
    for (const QString name : {"FRM01.wav", "FRM02.wav"})
        QFile::setPermissions(QDir(dir).filePath(name),
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    for (int round = 0; round < 2; ++round) {
        // A fresh SoundInstall on the same fake services, started through installer::Main, repeats
        // the whole install the way a new run of the program would.
        installer::SoundInstall again(fake.services);
        installer::Main(again);
        ASSERT_TRUE(again.cardInstall().Dir1->setPath(dir));
        again.cardInstall().Check1[1]->click();
        again.cardInstall().cmdInstall->click();
        EXPECT_EQ(again.cardInstall().StatusBar1->text(), kFinalCopied) << "round " << round;
    }
    EXPECT_TRUE(fake.messages.shown.empty()) << messageTexts().join('|').toStdString();
    // stat reads the mode bits of the installed copy; both owner read and owner write must be set.
    struct stat info { };
    ASSERT_EQ(stat(QFile::encodeName(game.file("FRM01.wav")).constData(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IWUSR);
    EXPECT_TRUE(info.st_mode & S_IRUSR);
}

// A read-only FRM02.wav in the game folder makes the replace step fail. The error comes before the
// INI or the old file change, and the status shows the delete step that was reached.
TEST_F(InstallTest, AReadOnlyGameFileStopsTheInstallBeforeAnythingIsLost)
{
    const QString ini = iniText();
    testsupport::writeText(game.file("FRM02.wav"), "old FRM02.wav");
    QFile::setPermissions(game.file("FRM02.wav"),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    openFarmSoundset();
    form().cmdInstall->click();
    ASSERT_EQ(messageTexts(), QStringList{"There was an error replacing a file."});
    EXPECT_EQ(fake.messages.shown[0].title, "Belltrove! Sound Install Error!");
    EXPECT_EQ(status(), "Deleting Existing " + game.file("FRM02.wav"));
    EXPECT_EQ(gameText("FRM02.wav"), "old FRM02.wav");
    EXPECT_EQ(iniText(), ini);
    EXPECT_TRUE(browsingHidden());
    // After the failure the browsing view is hidden, but the finished view is not shown either.
    EXPECT_FALSE(endViewShown());
}

// A folder called FRM03.wav in the source cannot be copied as a file. The game's FRM03.wav must
// stay a regular file with its old text, and the INI must stay unchanged.
TEST_F(InstallTest, AFolderNamedLikeASoundFileFailsTheCopyAndKeepsTheOldFile)
{
    const QString ini = iniText();
    testsupport::writeText(game.file("FRM03.wav"), "old FRM03.wav");
    const QString dir = folder("cd/Belltrove Install/Soundset");
    addSoundset(dir, "farm.kxq", "Farm Animals", "FRM");
    QDir(dir).mkdir("FRM03.wav");
    open(dir);
    tickAllOnPage();
    form().cmdInstall->click();
    EXPECT_EQ(messageTexts(), QStringList{"There was an error copying a file."});
    EXPECT_EQ(gameText("FRM03.wav"), "old FRM03.wav");
    EXPECT_TRUE(QFileInfo(game.file("FRM03.wav")).isFile());
    EXPECT_EQ(iniText(), ini);
    // The status names the failed step, with three spaces on each side of "to".
    EXPECT_EQ(status(), "Copying " + dir + "/FRM03.wav   to   " + game.file("FRM03.wav"));
    EXPECT_FALSE(endViewShown());
    // Even after a failed copy, no hidden ".belltrove" file may stay behind once background
    // removals finish.
    platform::finishBackgroundRemovals();
    EXPECT_TRUE(
        QDir(game.path()).entryList(QDir::Hidden | QDir::Files).filter(".belltrove").isEmpty());
}

// A prefix of "*" copies Bell.wav but must not copy _begin.wav over the game's copy, nor copy
// notes.txt, which is not a .wav.
TEST_F(InstallTest, WildcardPrefixNeverBringsInInterfaceSounds)
{
    const QString dir = folder("greedy");
    testsupport::writeText(QDir(dir).filePath("all.kxq"), "name: Everything\r\nprefix: *\r\n");
    testsupport::writeText(QDir(dir).filePath("_begin.wav"), "replaced");
    testsupport::writeText(QDir(dir).filePath("Bell.wav"), "bell");
    testsupport::writeText(QDir(dir).filePath("notes.txt"), "not a sound");
    const QString before = gameText("_begin.wav");
    open(dir);
    tickAllOnPage();
    form().cmdInstall->click();
    EXPECT_EQ(gameText("_begin.wav"), before);
    EXPECT_EQ(gameText("Bell.wav"), "bell");
    EXPECT_FALSE(QFile::exists(game.file("notes.txt")));
}

struct SameFolderCase {
    // Used as the readable name of each parameterized test.
    const char* label;
    bool symlink; // the source is a symbolic link to the game folder
    bool same; // the installer must see the game folder
};

// The game folder's path with the case of every letter of its last name swapped.
static QString otherCase(const QString& path)
{
    // With no slash, lastIndexOf gives -1 and the loop swaps the whole string. "/tmp/Game1"
    // becomes "/tmp/gAME1"; the digit stays as it is.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString swapped = path;
    for (qsizetype i = slash + 1; i < swapped.size(); ++i)
        swapped[i] = swapped[i].isUpper() ? swapped[i].toLower() : swapped[i].toUpper();
    return swapped;
}

// Removes the case-swapped folder, which is created beside the game folder rather than through
// folder().
class SourceFolder : public InstallTest, public ::testing::WithParamInterface<SameFolderCase> {
protected:
    ~SourceFolder() override
    {
        if (!m_sibling.isEmpty())
            QDir(m_sibling).removeRecursively();
    }
    QString m_sibling; // a folder beside the game folder, removed at the end
};

TEST_P(SourceFolder, TheGameFolderIsRecognisedByWhatItIsNotByItsPath)
{
    // The soundset lies in the game folder; the source is reached through a link, or is
    // the folder beside it whose path differs from the game folder's only in case.
    addSoundset(game.path(), "farm.kxq", "Farm Animals", "FRM");
    QString source;
    if (GetParam().symlink) {
        // A symbolic link named GAME points at the game folder, so the installer gets a path that
        // differs from the game folder but is the same folder.
        source = folder("link-parent") + "/GAME";
        ASSERT_TRUE(QFile::link(game.path(), source));
    } else {
        // This assertion fails where the file system ignores case, because the swapped path would
        // then already exist as the game folder.
        source = otherCase(game.path());
        ASSERT_NE(source, game.path());
        ASSERT_FALSE(QFileInfo::exists(source));
        ASSERT_TRUE(QDir().mkpath(source));
        m_sibling = source;
        // The sibling holds its own copy of the Farm soundset with distinct FRM01.wav text, so a
        // real copy can be told apart from no copy.
        addSoundset(source, "farm.kxq", "Farm Animals", "FRM");
        testsupport::writeText(QDir(source).filePath("FRM01.wav"), "other FRM01.wav");
    }
    open(source);
    tickAllOnPage();
    form().cmdInstall->click();
    // When the source is the game folder, only the INI is updated. An information message and a
    // shorter status replace the copy, and the existing FRM01.wav keeps its text.
    if (GetParam().same) {
        ASSERT_EQ(
            messageTexts(),
            QStringList{"The Source Directory is the same as your Game directory, so no sound "
                        "files will be copied.  Updating INI file with categories."});
        EXPECT_EQ(fake.messages.shown[0].title, "Belltrove! Card Install Information");
        EXPECT_EQ(fake.messages.shown[0].icon, platform::MessageIcon::Information);
        EXPECT_EQ(status(), "CHIMLET.INI updated with categories.");
        EXPECT_EQ(gameText("FRM01.wav"), "new FRM01.wav") << "a file is never copied onto itself";
    } else {
        EXPECT_TRUE(fake.messages.shown.empty());
        EXPECT_EQ(status(), kFinalCopied);
        EXPECT_EQ(gameText("FRM01.wav"), "other FRM01.wav");
    }
    EXPECT_EQ(iniText(), quoted({"[Belltrove]", "category=Farm Animals.FRM"}));
    EXPECT_TRUE(endViewShown());
}

INSTANTIATE_TEST_SUITE_P(Paths, SourceFolder,
                         ::testing::Values(SameFolderCase{"SymbolicLink", true, true},
                                           SameFolderCase{"NameDiffersInCase", false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

struct CategoryCase {
    const char* label;
    QString before;
    QString title;
    QString prefix;
    QStringList after;
};

// Each case writes the `before` INI text, installs one soundset with the given title and prefix,
// and expects exactly the `after` lines, each quoted.
class CategoryFile : public InstallTest, public ::testing::WithParamInterface<CategoryCase> { };

TEST_P(CategoryFile, InstallWritesTheExpectedLines)
{
    const CategoryCase& c = GetParam();
    game.writeIni(c.before);
    const QString dir = folder("source");
    testsupport::writeText(QDir(dir).filePath("set.kxq"),
                           QStringLiteral("name: %1\r\nprefix: %2\r\n").arg(c.title, c.prefix));
    // The single sound file is named through installer::filePrefix, so it carries the file prefix
    // the installer uses for this soundset prefix.
    testsupport::writeText(QDir(dir).filePath(installer::filePrefix(c.prefix) + "1.wav"), "x");
    open(dir);
    tickAllOnPage();
    form().cmdInstall->click();
    EXPECT_EQ(status(), kFinalCopied) << messageTexts().join('|').toStdString();
    EXPECT_EQ(iniText(), quoted(c.after));
}

// The cases pin down the rewrite rules. Keys and prefixes match regardless of case, and a match is
// rewritten as lowercase "category=" in place. Of two matching lines only the later one is
// replaced. Existing quotes are stripped and every line is quoted again. A comma splits a line and
// the space after it goes. A leading zero is ignored when matching, and a prefix matches only
// after the dot, so SOFA does not match FA. A double quote in a title becomes an apostrophe.
INSTANTIATE_TEST_SUITE_P(
    Rewrites, CategoryFile,
    ::testing::Values(CategoryCase{"ReplacedInPlace",
                                   "[Belltrove]\r\nCATEGORY=Birds.BRD\r\ncategory=Farm.FRM\r\n",
                                   "Wild Birds",
                                   "brd",
                                   {"[Belltrove]", "category=Wild Birds.brd", "category=Farm.FRM"}},
                      CategoryCase{"AppendedAfterTheLastItem",
                                   "[Belltrove]\r\ncategory=Farm.FRM\r\n",
                                   "Bells",
                                   "BEL",
                                   {"[Belltrove]", "category=Farm.FRM", "category=Bells.BEL"}},
                      CategoryCase{"LaterOfTwoReplaced",
                                   "CATEGORY=Old Birds.BRD\r\nCATEGORY=More Birds.BRD\r\nx=1\r\n",
                                   "Wild Birds",
                                   "BRD",
                                   {"CATEGORY=Old Birds.BRD", "category=Wild Birds.BRD", "x=1"}},
                      CategoryCase{"EveryLineQuotedAndCommaLinesSplit",
                                   "; sounds, by category\r\n\r\n\"category=Farm.FRM\"\r\n",
                                   "Bells",
                                   "BEL",
                                   {"; sounds", "by category", "", "category=Farm.FRM",
                                    "category=Bells.BEL"}},
                      CategoryCase{"OtherCategoryEndingInTheSameLetters",
                                   "category=Furniture.SOFA\r\n",
                                   "Fanfares",
                                   "FA",
                                   {"category=Furniture.SOFA", "category=Fanfares.FA"}},
                      CategoryCase{"LineOutOfTheMixReplaced",
                                   "category=Farm.0FRM\r\n",
                                   "Farm Animals",
                                   "FRM",
                                   {"category=Farm Animals.FRM"}},
                      CategoryCase{"ZeroPrefixReplacesTheLineOfTheSameFiles",
                                   "category=Alpha.AB\r\n",
                                   "Alphabet",
                                   "0AB",
                                   {"category=Alphabet.0AB"}},
                      CategoryCase{"QuoteInTitleBecomesApostrophe",
                                   "",
                                   "Rock \"n\" Roll",
                                   "RNR",
                                   {"category=Rock 'n' Roll.RNR"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The parameter is true when the INI is deleted before the install and false when it is made
// read-only.
class UnwritableCategoryFile : public InstallTest, public ::testing::WithParamInterface<bool> { };

TEST_P(UnwritableCategoryFile, StopsTheInstallWithTheCopyMessageAndStaysAsItWas)
{
    const bool missing = GetParam();
    const QString before = iniText();
    if (missing)
        QFile::remove(game.file("chimlet.ini"));
    else
        QFile::setPermissions(game.file("chimlet.ini"),
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    openFarmSoundset();
    form().cmdInstall->click();
    EXPECT_EQ(messageTexts(), QStringList{"There was an error copying a file."});
    EXPECT_FALSE(endViewShown());
    // A missing INI is not created, and a read-only one keeps its text, so the failed install
    // leaves the category file as it found it.
    EXPECT_EQ(QFile::exists(game.file("chimlet.ini")), !missing);
    if (!missing) {
        EXPECT_EQ(iniText(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableCategoryFile, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "Missing" : "ReadOnly");
                         });

// Play launches "belltrove game" from the game folder with no arguments and then ends the
// installer.
TEST_F(InstallTest, ReturnToBelltroveStartsTheGameFromTheGameFolderAndCloses)
{
    openFarmSoundset();
    form().cmdInstall->click();
    form().cmdPlay->click();
    ASSERT_EQ(fake.launcher.programs.size(), 1u);
    EXPECT_EQ(fake.launcher.programs[0].program, game.file("belltrove game"));
    EXPECT_TRUE(fake.launcher.programs[0].arguments.isEmpty());
    EXPECT_TRUE(program.registry().programEnded());
}

// When the launcher fails, a critical error naming the program appears, and the installer keeps
// running with Play still visible.
TEST_F(InstallTest, AGameThatCannotBeStartedIsReportedAndTheInstallerStays)
{
    fake.launcher.succeed = false;
    openFarmSoundset();
    form().cmdInstall->click();
    form().cmdPlay->click();
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].title, "Belltrove! Sound Install Error!");
    EXPECT_EQ(fake.messages.shown[0].icon, platform::MessageIcon::Critical);
    EXPECT_TRUE(fake.messages.shown[0].text.contains("belltrove game"));
    EXPECT_FALSE(program.registry().programEnded());
    EXPECT_TRUE(form().cmdPlay->isVisible());
}

// afterInstall runs an install first; menu picks mnuExit over cmdExit; answer is the queued
// message-box reply; ends is whether the program must end.
struct ExitCase {
    const char* label;
    bool afterInstall;
    bool menu;
    platform::MessageAnswer answer;
    bool ends;
};

class Leaving : public InstallTest, public ::testing::WithParamInterface<ExitCase> { };

TEST_P(Leaving, ExitButtonEndsAtOnceAndTheMenuAsksFirst)
{
    const ExitCase& c = GetParam();
    if (c.afterInstall) {
        openFarmSoundset();
        form().cmdInstall->click();
    }
    // The reply is queued in every case; with the Exit button no question is asked, so the reply
    // goes unused and no message is recorded.
    fake.messages.answers = {c.answer};
    if (c.menu)
        form().mnuExit->trigger();
    else
        form().cmdExit->click();
    EXPECT_EQ(program.registry().programEnded(), c.ends);
    // Leaving, whichever way, never starts the game.
    EXPECT_TRUE(fake.launcher.programs.empty());
    if (c.menu) {
        ASSERT_EQ(fake.messages.shown.size(), 1u);
        EXPECT_EQ(fake.messages.shown[0].text, "Are you sure you want to exit?");
        EXPECT_EQ(fake.messages.shown[0].title, "Belltrove! Sound Install");
        EXPECT_EQ(fake.messages.shown[0].buttons, platform::MessageButtons::YesNo);
        EXPECT_EQ(fake.messages.shown[0].icon, platform::MessageIcon::None);
    } else {
        EXPECT_TRUE(fake.messages.shown.empty());
    }
}

// Covers the Exit button once, and the menu answered Yes and No; only a Yes or the button ends the
// program.
INSTANTIATE_TEST_SUITE_P(
    Ways, Leaving,
    ::testing::Values(
        ExitCase{"ExitButtonAfterInstall", true, false, platform::MessageAnswer::No, true},
        ExitCase{"MenuYesWhileBrowsing", false, true, platform::MessageAnswer::Yes, true},
        ExitCase{"MenuNoWhileBrowsing", false, true, platform::MessageAnswer::No, false},
        ExitCase{"MenuNoAfterInstall", true, true, platform::MessageAnswer::No, false}),
    [](const auto& info) { return std::string(info.param.label); });
