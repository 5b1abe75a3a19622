// Whole runs in fake time: the setup screen, a board played (or left to run out), the result
// screen with the figures of that game, and out or back.

#include "result_fixture.h"

#include "game/game_form_large.h"
#include "game/intro_form.h"

#include <QTest>

namespace resultstests {
namespace {

const QString kTwoPlayers = QStringLiteral("\"catgy=1\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n"
                                           "\"timed=off\"\r\n\"gtime=1:00\"\r\n\"plyrs=2\"\r\n"
                                           "\"plyr1=Ann\"\r\n\"plyr2=Bob\"\r\n");

// A player at the board, who knows where every sound lies.
class WholeGame : public ResultScreenTest {
protected:
    game::GameFormLarge& board() { return game.gameFormLarge(); }

    // Setup screen, Begin Game, and the deal, until the cards take clicks.
    void beginGame(const QString& cfg)
    {
        folder.writeCfg(cfg);
        game::Main(game);
        ASSERT_TRUE(game.introForm().isLoaded());
        game.introForm().cmdBeginGame->click();
        ASSERT_TRUE(board().isLoaded());
        ASSERT_TRUE(waitIdle());
    }

    bool waitIdle()
    {
        return fake.clock.advanceUntil(
            [&] {
                return !board().isLoaded() ||
                       (board().IntroTimerFunction == 2 && !board().Timer1->isRunning() &&
                        !board().SoundTimer->isRunning());
            },
            20000);
    }

    void turn(int first, int second)
    {
        QTest::mouseClick(board().card[first], Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(board().card[second], Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(waitIdle());
    }

    // A place whose sound differs from `place`'s, or one holding the same sound.
    int partner(int place, bool same)
    {
        for (int p = 1; p <= game.subMain().CardCount; ++p)
            if (p != place && !board().CardSound[p].isEmpty() &&
                (board().CardSound[p] == board().CardSound[place]) == same)
                return p;
        return 0;
    }

    void findPairs(int count)
    {
        for (int found = 0; found < count && board().isLoaded(); ++found) {
            int place = 1;
            while (board().CardSound[place].isEmpty())
                ++place;
            turn(place, partner(place, true));
        }
    }
};

// The card at place 1 fails twice, two other cards once each: their counts sum to 21 on a
// 20-card board, and the player hears the screen's ratio of 2000 / 21.
TEST_F(WholeGame, AOnePlayerGameShowsTheRatioOfItsFailedPairs)
{
    beginGame(QStringLiteral("\"catgy=1\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n"
                             "\"timed=off\"\r\n\"plyrs=1\"\r\n\"plyr1=Ann\"\r\n"));
    const int other = partner(1, false);
    turn(1, other);
    int third = 2;
    while (third == other || board().CardSound[third] == board().CardSound[1] ||
           board().CardSound[third] == board().CardSound[other])
        ++third;
    turn(1, third);
    findPairs(10);

    ASSERT_TRUE(game.oneStatForm().isLoaded());
    const game::OneStatForm& form = game.oneStatForm();
    EXPECT_EQ(form.labPlayerOne->text(), "Ann");
    EXPECT_EQ(form.labScoreOne->text(), "10");
    EXPECT_EQ(form.labRatioOne->text(), "95 %");
    EXPECT_TRUE(fake.sound.playing().endsWith("_win1.wav"));

    form.cmdExit->click();
    EXPECT_FALSE(fake.sound.isPlaying());
    EXPECT_TRUE(game.registry().programEnded());
}

// Ann finds one pair and misses; Bob finds the other nine and heads the table.
TEST_F(WholeGame, ATwoPlayerGameRanksThePlayersByThePairsTheyFound)
{
    beginGame(kTwoPlayers);
    findPairs(1);
    int place = 1;
    while (board().CardSound[place].isEmpty())
        ++place;
    turn(place, partner(place, false));
    findPairs(9);

    ASSERT_TRUE(game.statsForm().isLoaded());
    const game::StatsForm& form = game.statsForm();
    EXPECT_EQ(form.labPlayer[1]->text(), "Bob");
    EXPECT_EQ(form.labScore[1]->text(), "9");
    EXPECT_EQ(form.labPlayer[2]->text(), "Ann");
    EXPECT_EQ(form.labScore[2]->text(), "1");
    EXPECT_FALSE(shown(form.labPlayer[3]));
}

TEST_F(WholeGame, ATimedGameWonInTimeShowsTheWinWithItsRatio)
{
    beginGame(QStringLiteral("\"catgy=1\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n"
                             "\"timed=on\"\r\n\"gtime=5:00\"\r\n\"plyrs=1\"\r\n"
                             "\"plyr1=Ann\"\r\n"));
    findPairs(10);

    ASSERT_TRUE(game.timedGameForm().isLoaded());
    game::TimedGameForm& form = game.timedGameForm();
    EXPECT_EQ(form.labScoreOne->text(), "10");
    EXPECT_EQ(form.labTotal->text(), "10");
    EXPECT_EQ(form.labTimeLimit->text(), "5:00");
    EXPECT_EQ(form.labRatioOne->text(), "100 %");
    EXPECT_EQ(form.labCongrats->text(),
              "Congratulations.  You beat the clock and destroyed the Sound Machine!");
    EXPECT_EQ(nextFrames(fake.clock, form, 5), (std::vector<int>{1, 2, 3, 4, 1}));
    EXPECT_TRUE(fake.sound.playing().endsWith("_win1.wav"));
}

TEST_F(WholeGame, ATimedGameThatRunsOutEndsOnTheLostResultScreenAndPlaysAgain)
{
    beginGame(QStringLiteral("\"catgy=1\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n"
                             "\"timed=on\"\r\n\"gtime=0:15\"\r\n\"plyrs=1\"\r\n"
                             "\"plyr1=Ann\"\r\n"));

    // Nobody turns a card: the clock runs out.
    ASSERT_TRUE(fake.clock.advanceUntil([&] { return game.timedGameForm().isLoaded(); }, 60000));
    EXPECT_FALSE(board().isLoaded());
    EXPECT_TRUE(fake.sound.playing().endsWith("_timelos.wav"));

    game::TimedGameForm& form = game.timedGameForm();
    EXPECT_EQ(form.labPlayerOne->text(), "Ann");
    EXPECT_EQ(form.labTimeLimit->text(), "0:15");
    EXPECT_EQ(form.labScoreOne->text(), "0");
    EXPECT_EQ(form.labTotal->text(), "10");
    EXPECT_FALSE(shown(form.labRatioOne));
    EXPECT_EQ(form.labCongrats->text(),
              "Oh, looks like the clock got ya!  The Sound Machine has defeated you!");
    EXPECT_EQ(nextFrames(fake.clock, form, 5), (std::vector<int>{5, 6, 7, 8, 5}));
    EXPECT_TRUE(fake.sound.playing().endsWith("_timelos.wav"));

    form.cmdRestart->click();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_TRUE(game.introForm().isLoaded());
    EXPECT_FALSE(fake.sound.isPlaying());
    EXPECT_FALSE(game.registry().programEnded());
}

} // namespace
} // namespace resultstests
