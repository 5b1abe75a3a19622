/*
 * Checks the two one-player result screens against the shared game state the fixture fills in: the
 * ratio row (its figure, its rounding and when it is hidden), the player row, the timed screen's
 * sentence and the smoke animation frames. Each test writes SubMain through onePlayerGame and,
 * where needed, setTurnCountSum before show(), and the screens read that state when they open.
 * nextFrames then advances the fake clock one tick at a time and reads smokeFrame(). Tests that
 * close a screen and show one again call keepProgramRunning first, so the closing window is not
 * the last one open.
 */
#include "result_fixture.h"

namespace resultstests {
namespace {

// One ratio example: `pairs` sets both the board size and the pairs found, and `sum` is spread
// over the 2 × pairs places.
struct RatioCase {
    const char* name;
    int pairs;
    std::int64_t sum; // of the places' failure counts
    const char* shownRatio;
};

void PrintTo(const RatioCase& c, std::ostream* os)
{
    *os << c.name;
}

class MemoryRatio : public ResultScreenTest, public ::testing::WithParamInterface<RatioCase> {};

// Both one-player screens show the same figure for a board cleared without the shuffle.
TEST_P(MemoryRatio, IsShownRoundedDownOnBothOnePlayerScreens)
{
    const RatioCase& c = GetParam();
    onePlayerGame(c.pairs, c.pairs);
    // Relies on the CardCount that onePlayerGame has just set, since the sum is spread over that
    // many places.
    setTurnCountSum(c.sum);
    keepProgramRunning();

    game.oneStatForm().show();
    ASSERT_TRUE(shown(game.oneStatForm().Label5));
    ASSERT_TRUE(shown(game.oneStatForm().labRatioOne));
    EXPECT_EQ(game.oneStatForm().labRatioOne->text(), c.shownRatio);
    game.oneStatForm().close();

    // The timed screen opens only after the one-stat screen has closed, with TimedGame set as a
    // timed run would leave it.
    game.subMain().TimedGame = game::kTrue;
    game.timedGameForm().show();
    ASSERT_TRUE(shown(game.timedGameForm().Label5));
    ASSERT_TRUE(shown(game.timedGameForm().labRatioOne));
    EXPECT_EQ(game.timedGameForm().labRatioOne->text(), c.shownRatio);
}

// Every expected figure is 100 × cards / sum, rounded down. For example, 20 cards summing to 23
// give 2000 / 23 ≈ 86.96, shown as "86 %", and 30 cards summing to 45 give 66.67, shown as "66 %".
// A sum of 2001 on 20 cards gives 0.99, shown as "0 %". In the last case, 42 × 32767 puts each of
// the 42 places at the 16-bit maximum.
INSTANTIATE_TEST_SUITE_P(
    Examples, MemoryRatio,
    ::testing::Values(RatioCase{"TwentyCardsSummingTo23", 10, 23, "86 %"},
                      RatioCase{"NoCardEverInAFailedPair", 10, 20, "100 %"},
                      RatioCase{"FortyTwoCardsSummingTo100", 21, 100, "42 %"},
                      RatioCase{"ThirtyCardsSummingTo45", 15, 45, "66 %"},
                      RatioCase{"TwentyCardsSummingToMoreThan2000", 10, 2001, "0 %"},
                      // A 16-bit sum would wrap to 23 here and flatter the player with 86 %.
                      RatioCase{"ASumBeyondSixteenBitsDoesNotWrap", 10, 65536 + 23, "0 %"},
                      RatioCase{"EveryPlaceAtTheSixteenBitLimit", 21, 42 * 32767, "0 %"}),
    [](const ::testing::TestParamInfo<RatioCase>& info) { return std::string(info.param.name); });

TEST_F(ResultScreenTest, OneStatFormShowsThePlayerAndMatches)
{
    onePlayerGame(15, 15);
    // A name with a non-ASCII letter must come back unchanged, and the score label must show
    // Score[1], the pairs found.
    game.subMain().PlayerName[1] = QStringLiteral("Zoë Quartermaine");
    game.oneStatForm().show();
    EXPECT_EQ(game.oneStatForm().labPlayerOne->text(), QStringLiteral("Zoë Quartermaine"));
    EXPECT_EQ(game.oneStatForm().labScoreOne->text(), "15");
}

TEST_F(ResultScreenTest, WithTheShuffleOnNeitherOnePlayerScreenShowsTheRatioUntilAGameWithoutIt)
{
    onePlayerGame(10, 10, /*shuffle=*/true);
    setTurnCountSum(23);
    keepProgramRunning();

    game.oneStatForm().show();
    EXPECT_FALSE(shown(game.oneStatForm().Label5));
    EXPECT_FALSE(shown(game.oneStatForm().labRatioOne));
    game.oneStatForm().close();

    game.timedGameForm().show();
    EXPECT_FALSE(shown(game.timedGameForm().Label5));
    EXPECT_FALSE(shown(game.timedGameForm().labRatioOne));
    game.timedGameForm().close();

    // A later game without the shuffle: both windows come back with the row of their design.
    game.subMain().IntermittentShuffle = game::kFalse;
    // The sum of 23 set above still holds, so the row comes back with the same 86 % as the
    // unshuffled 20-card example, read afresh on this show.
    game.oneStatForm().show();
    EXPECT_TRUE(shown(game.oneStatForm().Label5));
    EXPECT_EQ(game.oneStatForm().labRatioOne->text(), "86 %");
    game.oneStatForm().close();
    game.timedGameForm().show();
    EXPECT_TRUE(shown(game.timedGameForm().Label5));
    EXPECT_EQ(game.timedGameForm().labRatioOne->text(), "86 %");
}

// One timed ending. In these cases `found` below `pairs` is a loss, and `frames` are the
// smokeFrame() values expected after each 10-unit clock tick.
struct OutcomeCase {
    const char* name;
    int pairs;
    int found;
    bool shuffle;
    bool ratioShown;
    const char* sentence;
    std::vector<int> frames; // the first ticks
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kWon = "Congratulations.  You beat the clock and destroyed the Sound Machine!";
const char* const kLost = "Oh, looks like the clock got ya!  The Sound Machine has defeated you!";

class TimedOutcome : public ResultScreenTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(TimedOutcome, ShowsTheSentenceRatioAndAnimationOfTheOutcome)
{
    const OutcomeCase& c = GetParam();
    onePlayerGame(c.pairs, c.found, c.shuffle);
    game.subMain().TimedGame = game::kTrue;

    game::TimedGameForm& form = game.timedGameForm();
    form.show();

    EXPECT_EQ(form.labPlayerOne->text(), "Ann");
    EXPECT_EQ(form.labTimeLimit->text(), "1:30");
    EXPECT_EQ(form.labScoreOne->text(), QString::number(c.found));
    EXPECT_EQ(form.labTotal->text(), QString::number(c.pairs));
    // The row appears only for a full board without the shuffle. WonWithEveryPair shows "100 %"
    // because onePlayerGame leaves every place's count at 1, so 20 cards sum to 20.
    EXPECT_EQ(shown(form.Label5), c.ratioShown);
    EXPECT_EQ(shown(form.labRatioOne), c.ratioShown);
    if (c.ratioShown) {
        EXPECT_EQ(form.labRatioOne->text(), "100 %");
    }
    EXPECT_EQ(form.labCongrats->text(), c.sentence);
    // A win cycles through frames 1 to 4 and a loss through 5 to 8, each starting from its first
    // frame.
    EXPECT_EQ(nextFrames(fake.clock, form, static_cast<int>(c.frames.size())), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, TimedOutcome,
    ::testing::Values(
        OutcomeCase{"WonWithEveryPair", 10, 10, false, true, kWon, {1, 2, 3, 4, 1, 2}},
        OutcomeCase{"WonWithTheShuffleOn", 10, 10, true, false, kWon, {1, 2, 3, 4, 1}},
        OutcomeCase{"TimedOutWithSixOfTen", 10, 6, false, false, kLost, {5, 6, 7, 8, 5, 6}},
        OutcomeCase{"TimedOutWithNoPairFound", 21, 0, false, false, kLost, {5, 6, 7, 8, 5}}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST_F(ResultScreenTest, TimedGameFormAfterAWinThenALossShowsTheLossAndItsFrames)
{
    onePlayerGame(10, 10);
    keepProgramRunning();
    game.timedGameForm().show();
    nextFrames(fake.clock, game.timedGameForm(), 2);
    game.timedGameForm().close();

    // The same form opens again, now for a loss, after two win frames were played, and its
    // animation must start at frame 5 rather than carry on from the win.
    onePlayerGame(10, 7);
    game.timedGameForm().show();
    EXPECT_EQ(game.timedGameForm().labCongrats->text(), kLost);
    EXPECT_EQ(nextFrames(fake.clock, game.timedGameForm(), 5), (std::vector<int>{5, 6, 7, 8, 5}));
}

TEST_F(ResultScreenTest, OneStatFormGoesOnFromItsLastFrameWhenOpenedAgain)
{
    onePlayerGame(10, 10);
    keepProgramRunning();
    game.oneStatForm().show();
    EXPECT_EQ(nextFrames(fake.clock, game.oneStatForm(), 6),
              (std::vector<int>{1, 2, 3, 4, 1, 2}));
    game.oneStatForm().close();
    // No frame moves while the window is closed.
    fake.clock.advance(100);

    // Reopened for the same outcome, the animation resumes at 3, the frame after the last one
    // shown (2), instead of restarting.
    game.oneStatForm().show();
    EXPECT_EQ(nextFrames(fake.clock, game.oneStatForm(), 4), (std::vector<int>{3, 4, 1, 2}));
}

} // namespace
} // namespace resultstests
