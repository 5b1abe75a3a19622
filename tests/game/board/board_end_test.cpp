// How a game leaves the board: the last pair, the countdown and its time-out, and the
// board's menus.

#include "board_fixture.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>

using boardtest::BoardFixture;

namespace {

// Turns on the timed game, using one "m:ss" text as both the clock start and the time limit. Every
// test calls it before openAndStart, while the shared variables can still shape the board.
void makeTimed(BoardFixture& f, const QString& limit)
{
    f.game.subMain().TimedGame = game::kTrue;
    f.game.subMain().ClockStartText = limit;
    f.game.subMain().TimeLimitText = limit;
}

// Matches the exact action text, mnemonic ampersand included; nullptr when no action under the
// menu bar has that text.
QAction* menuEntry(game::GameFormLarge& b, const QString& text)
{
    for (QAction* action : b.window()->menuBar()->findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// A countdown start text, the text expected after the first one-second tick, and whether the
// low-time mark shows then.
struct TickCase {
    const char* start;
    const char* afterOneTick;
    bool lowMark;
};

// Names each case in gtest output by its start text.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.start; }

class CountdownTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(CountdownTick, ShowsTheTimeLeftOnceTheFirstTurnSoundHasEnded)
{
    BoardFixture f;
    makeTimed(f, GetParam().start);
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    EXPECT_EQ(b.Label1->text(), "TIMED Category:  Bells");
    EXPECT_EQ(b.Label2->text(), "HURRY, Ann");
    EXPECT_TRUE(b.labTimeDisplay->isVisible());
    EXPECT_EQ(b.labTimeDisplay->text(), GetParam().start);
    // 999 ms after the start the display is unchanged; the 1000th ms brings the first tick.
    f.fake.clock.advance(999);
    EXPECT_EQ(b.labTimeDisplay->text(), GetParam().start);
    f.fake.clock.advance(1);
    EXPECT_EQ(b.labTimeDisplay->text(), GetParam().afterOneTick);
    EXPECT_EQ(b.labLowTime->isVisible(), GetParam().lowMark);
}

// The mark comes on only for a tick that lands on 0:10. A start of 0:11 shows it after one tick,
// while a start of 0:10 ticks to 0:09 without it, and 1:10 and 1:06 never reach it.
INSTANTIATE_TEST_SUITE_P(Texts, CountdownTick,
                         ::testing::Values(TickCase{"1:00", "0:59", false},
                                           TickCase{"1:10", "1:09", false},
                                           TickCase{"1:06", "1:05", false},
                                           TickCase{"0:11", "0:10", true},
                                           TickCase{"0:10", "0:09", false}));

// With a 0:15 limit: after 5 s the display reads 0:10 and the mark is on, and at 14 s it reads
// 0:01 with the board still open. The fifteenth second closes the board, opens the timed result
// screen and leaves _timelos.wav playing.
TEST(Countdown, RunsOutAfterItsLimitWithTheLoseSoundPlayingOnIntoTheResultScreen)
{
    BoardFixture f;
    makeTimed(f, "0:15");
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    // A QPointer turns null if the label is deleted, so the test can still read the closed board's
    // last text safely.
    const QPointer<QLabel> clock = b.labTimeDisplay;
    f.fake.clock.advance(4000);
    EXPECT_FALSE(b.labLowTime->isVisible());
    f.fake.clock.advance(1000);
    EXPECT_EQ(b.labTimeDisplay->text(), "0:10");
    EXPECT_TRUE(b.labLowTime->isVisible());
    f.fake.clock.advance(9000);
    EXPECT_EQ(b.labTimeDisplay->text(), "0:01");
    EXPECT_TRUE(b.isLoaded());
    f.fake.clock.advance(1000);
    EXPECT_FALSE(b.isLoaded());
    ASSERT_TRUE(clock); // the closed window's widgets go at the next event loop
    EXPECT_EQ(clock->text(), "0:00");
    EXPECT_TRUE(f.game.timedGameForm().isLoaded());
    EXPECT_EQ(f.fake.sound.heard().last(), "_timelos.wav");
    EXPECT_TRUE(f.fake.sound.playing().endsWith("_timelos.wav"));
}

TEST(Countdown, StopsWhenTheLastPairOfAOnePlayerBoardIsJudged)
{
    BoardFixture f;
    makeTimed(f, "0:15");
    f.openAndStart();
    // Nine of the ten pairs are found first, so the next pair ends the one-player board.
    for (int found = 1; found <= 9; ++found)
        f.playPair(f.findPair());
    ASSERT_TRUE(f.board().isLoaded());
    // A last match sound far longer than the time left: the clock must not run out in it.
    f.fake.sound.setDuration("_match1.wav", 30000);
    f.playPair(f.findPair());
    // Runs the clock for up to 40 s until the board closes. The last sound heard must be the win
    // sound, and the lose sound must never have played.
    f.fake.clock.advanceUntil([&] { return !f.board().isLoaded(); }, 40000);
    EXPECT_TRUE(f.game.timedGameForm().isLoaded());
    EXPECT_EQ(f.fake.sound.heard().last(), "_win1.wav");
    EXPECT_FALSE(f.fake.sound.heard().contains("_timelos.wav"));
}

class CountdownPause : public ::testing::TestWithParam<int> {};

// After the pause the clock runs on through the ding of one player and through the
// turn-pass sound of two: a later turn pass does not start it afresh.
TEST_P(CountdownPause, StandsStillWhileTheSecondCardsSoundPlays)
{
    // The parameter is the player count. Card sounds of 3 s and a 600 ms turn-pass sound make the
    // pause long enough to show on a display that changes only once a second.
    BoardFixture f(10, GetParam());
    f.setCardSoundLength(3000);
    f.fake.sound.setDuration("_chng1.wav", 600);
    makeTimed(f, "1:00");
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    const auto [a, c] = f.findMismatch();
    f.click(a);
    f.fake.clock.advance(500); // the first card's sound: the clock runs
    f.click(c);
    // The second card's 3000 ms sound is still playing here, and the display still reads 1:00.
    f.fake.clock.advance(2900);
    EXPECT_EQ(b.labTimeDisplay->text(), "1:00");
    // SecondSoundCard falls to 0 once that sound has been dealt with, and the countdown restarts
    // from there.
    ASSERT_TRUE(f.fake.clock.advanceUntil([&] { return b.SecondSoundCard == 0; }));
    // The half second before the pause is dropped: a full second after the restart.
    f.fake.clock.advance(990);
    EXPECT_EQ(b.labTimeDisplay->text(), "1:00");
    f.fake.clock.advance(20);
    EXPECT_EQ(b.labTimeDisplay->text(), "0:59");
}

INSTANTIATE_TEST_SUITE_P(Players, CountdownPause, ::testing::Values(1, 2),
                         [](const auto& info) {
                             return info.param == 1 ? std::string("OnePlayer")
                                                    : std::string("TwoPlayers");
                         });

struct EndCase {
    const char* name;
    int players;
    bool timed;
    // The result screen that must be the only one open after the last pair is found.
    enum { Stats, OneStat, Timed } screen;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class GameWon : public ::testing::TestWithParam<EndCase> {};

TEST_P(GameWon, OpensItsResultScreenWithTheWinSoundPlaying)
{
    BoardFixture f(10, GetParam().players);
    if (GetParam().timed)
        makeTimed(f, "5:00");
    f.openAndStart();
    // Plays found pairs until the board closes. A pair of {0, 0} means the board is still open
    // with no pair left, and that fails the test.
    while (f.board().isLoaded()) {
        const auto pair = f.findPair();
        ASSERT_GT(pair.first, 0);
        f.playPair(pair);
    }
    EXPECT_EQ(f.game.statsForm().isLoaded(), GetParam().screen == EndCase::Stats);
    EXPECT_EQ(f.game.oneStatForm().isLoaded(), GetParam().screen == EndCase::OneStat);
    EXPECT_EQ(f.game.timedGameForm().isLoaded(), GetParam().screen == EndCase::Timed);
    EXPECT_TRUE(f.fake.sound.playing().endsWith("_win1.wav"));
    EXPECT_FALSE(f.game.registry().programEnded());
}

// One untimed player gets OneStat and one timed player gets Timed. Any game of two or more players
// gets Stats, even a timed game of three.
INSTANTIATE_TEST_SUITE_P(Games, GameWon,
                         ::testing::Values(EndCase{"OnePlayer", 1, false, EndCase::OneStat},
                                           EndCase{"OnePlayerTimed", 1, true, EndCase::Timed},
                                           EndCase{"TwoPlayers", 2, false, EndCase::Stats},
                                           EndCase{"ThreePlayersTimed", 3, true, EndCase::Stats}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardMenus, ExitAnsweredNoChangesNothingAndYesClosesWithTheSoundStopped)
{
    BoardFixture f;
    makeTimed(f, "1:00");
    f.setCardSoundLength(3000);
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    // One card is turned, so its 3 s sound is playing when the question is asked.
    f.click(f.findMismatch().first);

    QAction* exit = menuEntry(b, "E&xit");
    ASSERT_NE(exit, nullptr);
    f.fake.messages.answers = {platform::MessageAnswer::No};
    exit->trigger();
    ASSERT_EQ(f.fake.messages.shown.size(), 1u);
    const auto& question = f.fake.messages.shown[0];
    EXPECT_EQ(question.text, "Are you sure you want to exit?");
    EXPECT_TRUE(question.title.isEmpty());
    EXPECT_EQ(question.icon, platform::MessageIcon::None);
    EXPECT_EQ(question.buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(b.isLoaded());
    EXPECT_TRUE(f.fake.sound.isPlaying());
    // After No, the countdown keeps running: one more second gives 0:59.
    f.fake.clock.advance(1000);
    EXPECT_EQ(b.labTimeDisplay->text(), "0:59");

    f.fake.messages.answers = {platform::MessageAnswer::Yes};
    // After Yes, the board closes, the sound stops, no result screen opens, and the program ends
    // because no other window is open.
    exit->trigger();
    EXPECT_FALSE(b.isLoaded());
    EXPECT_FALSE(f.fake.sound.isPlaying());
    EXPECT_FALSE(f.game.timedGameForm().isLoaded());
    EXPECT_FALSE(f.game.oneStatForm().isLoaded());
    EXPECT_TRUE(f.game.registry().programEnded());
}

TEST(BoardMenus, TheCloseBoxClosesWithoutAskingAndStopsTheSound)
{
    BoardFixture f;
    // Both bell sounds last 3 s, so the first card's sound is still playing when the window
    // closes. About is shown first, so closing the board does not end the program.
    f.fake.sound.setDuration("BEL01.wav", 3000);
    f.fake.sound.setDuration("BEL02.wav", 3000);
    f.game.helpAbout().show();
    f.openAndStart();
    f.click(f.findMismatch().first);
    EXPECT_TRUE(f.fake.sound.isPlaying());
    f.board().window()->close();
    EXPECT_FALSE(f.board().isLoaded());
    EXPECT_TRUE(f.fake.messages.shown.empty());
    EXPECT_FALSE(f.fake.sound.isPlaying());
    EXPECT_FALSE(f.game.oneStatForm().isLoaded());
}

// The program ends only with its last window: after Exit, About keeps it running until About
// itself closes.
TEST(BoardMenus, WithTheAboutWindowOpenExitLeavesItAsTheOnlyWindow)
{
    BoardFixture f;
    f.openAndStart();
    menuEntry(f.board(), "&About")->trigger();
    EXPECT_TRUE(f.game.helpAbout().isLoaded());
    EXPECT_TRUE(f.board().isLoaded());
    f.fake.messages.answers = {platform::MessageAnswer::Yes};
    menuEntry(f.board(), "E&xit")->trigger();
    EXPECT_FALSE(f.board().isLoaded());
    EXPECT_FALSE(f.game.registry().programEnded());
    f.game.helpAbout().close();
    EXPECT_TRUE(f.game.registry().programEnded());
}

// The clock runs on while the question is open; a Yes after the time-out closed the
// board has nothing left to close.
TEST(BoardMenus, YesAfterATimeOutDuringTheQuestionDoesNothingMore)
{
    BoardFixture f;
    makeTimed(f, "0:15");
    f.fake.sound.setDuration("_timelos.wav", 5000);
    f.openAndStart();
    f.fake.messages.answers = {platform::MessageAnswer::Yes};
    // whileShown runs while the question is open. The 16 s it advances pass the 0:15 limit, so the
    // time-out closes the board before Yes is handled.
    f.fake.messages.whileShown = [&](const auto&) { f.fake.clock.advance(16000); };
    f.board().mnuExitClick();
    EXPECT_FALSE(f.board().isLoaded());
    EXPECT_TRUE(f.game.timedGameForm().isLoaded());
    EXPECT_TRUE(f.fake.sound.playing().endsWith("_timelos.wav"));
}

TEST(BoardMenus, HowToPlayOpensTheHelpTextAndTheGameGoesOn)
{
    BoardFixture f;
    f.openAndStart();
    QAction* howTo = menuEntry(f.board(), "&How to Play");
    ASSERT_NE(howTo, nullptr);
    // F1 opens chimlet.txt from the game folder through the launcher, and the board goes back to
    // taking clicks.
    EXPECT_EQ(howTo->shortcut(), QKeySequence(Qt::Key_F1));
    howTo->trigger();
    EXPECT_EQ(f.fake.launcher.documents, QStringList{f.folder.file("chimlet.txt")});
    EXPECT_TRUE(f.idle());
}

TEST(BoardMenus, HowToPlayThatNothingCanOpenIsReportedAndTheTimedGameGoesOn)
{
    BoardFixture f;
    makeTimed(f, "1:00");
    f.openAndStart();
    // The launcher fails, so the message names the file and carries the game's title. Play then
    // goes on: the found pair scores for player 1, and the countdown keeps running.
    f.fake.launcher.succeed = false;
    menuEntry(f.board(), "&How to Play")->trigger();
    ASSERT_EQ(f.fake.messages.shown.size(), 1u);
    EXPECT_EQ(f.fake.messages.shown[0].text,
              "No program could be started to open " + f.folder.file("chimlet.txt") + ".");
    EXPECT_EQ(f.fake.messages.shown[0].title, QStringLiteral("Belltrove!"));
    EXPECT_TRUE(f.idle());
    f.playPair(f.findPair());
    EXPECT_EQ(f.game.subMain().Score[1], 1);
    EXPECT_TRUE(f.board().TimeDisplay->isRunning());
}

} // namespace
