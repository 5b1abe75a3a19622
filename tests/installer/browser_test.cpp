/*
 * Tests the card-install window by driving its widgets the way a user would. Each test builds
 * folders of soundset files with the fixture, opens one and then clicks the tick boxes, page
 * buttons, drive list or folder list. It then compares the status line, the row titles and which
 * rows are enabled against fixed texts. The rows are `labTitle[1..5]` and `Check1[1..5]`, showing
 * five soundsets per page, and a tick belongs to a soundset rather than to a row. Two
 * parameterised suites cover the soundset file format and the folder layouts that choosing a drive
 * steps into.
 */
#include "installer_fixture.h"

#include "platform/files.h"

#include <QFile>

#include <cstdio>

#include <unistd.h>

using installertest::InstallerTest;

namespace {

// Reads the five row labels in order, rows 1 to 5. A row with no soundset gives an empty string,
// which is why later checks compare the tail of a page against `QStringList(n, QString())`.
QStringList rowTitles(installer::frmCardInstall& form)
{
    QStringList titles;
    for (int i = 1; i <= 5; ++i)
        titles << form.labTitle[i]->text();
    return titles;
}

// Reads whether each row's tick box is enabled, rows 1 to 5. A row that holds no soundset is
// disabled.
QList<bool> rowsEnabled(installer::frmCardInstall& form)
{
    QList<bool> enabled;
    for (int i = 1; i <= 5; ++i)
        enabled << form.Check1[i]->isEnabled();
    return enabled;
}

} // namespace

// At start the folder list sits in the current directory, yet nothing is scanned: the soundset
// count is 0 and the status asks the user to navigate.
TEST_F(InstallerTest, WindowOpensWithStoredTextsAndScansNothing)
{
    auto& f = form();
    EXPECT_EQ(f.window()->windowTitle(), "Belltrove! Card Install - Version 1.00");
    EXPECT_EQ(status(), "Please navigate to a drive or directory with .KXQ files.");
    EXPECT_EQ(f.cmdInstall->text(), "Install These SoundSets");
    EXPECT_TRUE(f.cmdInstall->isVisible());
    for (QWidget* hidden : {static_cast<QWidget*>(f.cmdExit), static_cast<QWidget*>(f.cmdPlay),
                            static_cast<QWidget*>(f.cmdUp), static_cast<QWidget*>(f.cmdDown)})
        EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(rowsEnabled(f), QList<bool>(5, false));
    EXPECT_EQ(platform::geometryTwips(f.cmdInstall), QRect(6360, 4080, 2655, 375));
    EXPECT_EQ(platform::geometryTwips(f.labTitle[5]), QRect(600, 4680, 3975, 255));
    EXPECT_EQ(f.Dir1->path(), QDir::currentPath());
    EXPECT_EQ(f.soundsetCount(), 0);
    // The drive list holds the drives of the machine.
    EXPECT_EQ(f.Drive1->drives(), QStringList{drive()});
}

TEST_F(InstallerTest, TabMovesThroughTheControlsInTheStoredOrder)
{
    auto& f = form();
    const QList<QWidget*> order{f.Drive1,     f.Check1[1], f.Check1[2], f.Check1[3],
                                f.Check1[4],  f.Check1[5], f.cmdUp,     f.cmdDown,
                                f.cmdInstall, f.Dir1,      f.cmdExit,   f.cmdPlay};
    EXPECT_EQ(f.window()->focusWidget(), f.Drive1);
    QList<QWidget*> chain;
    QWidget* w = f.Drive1;
    // Walks the focus chain from Drive1, keeping only the listed controls so that any other
    // focusable widget is skipped. The walk stops on wrapping back to Drive1 or once as many
    // controls as `order` holds have been collected, so a chain that never returns cannot loop
    // forever.
    do {
        if (order.contains(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != f.Drive1 && chain.size() < order.size());
    EXPECT_EQ(chain, order);
}

// Seven soundsets make two pages: five on page 0 and two on page 1. Titles are compared only as
// sorted sets, because the order in which the scan meets the files is not fixed.
TEST_F(InstallerTest, SevenSoundsetsArePagedFiveAtATimeAndTicksStayWithTheirSoundsets)
{
    const QString dir = folder("seven");
    QStringList all;
    for (int i = 1; i <= 7; ++i) {
        all << QStringLiteral("Set %1").arg(i);
        addSoundset(dir, QStringLiteral("s%1.kxq").arg(i), all.last(),
                    QStringLiteral("P%1").arg(i));
    }
    open(dir);
    auto& f = form();
    EXPECT_EQ(status(), "Found 7 Soundsets.");
    EXPECT_TRUE(f.cmdUp->isVisible());
    EXPECT_TRUE(f.cmdDown->isVisible());
    const QStringList firstPage = rowTitles(f);
    EXPECT_EQ(rowsEnabled(f), QList<bool>(5, true));
    // Ticks the second soundset of page one. After paging down, row 2 is empty and must not show
    // that tick.
    f.Check1[2]->click();
    const QString ticked = firstPage[1];

    f.cmdDown->click();
    const QStringList secondPage = rowTitles(f);
    EXPECT_EQ(secondPage.mid(2), QStringList(3, QString()));
    EXPECT_EQ(rowsEnabled(f), (QList<bool>{true, true, false, false, false}));
    QStringList seen = firstPage + secondPage.mid(0, 2);
    seen.sort();
    all.sort();
    EXPECT_EQ(seen, all);
    EXPECT_FALSE(f.Check1[2]->isChecked()) << "the tick belongs to a soundset of page one";

    // On the last page Down changes nothing, so the page index stays 1.
    f.cmdDown->click(); // no further page
    EXPECT_EQ(rowTitles(f), secondPage);
    EXPECT_EQ(f.listPage(), 1);

    f.cmdUp->click();
    EXPECT_EQ(rowTitles(f), firstPage);
    EXPECT_TRUE(f.Check1[2]->isChecked());
    // Back on page 0, row 2 is soundset 2 again with its tick kept. So soundset indices start at 1
    // and page p shows soundsets 5p+1 to 5p+5.
    EXPECT_EQ(f.soundsetName(2), ticked);
    EXPECT_TRUE(f.soundsetChecked(2));
    // Up on the first page keeps the page index at 0.
    f.cmdUp->click();
    EXPECT_EQ(f.listPage(), 0);
}

TEST_F(InstallerTest, ANewFolderReplacesTheListAndForgetsTheTicks)
{
    const QString seven = folder("seven");
    for (int i = 1; i <= 7; ++i)
        addSoundset(seven, QStringLiteral("s%1.kxq").arg(i), QStringLiteral("Set %1").arg(i),
                    QStringLiteral("P%1").arg(i));
    const QString two = folder("two");
    addSoundset(two, "a.kxq", "Bells", "BEL");
    addSoundset(two, "b.KXQ", "Horns", "HRN");
    open(seven);
    auto& f = form();
    // Ticks soundset 1 on page 0, then soundset 6 (row 1 of page 1), so that ticks on both pages
    // exist before the folder changes.
    f.Check1[1]->click();
    f.cmdDown->click();
    f.Check1[1]->click();

    open(two);
    EXPECT_EQ(status(), "Found 2 Soundsets.");
    EXPECT_EQ(f.listPage(), 0);
    QStringList titles = rowTitles(f);
    EXPECT_EQ(titles.mid(2), QStringList(3, QString()));
    titles = titles.mid(0, 2);
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Bells", "Horns"}));
    EXPECT_EQ(rowsEnabled(f), (QList<bool>{true, true, false, false, false}));
    // All seven former tick flags must be clear, including those beyond the new list's two
    // soundsets.
    for (int i = 1; i <= 7; ++i)
        EXPECT_FALSE(f.soundsetChecked(i)) << i;
    // Once shown the page buttons stay, and do nothing with two soundsets.
    EXPECT_TRUE(f.cmdDown->isVisible());
    f.cmdDown->click();
    EXPECT_EQ(f.listPage(), 0);
}

// Five soundsets fill exactly one page, so the Down button is never shown.
TEST_F(InstallerTest, ExactlyFiveSoundsetsNeedNoPageButtons)
{
    const QString dir = folder("five");
    for (int i = 1; i <= 5; ++i)
        addSoundset(dir, QStringLiteral("s%1.kxq").arg(i), QStringLiteral("Set %1").arg(i),
                    QStringLiteral("P%1").arg(i));
    open(dir);
    EXPECT_EQ(status(), "Found 5 Soundsets.");
    EXPECT_FALSE(form().cmdDown->isVisible());
    EXPECT_EQ(rowsEnabled(form()), QList<bool>(5, true));
}

// 103 soundsets give pages 0 to 20, since 103 = 20·5 + 3. Thirty clicks of Down stop at page 20,
// which enables three rows, and row 3 there is soundset 103.
TEST_F(InstallerTest, MoreThanAHundredSoundsetsAreAllListed)
{
    const QString dir = folder("many");
    for (int i = 1; i <= 103; ++i)
        addSoundset(dir, QStringLiteral("s%1.kxq").arg(i), QStringLiteral("Set %1").arg(i),
                    QStringLiteral("P%1X").arg(i), 0);
    open(dir);
    EXPECT_EQ(status(), "Found 103 Soundsets.");
    for (int i = 0; i < 30; ++i)
        form().cmdDown->click();
    EXPECT_EQ(form().listPage(), 20);
    EXPECT_EQ(rowsEnabled(form()), (QList<bool>{true, true, true, false, false}));
    form().Check1[3]->click();
    EXPECT_TRUE(form().soundsetChecked(103));
}

// A file without the .KXQ extension is not a soundset, so the folder reports that none were found.
TEST_F(InstallerTest, AFolderWithoutSoundsetFilesSaysSo)
{
    const QString dir = folder("empty");
    testsupport::writeText(QDir(dir).filePath("FRM01.wav"), "x");
    open(dir);
    EXPECT_EQ(status(), "No Soundset (.KXQ) files found in this directory.");
}

// A folder whose name ends in .kxq ends the whole scan with the "no files" message, despite seven
// valid files. The count is only bounded below 7 because how many files were read before the
// folder is met depends on listing order.
TEST_F(InstallerTest, AFolderNamedLikeASoundsetFileStopsTheScan)
{
    const QString dir = folder("broken");
    for (int i = 1; i <= 7; ++i)
        addSoundset(dir, QStringLiteral("s%1.kxq").arg(i), QStringLiteral("Set %1").arg(i),
                    QStringLiteral("P%1").arg(i));
    QDir(dir).mkdir("folder.kxq");
    open(dir);
    EXPECT_EQ(status(), "No Soundset (.KXQ) files found in this directory.");
    EXPECT_FALSE(form().cmdDown->isVisible());
    EXPECT_LT(form().soundsetCount(), 7);
}

// `label` names the test instance, and `content` is written to `set.KXQ`. `yields` says whether
// one soundset is expected, with `title` and `prefix` as its fields.
struct SoundsetFileCase {
    const char* label;
    const char* content;
    bool yields;
    const char* title;
    const char* prefix;
};

class SoundsetFileVariants : public InstallerTest,
                             public ::testing::WithParamInterface<SoundsetFileCase> { };

TEST_P(SoundsetFileVariants, FileYieldsTheExpectedSoundset)
{
    const SoundsetFileCase& c = GetParam();
    const QString dir = folder("variant");
    // The upper-case `.KXQ` extension is written here, while other tests use lower case, so both
    // spellings are scanned.
    testsupport::writeText(QDir(dir).filePath("set.KXQ"), QString::fromUtf8(c.content));
    open(dir);
    // A soundset file that yields nothing still counts as found. The status says "Found 0
    // Soundsets." rather than the "no .KXQ files" message, and row 1 stays disabled.
    if (!c.yields) {
        EXPECT_EQ(status(), "Found 0 Soundsets.");
        EXPECT_FALSE(form().Check1[1]->isEnabled());
        return;
    }
    EXPECT_EQ(status(), "Found 1 Soundsets.");
    EXPECT_EQ(form().soundsetName(1), QString::fromUtf8(c.title));
    EXPECT_EQ(form().soundsetPrefix(1), QString::fromUtf8(c.prefix));
    EXPECT_EQ(form().labTitle[1]->text(), QString::fromUtf8(c.title));
    EXPECT_TRUE(form().Check1[1]->isEnabled());
}

// By these cases, the first `name:` is taken, then the first `prefix:` after it; an earlier prefix
// such as XX is ignored, and ZZ loses to 0BRD. Field names ignore case and values are trimmed. A
// blank before the colon makes the line no field, and an unquoted comma ends the value, while a
// quoted line keeps it. A prefix is refused when empty, when it is "0" alone, when it starts with
// `_` or `0_`, or when it holds `..`, a slash, a backslash, a colon, a pipe or a control
// character.
INSTANTIATE_TEST_SUITE_P(
    Formats, SoundsetFileVariants,
    ::testing::Values(
        SoundsetFileCase{"Plain", "name: Farm Animals\r\nprefix: FRM\r\n", true, "Farm Animals",
                         "FRM"},
        SoundsetFileCase{"CapitalsAndBlanks", "NAME: Farm Animals\nPREFIX:  FRM  \n", true,
                         "Farm Animals", "FRM"},
        SoundsetFileCase{"ItemsAroundFieldsIgnored",
                         "; made by hand\r\nprefix: XX\r\nname:Birds\r\nsize: "
                         "12\r\nprefix:0BRD\r\nprefix: ZZ\r\n",
                         true, "Birds", "0BRD"},
        SoundsetFileCase{"UnquotedCommaEndsTitle", "name: Cats, Dogs\r\nprefix: CD\r\n", true,
                         "Cats", "CD"},
        SoundsetFileCase{"QuotedTitleKeepsComma", "\"name: Cats, Dogs\"\r\n\"prefix: CD\"\r\n",
                         true, "Cats, Dogs", "CD"},
        SoundsetFileCase{"WildcardPrefixAllowed", "name: Any\r\nprefix: A?C\r\n", true, "Any",
                         "A?C"},
        SoundsetFileCase{"BlankBeforeColonIsNoField", "name : Farm Animals\r\nprefix: FRM\r\n",
                         false, "", ""},
        SoundsetFileCase{"PrefixBeforeTitle", "prefix: FRM\r\nname: Farm Animals\r\n", false, "",
                         ""},
        SoundsetFileCase{"NoPrefix", "name: Farm Animals\r\n", false, "", ""},
        SoundsetFileCase{"EmptyFile", "", false, "", ""},
        SoundsetFileCase{"EmptyPrefix", "name: X\r\nprefix:   \r\n", false, "", ""},
        SoundsetFileCase{"ZeroAlone", "name: X\r\nprefix: 0\r\n", false, "", ""},
        SoundsetFileCase{"ParentFolder", "name: X\r\nprefix: ../../etc/X\r\n", false, "", ""},
        SoundsetFileCase{"DotsOnly", "name: X\r\nprefix: A..B\r\n", false, "", ""},
        SoundsetFileCase{"Slash", "name: X\r\nprefix: sub/FRM\r\n", false, "", ""},
        SoundsetFileCase{"Backslash", "name: X\r\nprefix: sub\\FRM\r\n", false, "", ""},
        SoundsetFileCase{"Colon", "name: X\r\nprefix: C:FRM\r\n", false, "", ""},
        SoundsetFileCase{"Pipe", "name: X\r\nprefix: A|B\r\n", false, "", ""},
        SoundsetFileCase{"ControlCharacter", "name: X\r\nprefix: A\tB\r\n", false, "", ""},
        SoundsetFileCase{"InterfaceSounds", "name: X\r\nprefix: _sw\r\n", false, "", ""},
        SoundsetFileCase{"InterfaceSoundsBehindZero", "name: X\r\nprefix: 0_\r\n", false, "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// `folders` are created under the drive before it is chosen. `endsIn` is compared after
// `QDir::cleanPath`, so "." means the drive's root itself.
struct NavigationCase {
    const char* label;
    QStringList folders; // made on the drive
    QString soundsetsIn; // the folder (relative) that holds a soundset file; empty for none
    QString endsIn; // where the folder list ends, relative to the drive
    QString status;
};

class DriveNavigation : public InstallerTest,
                        public ::testing::WithParamInterface<NavigationCase> { };

// Choosing the drive moves the folder list to `endsIn` and scans it, and the resulting status is
// compared too.
TEST_P(DriveNavigation, ChoosingADriveStepsIntoItsSoundsetFolder)
{
    const NavigationCase& c = GetParam();
    for (const QString& f : c.folders)
        folder(f);
    if (!c.soundsetsIn.isEmpty())
        addSoundset(folder(c.soundsetsIn), "set.kxq", "Bells", "BEL");
    form().Drive1->choose(drive());
    EXPECT_EQ(form().Dir1->path(), QDir::cleanPath(QDir(drive()).filePath(c.endsIn)));
    EXPECT_EQ(status(), c.status);
}

// The install folder and its Soundset subfolder are matched without regard to case. A plural
// "Soundsets" is not entered, so the list stops in the install folder, which holds no files. With
// no install folder, the root is scanned.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DriveNavigation,
    ::testing::Values(
        NavigationCase{"InstallAndSoundsetInAnyCase",
                       {"BELLTROVE INSTALL/SoundSet"},
                       "BELLTROVE INSTALL/SoundSet",
                       "BELLTROVE INSTALL/SoundSet",
                       "Found 1 Soundsets."},
        NavigationCase{"PluralSoundsetsNotEntered",
                       {"Belltrove Install/Soundsets"},
                       "Belltrove Install/Soundsets",
                       "Belltrove Install",
                       "No Soundset (.KXQ) files found in this directory."},
        NavigationCase{"NoInstallFolderScansTheRoot", {"Other"}, ".", ".", "Found 1 Soundsets."}),
    [](const auto& info) { return std::string(info.param.label); });

// Choosing a path that does not exist keeps it as the chosen drive and reports no soundsets, but
// leaves the folder list's path unchanged.
TEST_F(InstallerTest, ADriveThatIsNotReadyLeavesTheFolderListWhereItWas)
{
    const QString before = form().Dir1->path();
    const QString gone = drive() + "/not-mounted";
    fake.drives.list << gone;
    form().Drive1->choose(gone);
    EXPECT_EQ(status(), "No Soundset (.KXQ) files found in this directory.");
    EXPECT_EQ(form().Dir1->path(), before);
    EXPECT_EQ(form().Drive1->drive(), gone);
}

// The drive list is read again from `fake.drives.list` when its popup opens, so a medium added
// later appears after one show and hide. The drive already chosen stays as the current text.
TEST_F(InstallerTest, AMediumMountedAfterTheWindowOpenedIsListedWhenTheDriveListOpens)
{
    const QString cd = folder("cdrom");
    addSoundset(folder("cdrom/Belltrove Install/Soundset"), "set.kxq", "Bells", "BEL");
    fake.drives.list << cd;
    auto* drives = form().Drive1;
    drives->showPopup();
    drives->hidePopup();
    EXPECT_EQ(drives->drives(), (QStringList{drive(), cd}));
    EXPECT_EQ(drives->currentText(), form().Drive1->drive()) << "the chosen drive stays shown";
    drives->choose(cd);
    EXPECT_EQ(form().Dir1->path(), QDir::cleanPath(cd + "/Belltrove Install/Soundset"));
    EXPECT_EQ(status(), "Found 1 Soundsets.");

    // Unmounted while chosen: still the drive shown.
    fake.drives.list.removeAll(cd);
    // After the chosen drive leaves the list, reopening the popup still shows it as current.
    drives->showPopup();
    drives->hidePopup();
    EXPECT_EQ(drives->currentText(), cd);
}

// The folder list starts at "/" and ends with the current folder followed by its subfolders. These
// are sorted without regard to case (a, b, B link, C), and a link to a folder counts as one.
// Hidden folders and plain files are left out.
TEST_F(InstallerTest, FolderListShowsParentsAndSubfoldersAndOpensAnActivatedEntry)
{
    const QString top = folder("top");
    folder("top/b");
    folder("top/C");
    folder("top/a");
    folder("top/.hidden");
    testsupport::writeText(top + "/a file", "not a folder");
    // The link target is relative, "b", so it resolves inside `top`.
    ASSERT_EQ(symlink("b", QFile::encodeName(top + "/B link").constData()), 0);
    addSoundset(folder("top/a"), "set.kxq", "Bells", "BEL");
    open(top);
    const QStringList entries = form().Dir1->entries();
    ASSERT_GE(entries.size(), 5);
    EXPECT_EQ(entries.first(), "/");
    // Subfolders by name without regard to case; hidden ones and files left out.
    EXPECT_EQ(entries.mid(entries.size() - 5),
              (QStringList{QDir::cleanPath(top), QDir::cleanPath(top + "/a"),
                           QDir::cleanPath(top + "/b"), QDir::cleanPath(top + "/B link"),
                           QDir::cleanPath(top + "/C")}));
    auto* list = form().Dir1;
    // The entry four from the end is subfolder "a". Its shown text is trimmed because entries
    // carry padding around the name.
    EXPECT_EQ(list->item(static_cast<int>(entries.size()) - 4)->text().trimmed(), "a");
    emit list->itemActivated(list->item(static_cast<int>(entries.size()) - 4));
    EXPECT_EQ(form().Dir1->path(), QDir::cleanPath(top + "/a"));
    EXPECT_EQ(status(), "Found 1 Soundsets.");
}

TEST_F(InstallerTest, FolderListShowsAndEntersAFolderWhoseNameIsNotUtf8)
{
    // A folder named "CD" + byte 0xE9 on the disk, a soundset in a folder below it.
    const QString top = folder("top");
    addSoundset(folder("top/staging/inner"), "set.kxq", "Bells", "BEL");
    // Renames `staging` to a name whose last byte is not valid UTF-8, then builds the path the
    // list must report from those raw bytes via `pathFromNative`.
    const QByteArray cdBytes = QFile::encodeName(QDir::cleanPath(top)) + "/CD\xE9";
    ASSERT_EQ(rename(QFile::encodeName(top + "/staging").constData(), cdBytes.constData()), 0);
    const QString cd = platform::pathFromNative(cdBytes);
    auto* list = form().Dir1;
    auto rowOf = [list](const QString& path) {
        return static_cast<int>(list->entries().indexOf(path));
    };

    open(top);
    ASSERT_EQ(list->entries().last(), cd);
    // The shown name replaces the bad byte with U+FFFD, while the entry's path keeps the real
    // bytes, so activating it still opens the folder.
    EXPECT_EQ(list->item(rowOf(cd))->text().trimmed(), QString("CD") + QChar(0xFFFD));

    emit list->itemActivated(list->item(rowOf(cd)));
    EXPECT_EQ(list->path(), cd);
    EXPECT_EQ(status(), "No Soundset (.KXQ) files found in this directory.");
    EXPECT_EQ(list->entries().last(), cd + "/inner");
    EXPECT_EQ(list->item(rowOf(cd))->text().trimmed(), QString("CD") + QChar(0xFFFD))
        << "shown among the parents";

    emit list->itemActivated(list->item(rowOf(cd + "/inner")));
    EXPECT_EQ(list->path(), cd + "/inner");
    EXPECT_EQ(status(), "Found 1 Soundsets.");

    // Back up through the parents, and set by the program.
    emit list->itemActivated(list->item(rowOf(cd)));
    EXPECT_EQ(list->path(), cd);
    // A path set by the program with ".." is reduced to the parent folder, which here is the one
    // with the odd name.
    ASSERT_TRUE(list->setPath(cd + "/inner/.."));
    EXPECT_EQ(list->path(), cd);
}
