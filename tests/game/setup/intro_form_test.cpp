/*
 * Drives the setup screen through the SetupScreen fixture, which builds a game folder and a fake
 * platform, runs Main through open(), and then inspects the loaded IntroForm and what the fakes
 * recorded. The checks cover each control's place, text and state, the tab order, the sounds the
 * fake player heard, the screen-width rule for the large board, the exit, installer, INI and help
 * menu commands, and the boxes the fake message service captured. Each test builds its own
 * fixture, so nothing carries over between tests. Answers for question boxes must be queued on
 * fake.messages.answers before the click that asks.
 */
#include "setup_fixture.h"

#include "game/help_about.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;
using setuptest::SetupScreen;

TEST(SetupScreen, OpensWithEveryControlAtItsStoredPlaceTextAndState)
{
    SetupScreen s;
    s.open();
    game::IntroForm& f = s.intro();
    ASSERT_TRUE(f.isLoaded());
    EXPECT_EQ(f.window()->windowTitle(), QStringLiteral("Belltrove!"));
    // The client size is in pixels, while each row's place below is in twips and is read back
    // through platform::geometryTwips.
    EXPECT_EQ(f.window()->client()->size(), QSize(453, 391));

    // One expected control: its place as x, y, width and height in twips, its text as read by the
    // lambda below, and whether it is visible and enabled after opening.
    struct Row {
        QWidget* widget;
        QRect place; // twips
        QString text;
        bool shown;
        bool enabled;
    };
    // Reads the shown text whatever the widget kind, taking a combo box's current entry. Any other
    // kind yields an empty string, which then fails the text check.
    auto text = [](QWidget* w) -> QString {
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentText();
        return {};
    };
    // Rows 2 to 4 are expected hidden alongside a counter of 1. The time controls are expected
    // hidden and disabled while the timed switch is off. Index 0 of labPlayer and Player exists
    // but stays hidden and disabled.
    const Row rows[] = {
        {f.Label1, {240, 720, 2535, 375}, "Sound Category:", true, true},
        {f.Choose_Category, {2640, 720, 3615, 420}, " Random (all categories)", true, true},
        {f.Label3, {840, 1200, 1695, 375}, "Game Size:", true, true},
        {f.Choose_Game_Type, {2640, 1320, 3615, 420}, "Small - 20 Cards", true, true},
        {f.cmdTimedGame, {240, 1920, 1575, 375}, "Time Game", true, true},
        {f.cmdTimeMinus, {2160, 1920, 375, 375}, "-", false, false},
        {f.labTimeGame, {2520, 1920, 735, 375}, "1:00", false, false},
        {f.cmdTimePlus, {3240, 1920, 375, 375}, "+", false, false},
        {f.labPlayers, {3960, 2280, 975, 375}, "Players:", true, true},
        {f.cmdMinus, {5040, 2280, 375, 375}, "-", true, true},
        {f.labCounter, {5400, 2280, 495, 375}, "1", true, true},
        {f.cmdPlus, {5880, 2280, 375, 375}, "+", true, true},
        {f.cmdAutoShuffle, {240, 2520, 2655, 375}, "Intermittent Shuffle:", true, true},
        {f.labAutoShuffle, {2880, 2520, 735, 375}, "off", true, true},
        {f.labPlayer[1], {600, 3120, 1935, 375}, "Player 1 Name:", true, true},
        {f.labPlayer[2], {600, 3600, 1935, 375}, "Player 2 Name:", false, true},
        {f.labPlayer[3], {600, 4080, 1935, 375}, "Player 3 Name:", false, true},
        {f.labPlayer[4], {600, 4560, 1935, 375}, "Player 4 Name", false, true},
        {f.Player[1], {2880, 3120, 3375, 420}, "Player 1", true, true},
        {f.Player[2], {2880, 3600, 3375, 420}, "Player 2", false, true},
        {f.Player[3], {2880, 4080, 3375, 420}, "Player 3", false, true},
        {f.Player[4], {2880, 4560, 3375, 420}, "Player 4", false, true},
        {f.cmdBeginGame, {4560, 5280, 1695, 375}, "Begin Game", true, true},
        {f.labPlayer[0], {2880, 5280, 1215, 255}, "Player 0 Name", false, false},
        {f.Player[0], {2040, 5280, 2055, 315}, "Dummy field to skip Index 0", false, false},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.widget, nullptr);
        // The trace carries the row's expected text, because the range loop gives no index to tell
        // failing rows apart.
        SCOPED_TRACE(row.text.toStdString());
        // Stored places are whole pixels give or take the 15-twip rounding.
        const QRect got = platform::geometryTwips(row.widget);
        // 7 twips is just under half of a 15-twip pixel, so a place that is one whole pixel off
        // (15 twips) still fails.
        EXPECT_NEAR(got.x(), row.place.x(), 7);
        EXPECT_NEAR(got.y(), row.place.y(), 7);
        EXPECT_NEAR(got.width(), row.place.width(), 7);
        EXPECT_NEAR(got.height(), row.place.height(), 7);
        EXPECT_EQ(text(row.widget), row.text);
        // isVisible is true only once the window itself is shown, which open() has done.
        EXPECT_EQ(row.widget->isVisible(), row.shown);
        EXPECT_EQ(row.widget->isEnabled(), row.enabled);
    }
    // Three size entries; index 2 is the large board that the screen-width test chooses.
    EXPECT_EQ(f.Choose_Game_Type->count(), 3);
    EXPECT_EQ(f.Choose_Game_Type->itemText(2), QStringLiteral("Large - 42 Cards"));
    // Passes if either the point size or the pixel size differs. A font set in pixels reports -1
    // as its point size and the reverse, so a single comparison could miss a real difference.
    EXPECT_TRUE(f.cmdPlus->font().pointSizeF() != f.cmdBeginGame->font().pointSizeF() ||
                f.cmdPlus->font().pixelSize() != f.cmdBeginGame->font().pixelSize());
    EXPECT_TRUE(f.cmdBeginGame->font().bold());
    EXPECT_FALSE(f.labCounter->font().bold());
}

TEST(SetupScreen, FocusStartsOnBeginGameAndTabsInTheStoredOrder)
{
    SetupScreen s;
    s.open();
    game::IntroForm& f = s.intro();
    // Key clicks move focus only in the active window, so the test waits for activation before
    // reading focusWidget.
    f.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window()));
    EXPECT_EQ(QApplication::focusWidget(), f.cmdBeginGame);
    // Hidden rows and the hidden time buttons are skipped.
    const QList<QWidget*> expected = {f.Choose_Category, f.Choose_Game_Type, f.cmdTimedGame,
                                      f.cmdMinus, f.cmdPlus, f.Player[1], f.cmdAutoShuffle,
                                      f.cmdBeginGame};
    // Each Tab moves one step. The last expected entry is Begin Game again, which shows that the
    // chain wraps around to where it began.
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
}

TEST(SetupScreen, EveryOpeningPlaysTheChoiceSoundAndClearsBothSwitches)
{
    SetupScreen s;
    // Both switches start on, so the checks below show that opening clears them rather than that
    // they began false.
    s.vars().TimedGame = game::kTrue;
    s.vars().IntermittentShuffle = game::kTrue;
    s.open();
    // Three programmatic choices (category, size, the saved category): each cuts off the last.
    EXPECT_EQ(s.fake.sound.heard(),
              QStringList({"_sw04.wav", "_sw04.wav", "_sw04.wav", "_sw04.wav"}));
    EXPECT_EQ(s.vars().TimedGame, game::kFalse);
    EXPECT_EQ(s.vars().IntermittentShuffle, game::kFalse);
    EXPECT_TRUE(s.fake.messages.shown.empty());
    EXPECT_TRUE(s.intro().window()->isVisible());
    // Entry 0 of the category tables is the random choice, and it carries an empty prefix.
    EXPECT_EQ(s.vars().CategoryName[0], QStringLiteral(" Random (all categories)"));
    EXPECT_EQ(s.vars().CategoryPrefix[0], QString());
}

TEST(SetupScreen, OpeningAListPlaysTheOpenSound)
{
    SetupScreen s;
    s.open();
    // Drops the sounds of opening so that only the popups' sounds remain.
    s.fake.sound.requests.clear();
    for (QComboBox* list : {static_cast<QComboBox*>(s.intro().Choose_Category),
                            static_cast<QComboBox*>(s.intro().Choose_Game_Type)}) {
        list->showPopup();
        // Only showing a popup sounds; hiding adds nothing, so two lists give exactly two entries.
        list->hidePopup();
    }
    EXPECT_EQ(s.fake.sound.heard(), QStringList({"_sw03.wav", "_sw03.wav"}));
}

TEST(SetupScreen, LargeBoardNeedsAScreenTwelveThousandTwipsWide)
{
    // With an empty cfgSize the shipped file is used and the player picks size 2 after opening;
    // otherwise the file holds only gsize=2. At 11985 twips, 15 short of 12000, the large entry is
    // refused and index 1 stays; at 12000 it is kept.
    const struct {
        int width;
        QString cfgSize; // chosen by the preferences file, or by the player when empty
        int shownEntry;
        bool message;
    } cases[] = {
        {11985, "", 1, true},          {12000, "", 2, false},
        {11985, "gsize=2", 1, true},   {12000, "gsize=2", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.width).arg(c.cfgSize).toStdString());
        // The single item is quoted and CRLF-ended like the lines of the shipped file.
        SetupScreen s(c.cfgSize.isEmpty() ? setuptest::kFullCfg : "\"" + c.cfgSize + "\"\r\n");
        s.fake.screen.width = c.width;
        bool windowShownDuringMessage = true;
        // Records whether the setup window was visible at the moment the box came up.
        s.fake.messages.whileShown = [&](const auto&) {
            windowShownDuringMessage = s.intro().window() && s.intro().window()->isVisible();
        };
        s.open();
        if (c.cfgSize.isEmpty()) {
            // Drops the opening sounds so that the last sound checked below comes from choose(2).
            s.fake.sound.requests.clear();
            s.intro().Choose_Game_Type->choose(2);
        }
        EXPECT_EQ(s.intro().Choose_Game_Type->currentIndex(), c.shownEntry);
        ASSERT_EQ(s.fake.messages.shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            const auto& box = s.fake.messages.shown[0];
            EXPECT_EQ(box.text, QStringLiteral("Cannot play Large Game if screen resolution is less "
                                               "than 800 x 600."));
            EXPECT_EQ(box.title, QStringLiteral("Belltrove! Information"));
            EXPECT_EQ(box.icon, MessageIcon::Information);
            if (!c.cfgSize.isEmpty()) {
                EXPECT_FALSE(windowShownDuringMessage); // the message comes before the screen
            }
        }
        // Whether the large board is refused or kept, the last recorded sound is the choice sound.
        EXPECT_EQ(s.fake.sound.heard().last(), QStringLiteral("_sw04.wav"));
    }
}

TEST(SetupScreen, ExitAsksAndClosesOnlyOnYes)
{
    SetupScreen s;
    s.open();
    // One queued answer per question box. No must leave the form loaded.
    s.fake.messages.answers = {MessageAnswer::No};
    s.intro().mnuExitClick();
    EXPECT_TRUE(s.intro().isLoaded());
    ASSERT_EQ(s.fake.messages.shown.size(), 1u);
    const auto& box = s.fake.messages.shown[0];
    EXPECT_EQ(box.text, QStringLiteral("Are you sure you want to exit?"));
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    EXPECT_EQ(box.icon, MessageIcon::None);

    // Yes with the About window open: the setup screen goes, the program runs on.
    s.intro().mnuHelpAboutClick();
    s.fake.messages.answers = {MessageAnswer::Yes};
    s.intro().mnuExitClick();
    // The setup form is gone, but the program has not ended while About remains open; closing
    // About ends it.
    EXPECT_FALSE(s.intro().isLoaded());
    EXPECT_FALSE(s.ended());
    s.game->helpAbout().close();
    EXPECT_TRUE(s.ended());
}

TEST(SetupScreen, RunSoundInstallerStartsItAndEndsTheGameWithTheAboutWindow)
{
    SetupScreen s;
    s.open();
    s.intro().mnuHelpAboutClick();
    // Starting the installer ends the program even with About open, and it unloads About too.
    s.intro().mnuRunClick();
    ASSERT_EQ(s.fake.launcher.programs.size(), 1u);
    EXPECT_EQ(s.fake.launcher.programs[0].program,
              s.folder.file(QStringLiteral("belltrove sound install")));
    EXPECT_TRUE(s.fake.launcher.programs[0].arguments.isEmpty());
    EXPECT_TRUE(s.ended());
    EXPECT_FALSE(s.game->helpAbout().isLoaded());
}

TEST(SetupScreen, InstallerThatCannotStartIsReportedAndTheScreenStays)
{
    SetupScreen s;
    s.open();
    // The fake launcher now reports failure, so the form must stay and exactly one critical box
    // appears.
    s.fake.launcher.succeed = false;
    s.intro().mnuRunClick();
    EXPECT_FALSE(s.ended());
    EXPECT_TRUE(s.intro().isLoaded());
    ASSERT_EQ(s.fake.messages.shown.size(), 1u);
    EXPECT_EQ(s.fake.messages.shown[0].icon, MessageIcon::Critical);
}

TEST(SetupScreen, EditIniShowsTheNoteBeforeTheEditorAndKeepsTheList)
{
    SetupScreen s;
    s.open();
    bool editorOpenDuringNote = false;
    // Runs while the note is up. It records whether the editor was already launched and rewrites
    // the INI with one category, so the checks below can show the list was not reloaded from it.
    s.fake.messages.whileShown = [&](const auto&) {
        editorOpenDuringNote = !s.fake.launcher.documents.isEmpty();
        s.folder.writeIni("\"category=Other.OTH\"\r\n");
    };
    s.intro().mnuEditINIClick();
    EXPECT_FALSE(editorOpenDuringNote);
    ASSERT_EQ(s.fake.messages.shown.size(), 1u);
    EXPECT_EQ(s.fake.messages.shown[0].text,
              QStringLiteral("NOTE:  INI Changes will not take place until you re-run this "
                             "program, or choose PLAY AGAIN at the end of this game"));
    EXPECT_EQ(s.fake.messages.shown[0].title, QStringLiteral("Belltrove! Information"));
    // The editor is launched once, with the INI path, only after the note has been answered.
    EXPECT_EQ(s.fake.launcher.documents, QStringList({s.folder.file("chimlet.ini")}));
    // Still the random entry plus the two categories of kTwoCategories, so the rewrite made during
    // the note did not reach the list.
    EXPECT_EQ(s.intro().Choose_Category->count(), 3);
    EXPECT_EQ(s.intro().Choose_Category->itemText(1), QStringLiteral("Farm Animals"));
}

TEST(SetupScreen, HelpOpensTheHelpTextOnF1FoundWithoutRegardToCase)
{
    SetupScreen s;
    // The file is written in capitals while the help is opened by name without regard to case, so
    // the launched document is the capitalised path.
    testsupport::writeText(s.folder.file("CHIMLET.TXT"), "help");
    s.open();
    s.intro().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.intro().window()));
    // F1 reaches the help command only while the window is active.
    QTest::keyClick(s.intro().window(), Qt::Key_F1);
    EXPECT_EQ(s.fake.launcher.documents, QStringList({s.folder.file("CHIMLET.TXT")}));
}

// The opener's answer that nothing can show the help text may come a moment after the menu
// returned: it is reported then, and not at all once the program has ended.
TEST(SetupScreen, HelpTextThatTurnsOutUnopenableLaterIsReportedUnlessTheProgramEnded)
{
    // Runs once with the program still going and once after it has ended before the late answer
    // arrives.
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended);
        SetupScreen s;
        testsupport::writeText(s.folder.file("chimlet.txt"), "help");
        s.open();
        s.fake.messages.shown.clear();
        s.intro().mnuHowToClick();
        // The fake launcher defers its answer, so one answer is pending and nothing has been
        // reported yet.
        ASSERT_EQ(s.fake.launcher.lateAnswers.size(), 1u);
        EXPECT_TRUE(s.fake.messages.shown.empty());
        if (ended) {
            s.fake.messages.answers.push_back(MessageAnswer::Yes); // "Are you sure you want to exit?"
            s.intro().mnuExitClick();
            // Clears the exit question so that only boxes caused by the late answer are counted.
            s.fake.messages.shown.clear();
        }
        ASSERT_EQ(s.ended(), ended);
        // Delivers the deferred answer, which says that no program could open the file.
        s.fake.launcher.lateAnswers.front()();
        if (ended) {
            EXPECT_TRUE(s.fake.messages.shown.empty());
        } else {
            ASSERT_EQ(s.fake.messages.shown.size(), 1u);
            EXPECT_EQ(s.fake.messages.shown.back().text,
                      "No program could be started to open " + s.folder.file("chimlet.txt") + ".");
        }
    }
}

// Without a program to show the file, the menu says so instead of doing nothing.
TEST(SetupScreen, HelpTextOrCategoryFileThatNothingCanOpenIsReportedAndTheScreenStays)
{
    // Each case gives the file that should be opened, the menu command, and the number of boxes
    // before the report. Edit INI shows its note first, so its report is the second box.
    const struct {
        const char* file;
        void (game::IntroForm::*click)();
        int notes; // boxes before the report
    } cases[] = {{"chimlet.txt", &game::IntroForm::mnuHowToClick, 0},
                 {"chimlet.ini", &game::IntroForm::mnuEditINIClick, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SetupScreen s;
        testsupport::writeText(s.folder.file("chimlet.txt"), "help");
        s.open();
        s.fake.launcher.succeed = false;
        s.fake.messages.shown.clear();
        (s.intro().*c.click)();
        const QString path = s.folder.file(c.file);
        EXPECT_EQ(s.fake.launcher.documents, QStringList{path});
        ASSERT_EQ(s.fake.messages.shown.size(), size_t(c.notes + 1));
        const auto& report = s.fake.messages.shown.back();
        EXPECT_EQ(report.text, "No program could be started to open " + path + ".");
        // The report carries the plain game title, unlike the Information and Error titles of the
        // other boxes.
        EXPECT_EQ(report.title, QStringLiteral("Belltrove!"));
        EXPECT_EQ(report.icon, MessageIcon::Critical);
        EXPECT_TRUE(s.intro().isLoaded());
        EXPECT_FALSE(s.ended());
    }
}

TEST(SetupScreen, MenusCarryTheirCaptionsInOrder)
{
    SetupScreen s;
    s.open();
    QStringList captions;
    // Walks each top menu and then its entries, indenting entries by two spaces so that the flat
    // list keeps the nesting.
    for (QAction* menu : s.intro().window()->menuBar()->actions()) {
        captions << menu->text();
        for (QAction* entry : menu->menu()->actions())
            captions << "  " + entry->text();
    }
    // The ampersands mark each caption's access key and are part of the compared text.
    EXPECT_EQ(captions, QStringList({"&File", "  E&xit", "&Edit Categories",
                                     "  &Run Sound Installer", "  Edit &INI File Directly", "&Help",
                                     "  &How to Play", "  &About"}));
}

} // namespace
