/*
 * Checks that the multi-player result screen orders its rows by score, highest first, writes that
 * order back into the shared PlayerName and Score arrays, and hides the rows past PlayerCount.
 * Element 0 of both arrays gets a marker value before each show, so the expectations also record
 * what the sort leaves there.
 */
#include "result_fixture.h"

#include <QStringList>

namespace resultstests {
namespace {

struct RankingCase {
    const char* name;
    QStringList players;         // players 1 to PlayerCount
    std::vector<int> scores;
    QStringList rankedPlayers;   // rows from the top
    std::vector<int> rankedScores;
    QString spareName;           // element 0 after the sort
    int spareScore;
};

void PrintTo(const RankingCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatsFormRanking : public ResultScreenTest,
                         public ::testing::WithParamInterface<RankingCase> {};

// Element 0 holds something before the sort, so that a sort without exchanges shows it kept.
TEST_P(StatsFormRanking, RowsRunFromTheHighestScoreDownAsTheSortLeavesThem)
{
    const RankingCase& c = GetParam();
    game::SubMain& s = game.subMain();
    s.PlayerCount = static_cast<std::int16_t>(c.players.size());
    s.PlayerName = {QStringLiteral("spare"), QStringLiteral("p1"), QStringLiteral("p2"),
                    QStringLiteral("p3"), QStringLiteral("p4")};
    // Slot 0 starts as "spare" with 9, values no player has, so any write to it during the sort is
    // visible.
    s.Score = {9, 0, 0, 0, 0};
    // Only slots 1 to PlayerCount are overwritten. The slots beyond keep p3, p4 and 0, and their
    // rows must stay hidden.
    for (int n = 1; n <= s.PlayerCount; ++n) {
        s.PlayerName[n] = c.players[n - 1];
        s.Score[n] = static_cast<std::int16_t>(c.scores[n - 1]);
    }

    game::StatsForm& form = game.statsForm();
    form.show();

    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        if (n <= s.PlayerCount) {
            ASSERT_TRUE(shown(form.labPlayer[n]) && shown(form.labScore[n]));
            EXPECT_EQ(form.labPlayer[n]->text(), c.rankedPlayers[n - 1]);
            EXPECT_EQ(form.labScore[n]->text(), QString::number(c.rankedScores[n - 1]));
            // The new order stays in the shared variables for the rest of the run.
            EXPECT_EQ(s.PlayerName[n], c.rankedPlayers[n - 1]);
            EXPECT_EQ(s.Score[n], c.rankedScores[n - 1]);
        } else {
            EXPECT_FALSE(shown(form.labPlayer[n]));
            EXPECT_FALSE(shown(form.labScore[n]));
        }
    }
    // Whenever the order changes, the expected slot 0 holds the first player's original name and
    // score (A with 4, A with 1, Ann with 3). When two tied players need no exchange, it keeps
    // spare with 9.
    EXPECT_EQ(s.PlayerName[0], c.spareName);
    EXPECT_EQ(s.Score[0], c.spareScore);
    EXPECT_FALSE(shown(form.labPlayer[0]));
    EXPECT_FALSE(shown(form.labScore[0]));
}

// With 4, 7, 7, 3, the tied B and C stay in their entered order above A.
INSTANTIATE_TEST_SUITE_P(
    Examples, StatsFormRanking,
    ::testing::Values(
        RankingCase{"TwoTiedLeadersStayInTheirOrder", {"A", "B", "C", "D"}, {4, 7, 7, 3},
                    {"B", "C", "A", "D"}, {7, 7, 4, 3}, "A", 4},
        // The exchange of A with C carries B past A, although B and A tie.
        RankingCase{"AnExchangeCarriesOneTiedPlayerPastTheOther", {"A", "B", "C"}, {1, 1, 2},
                    {"C", "B", "A"}, {2, 1, 1}, "A", 1},
        RankingCase{"TwoEqualPlayersKeepTheirOrderAndTheSpareItsValues", {"A", "B"}, {5, 5},
                    {"A", "B"}, {5, 5}, "spare", 9},
        RankingCase{"RisingScoresAreTurnedRound", {"A", "B", "C", "D"}, {1, 2, 3, 4},
                    {"D", "C", "B", "A"}, {4, 3, 2, 1}, "A", 1},
        RankingCase{"TwoPlayersSecondAhead", {"Ann", "Bob"}, {3, 12}, {"Bob", "Ann"}, {12, 3},
                    "Ann", 3}),
    [](const ::testing::TestParamInfo<RankingCase>& info) { return std::string(info.param.name); });

TEST_F(ResultScreenTest, StatsFormOpenedAgainShowsOnlyTheRowsOfItsGame)
{
    game::SubMain& s = game.subMain();
    s.PlayerCount = 4;
    s.PlayerName = {QString(), "A", "B", "C", "D"};
    s.Score = {0, 1, 2, 3, 4};
    // The About window lets the form close without the program ending, so the form can be shown
    // again.
    keepProgramRunning();
    game.statsForm().show();
    game.statsForm().close();

    // The second game has fewer players than the four-player one before it. Rows 3 and 4 were
    // shown last time and the arrays still hold C and D there, so only PlayerCount can hide them.
    s.PlayerCount = 2;
    s.PlayerName = {QString(), "E", "F", "C", "D"};
    s.Score = {0, 6, 4, 3, 4};
    game.statsForm().show();

    const game::StatsForm& form = game.statsForm();
    EXPECT_EQ(form.labPlayer[1]->text(), "E");
    EXPECT_EQ(form.labPlayer[2]->text(), "F");
    EXPECT_FALSE(shown(form.labPlayer[3]));
    EXPECT_FALSE(shown(form.labScore[4]));
}

} // namespace
} // namespace resultstests
