/*
 * Runs the same window behaviour over all three result screens, each opened by a helper that fills
 * SubMain the way a finished board would. It covers the caption and menus, the focus on Exit,
 * every way of closing, Play Again, How to Play, Esc and the closing sound. Tests that end the
 * program build their own FakePlatform and Game for each way, so every way starts from a fresh run
 * with the sound playing and no other window. A few single-screen tests cover Play Again
 * re-reading edited files, a failed setup load, and Enter on OneStatForm.
 */
#include "result_fixture.h"

#include "game/help_about.h"
#include "game/intro_form.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>

namespace resultstests {
namespace {

// One result screen, as the board opens it at a game's end.
struct Screen {
    const char* name;
    // Fills SubMain for its screen, shows the screen and returns it as a ResultForm, so the shared
    // tests reach the common buttons and menus.
    std::function<game::ResultForm&(game::Game&)> open;
    // StatsForm's Play Again button is Command1, while the other two screens use cmdRestart.
    std::function<platform::Button*(game::Game&)> playAgainButton;
    bool escCloses; // the window has a cancel button
};

void PrintTo(const Screen& s, std::ostream* os)
{
    *os << s.name;
}

// A two-player table with Bob ahead, 6 pairs to Ann's 4.
game::ResultForm& openStats(game::Game& g)
{
    game::SubMain& s = g.subMain();
    s.PlayerCount = 2;
    s.PlayerName = {QString(), "Ann", "Bob", "Player 3", "Player 4"};
    s.Score = {0, 4, 6, 0, 0};
    g.statsForm().show();
    return g.statsForm();
}

// A full 10-pair board with each place's turn count at 1, so the counts sum to the 20 cards.
game::ResultForm& openOneStat(game::Game& g)
{
    game::SubMain& s = g.subMain();
    s.PlayerCount = 1;
    s.PairCount = 10;
    s.CardCount = 20;
    s.Score[1] = 10;
    for (int p = 1; p <= 20; ++p)
        s.CardTurnCount[p] = 1;
    g.oneStatForm().show();
    return g.oneStatForm();
}

// Four of 10 pairs found under a 0:45 limit, a board not cleared in time.
game::ResultForm& openTimed(game::Game& g)
{
    game::SubMain& s = g.subMain();
    s.PlayerCount = 1;
    s.PairCount = 10;
    s.CardCount = 20;
    s.Score[1] = 4;
    s.TimedGame = game::kTrue;
    s.TimeLimitText = QStringLiteral("0:45");
    g.timedGameForm().show();
    return g.timedGameForm();
}

// Only OneStatForm has a cancel button, so Esc closes just that screen.
const Screen kScreens[] = {
    {"StatsForm", openStats, [](game::Game& g) { return g.statsForm().Command1; }, false},
    {"OneStatForm", openOneStat, [](game::Game& g) { return g.oneStatForm().cmdRestart; }, true},
    {"TimedGameForm", openTimed, [](game::Game& g) { return g.timedGameForm().cmdRestart; }, false},
};

std::string screenName(const ::testing::TestParamInfo<Screen>& info)
{
    return info.param.name;
}

class EveryResultScreen : public ResultScreenTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(EveryResultScreen, OpensWithItsCaptionMenusAndTheFocusOnExit)
{
    game::ResultForm& form = GetParam().open(game);
    ASSERT_TRUE(form.window());
    EXPECT_EQ(form.window()->windowTitle(), "Belltrove!");
    EXPECT_TRUE(form.window()->isVisible());
    EXPECT_EQ(form.mnuPlayAgain->text(), "&Play Again");
    EXPECT_EQ(form.mnuExit->text(), "E&xit");
    EXPECT_EQ(form.mnuHowTo->text(), "&How to Play");
    EXPECT_EQ(form.mnuHowTo->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(form.mnuAbout->text(), "&About");
    // Exit comes first in the tab order, so it holds the focus when the window opens.
    EXPECT_EQ(form.window()->focusWidget(), form.cmdExit);
}

// Exit button, File > Exit and the close box all stop the board's closing sound, and the
// last window closing ends the program.
TEST_P(EveryResultScreen, EveryWayOfClosingStopsTheClosingSoundAndEndsTheProgram)
{
    // Each way closes a window opened in its own FakePlatform and Game, so the sound started for
    // it and the program-ended flag belong to that run alone.
    const std::vector<std::pair<const char*, std::function<void(game::ResultForm&)>>> ways = {
        {"Exit button", [](game::ResultForm& f) { QTest::mouseClick(f.cmdExit, Qt::LeftButton); }},
        {"File > Exit", [](game::ResultForm& f) { f.mnuExit->trigger(); }},
        {"close box", [](game::ResultForm& f) { f.window()->close(); }},
    };
    for (const auto& [way, closeIt] : ways) {
        SCOPED_TRACE(way);
        platform::testing::FakePlatform platform(folder.path());
        game::Game run(platform.services);
        platform.sound.sndPlaySoundA(folder.file("_timelos.wav"),
                                     platform::SND_ASYNC | platform::SND_NODEFAULT);
        game::ResultForm& form = GetParam().open(run);
        // Fake time passes while the screen is open, and the fixture's long interface sounds are
        // still playing afterwards.
        platform.clock.advance(500);
        ASSERT_TRUE(platform.sound.isPlaying());

        closeIt(form);

        EXPECT_FALSE(form.isLoaded());
        EXPECT_FALSE(platform.sound.isPlaying());
        // No other window is open in this run, so closing the result screen ends the program.
        EXPECT_TRUE(run.registry().programEnded());
        EXPECT_TRUE(platform.messages.shown.empty()) << "closes without a question";
    }
}

TEST_P(EveryResultScreen, ClosingSoundPlaysOnWhileTheWindowIsOpen)
{
    startClosingSound();
    GetParam().open(game);
    fake.clock.advance(2000);
    EXPECT_TRUE(fake.sound.isPlaying());
    // Only the board's sound was heard: opening the screen plays nothing of its own and leaves
    // _win1.wav running.
    EXPECT_EQ(fake.sound.heard(), QStringList{"_win1.wav"});
}

TEST_P(EveryResultScreen, ExitWithTheAboutWindowOpenLeavesTheProgramRunning)
{
    game::ResultForm& form = GetParam().open(game);
    form.mnuAbout->trigger();
    ASSERT_TRUE(game.helpAbout().isLoaded());

    QTest::mouseClick(form.cmdExit, Qt::LeftButton);

    EXPECT_FALSE(form.isLoaded());
    EXPECT_TRUE(game.helpAbout().isLoaded());
    // The About window is still loaded, so Exit's close is not the last one and the program goes
    // on.
    EXPECT_FALSE(game.registry().programEnded());
}

TEST_P(EveryResultScreen, PlayAgainOpensTheSetupScreenThenClosesAndSilencesThisWindow)
{
    const std::vector<std::pair<const char*, std::function<void(game::Game&, game::ResultForm&)>>>
        ways = {
            {"button",
             [](game::Game& g, game::ResultForm&) {
                 // GetParam is static in WithParamInterface, so this lambda can call it without
                 // capturing anything.
                 QTest::mouseClick(GetParam().playAgainButton(g), Qt::LeftButton);
             }},
            {"File > Play Again", [](game::Game&, game::ResultForm& f) { f.mnuPlayAgain->trigger(); }},
        };
    for (const auto& [way, playAgain] : ways) {
        SCOPED_TRACE(way);
        platform::testing::FakePlatform platform(folder.path());
        game::Game run(platform.services);
        platform.sound.sndPlaySoundA(folder.file("_win1.wav"),
                                     platform::SND_ASYNC | platform::SND_NODEFAULT);
        game::ResultForm& form = GetParam().open(run);

        playAgain(run, form);

        EXPECT_FALSE(form.isLoaded());
        ASSERT_TRUE(run.introForm().isLoaded());
        EXPECT_TRUE(run.introForm().window()->isVisible());
        // Had the setup screen not opened first, the last window closing would have ended it.
        EXPECT_FALSE(run.registry().programEnded());
        // The setup screen's load cut the closing sound off with its own, which the
        // closing window then stopped at once.
        const QStringList heard = platform.sound.heard();
        EXPECT_EQ(heard.first(), "_win1.wav");
        EXPECT_EQ(heard.last(), "_sw04.wav");
        EXPECT_FALSE(platform.sound.isPlaying());
    }
}

TEST_P(EveryResultScreen, PlayAgainWithTheAboutWindowOpenKeepsIt)
{
    game::ResultForm& form = GetParam().open(game);
    form.mnuAbout->trigger();
    form.mnuPlayAgain->trigger();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_TRUE(game.introForm().isLoaded());
    EXPECT_TRUE(game.helpAbout().isLoaded());
}

TEST_P(EveryResultScreen, HowToPlayOpensTheHelpTextEachTimeAndTheWindowStays)
{
    game::ResultForm& form = GetParam().open(game);
    form.mnuHowTo->trigger();
    form.mnuHowTo->trigger();
    // The launcher must receive the path programFile gives for the help text, once per trigger,
    // while the result screen stays open.
    const QString help = game.programFile("chimlet.txt");
    EXPECT_EQ(fake.launcher.documents, (QStringList{help, help}));
    EXPECT_TRUE(form.isLoaded());
}

TEST_P(EveryResultScreen, EscPressesExitOnlyWhereTheWindowHasACancelButton)
{
    game::ResultForm& form = GetParam().open(game);
    QTest::keyClick(form.window(), Qt::Key_Escape);
    EXPECT_EQ(form.isLoaded(), !GetParam().escCloses);
}

TEST_F(ResultScreenTest, PlayAgainReadsThePreferencesAndCategoriesAsEditedDuringTheGame)
{
    openOneStat(game);
    // Both files are rewritten after the screen opened, and Play Again must read them afresh
    // rather than reuse what was loaded when the game began.
    folder.writeCfg(QStringLiteral("\"plyr1=Zed\"\r\n\"inter=on\"\r\n"));
    folder.writeIni(QStringLiteral("\"category=Bells.bel\"\r\n\"CATEGORY=Gongs.gon\"\r\n"));

    game.oneStatForm().cmdRestart->click();

    const game::IntroForm& setup = game.introForm();
    ASSERT_TRUE(setup.isLoaded());
    EXPECT_EQ(setup.Player[1]->text(), "Zed");
    EXPECT_EQ(setup.labAutoShuffle->text(), "on");
    // Three list entries, with Gongs at index 2, show that the upper-case CATEGORY line was read
    // as well.
    EXPECT_EQ(setup.Choose_Category->count(), 3);
    EXPECT_EQ(setup.Choose_Category->itemText(2), "Gongs");
}

// A preferences file gone since the game began: the setup screen's load ends the program, and
// Play Again does nothing more.
TEST_F(ResultScreenTest, PlayAgainEndsWithTheProgramWhenTheSetupScreenCannotLoad)
{
    game::ResultForm& form = openTimed(game);
    // Removing the preferences file makes the setup screen's load fail with the message checked
    // below.
    QFile::remove(folder.file("chimlet.cfg"));

    form.mnuPlayAgain->trigger();

    EXPECT_TRUE(game.registry().programEnded());
    // Exactly one message, the setup load's own: Play Again adds none, and the result screen is
    // still closed.
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_EQ(fake.messages.shown[0].text, "CHIMLET.CFG not found in current directory.");
    EXPECT_FALSE(form.isLoaded());
    EXPECT_FALSE(game.introForm().isLoaded());
}

TEST_F(ResultScreenTest, EnterPressesTheFocusedButtonOfOneStatForm)
{
    // The About window keeps the program alive after Enter closes the first OneStatForm, so
    // openOneStat can show it again.
    keepProgramRunning();
    openOneStat(game);
    QTest::keyClick(game.oneStatForm().window(), Qt::Key_Return);
    EXPECT_FALSE(game.oneStatForm().isLoaded()) << "Exit holds the focus when the window opens";
    EXPECT_FALSE(game.introForm().isLoaded());

    openOneStat(game);
    // Moving the focus to Play Again moves Enter with it, so the same key now opens the setup
    // screen.
    game.oneStatForm().cmdRestart->setFocus();
    QTest::keyClick(game.oneStatForm().window(), Qt::Key_Return);
    EXPECT_FALSE(game.oneStatForm().isLoaded());
    EXPECT_TRUE(game.introForm().isLoaded());
}

// screenName turns each Screen's name into the test suffix, for example
// Screens/EveryResultScreen.EscPressesExitOnlyWhereTheWindowHasACancelButton/OneStatForm.
INSTANTIATE_TEST_SUITE_P(Screens, EveryResultScreen, ::testing::ValuesIn(kScreens), screenName);

} // namespace
} // namespace resultstests
