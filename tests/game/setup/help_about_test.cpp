/*
 * Checks the About window that the setup screen opens: its texts, menus and place, and that a
 * second opening reuses the same window. It also checks that four ways of closing it leave the
 * setup screen loaded, and that while open it alone keeps the program running. Its Edit command
 * shows a note before opening the category file, and F1 opens the help text.
 */
#include "setup_fixture.h"

#include "game/help_about.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using setuptest::SetupScreen;

TEST(AboutWindow, OpensOnceAtItsStoredPlaceWithItsTexts)
{
    SetupScreen s;
    s.open();
    s.intro().mnuHelpAboutClick();
    game::HelpAbout& about = s.game->helpAbout();
    ASSERT_TRUE(about.isLoaded());
    platform::FormWindow* window = about.window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Belltrove!  Version 2.0"));
    EXPECT_EQ(window->client()->size(), QSize(491, 161));
    // Not centred: the client area opens 885 twips from the left and 1665 from the top.
    EXPECT_EQ(window->client()->mapToGlobal(QPoint(0, 0)), QPoint(59, 111));
    EXPECT_EQ(about.Label5->text(),
              QStringLiteral("An Audio Adaptation of the classic Memory / Concentration Game!"));
    EXPECT_EQ(about.Label5->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(about.Label3->text(), QStringLiteral("Add your own sounds and categories!"));
    EXPECT_EQ(about.Label4->text(), QStringLiteral("See CHIMLET.TXT (F1) for details."));
    EXPECT_EQ(about.Command1->text(), QStringLiteral("Back"));
    EXPECT_EQ(platform::geometryTwips(about.Command1), QRect(5400, 1680, 1815, 495));

    QStringList captions;
    // Each menu title is followed by its entries indented by two blanks, so the list fixes both
    // order and nesting.
    for (QAction* menu : window->menuBar()->actions()) {
        captions << menu->text();
        for (QAction* entry : menu->menu()->actions())
            captions << "  " + entry->text();
    }
    EXPECT_EQ(captions, QStringList({"&File", "  E&xit", "&Edit Categories",
                                     "  Edit Categories in &INI File", "&Help", "  &How to Play"}));

    // A second opening brings the same window to the front.
    const int open = s.game->registry().openCount();
    s.intro().mnuHelpAboutClick();
    EXPECT_EQ(about.window(), window);
    // An unchanged open count shows that no new window was registered.
    EXPECT_EQ(s.game->registry().openCount(), open);
}

TEST(AboutWindow, BackEnterEscAndExitCloseItAlone)
{
    const struct {
        const char* what;
        std::function<void(game::HelpAbout&)> act;
    } cases[] = {
        {"Back", [](game::HelpAbout& a) { QTest::mouseClick(a.Command1, Qt::LeftButton); }},
        {"Esc", [](game::HelpAbout& a) { QTest::keyClick(a.window(), Qt::Key_Escape); }},
        {"Enter", [](game::HelpAbout& a) { QTest::keyClick(a.window(), Qt::Key_Return); }},
        {"File > Exit", [](game::HelpAbout& a) { a.mnuExitClick(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetupScreen s;
        s.open();
        game::HelpAbout& about = s.game->helpAbout();
        about.show();
        about.window()->activateWindow();
        // The window must be active so that the keys in the Esc and Enter cases reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(about.window()));
        c.act(about);
        // Each way closes the About window alone: the setup screen stays loaded and no box is
        // shown.
        EXPECT_FALSE(about.isLoaded());
        EXPECT_TRUE(s.intro().isLoaded());
        EXPECT_TRUE(s.fake.messages.shown.empty());
    }
}

TEST(AboutWindow, KeepsTheProgramRunningAloneUntilItCloses)
{
    SetupScreen s;
    s.open();
    s.game->helpAbout().show();
    s.intro().close();
    EXPECT_FALSE(s.ended());
    s.game->helpAbout().close();
    // The program ends only once this last window closes.
    EXPECT_TRUE(s.ended());
}

TEST(AboutWindow, EditShowsTheNoteFirstAndHelpOpensTheHelpText)
{
    SetupScreen s;
    s.open();
    game::HelpAbout& about = s.game->helpAbout();
    about.show();
    bool editorOpenDuringNote = false;
    // The hook runs while the note box is up and records whether the editor had already been asked
    // to open.
    s.fake.messages.whileShown = [&](const auto&) {
        editorOpenDuringNote = !s.fake.launcher.documents.isEmpty();
    };
    about.mnuEditINIClick();
    EXPECT_FALSE(editorOpenDuringNote);
    ASSERT_EQ(s.fake.messages.shown.size(), 1u);
    EXPECT_EQ(s.fake.messages.shown[0].title, QStringLiteral("Belltrove! Information"));
    EXPECT_EQ(s.fake.messages.shown[0].icon, platform::MessageIcon::Information);
    EXPECT_EQ(s.fake.launcher.documents, QStringList({s.folder.file("chimlet.ini")}));

    about.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about.window()));
    // F1 opens the help text while the window stays loaded.
    QTest::keyClick(about.window(), Qt::Key_F1);
    EXPECT_EQ(s.fake.launcher.documents.last(), s.folder.file("chimlet.txt"));
    EXPECT_TRUE(about.isLoaded());
}

} // namespace
