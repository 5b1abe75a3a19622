// The intermittent reshuffle after every tenth pair of cards turned over.

#include "board_fixture.h"

#include <algorithm>

using boardtest::BoardFixture;

namespace {

// Keeps only the names that begin with '_', the effect sounds the cases list, in the order heard
// and with repeats, so comparing lists checks the exact sequence of effects.
QStringList effects(const QStringList& heard)
{
    QStringList out;
    for (const QString& name : heard)
        if (name.startsWith('_'))
            out << name;
    return out;
}

// Collects the sounds still on places 1 to 20 and sorts them, so the result depends on what is on
// the board, not on where the deal put it; the places of a found pair are empty and drop out.
QStringList soundsOnBoard(game::GameFormLarge& b)
{
    QStringList names;
    for (int i = 1; i <= 20; ++i)
        if (!b.CardSound[i].isEmpty())
            names << b.CardSound[i];
    names.sort();
    return names;
}

struct ReshuffleCase {
    const char* name;
    int players;
    bool shuffle;
    bool tenthFound;
    // The effect sounds expected, in order, from the tenth pair's first click until the board is
    // idle again.
    QStringList effectsOfTenth;
    bool turnPasses;
};

void PrintTo(const ReshuffleCase& c, std::ostream* os) { *os << c.name; }

class TenthPair : public ::testing::TestWithParam<ReshuffleCase> {};

TEST_P(TenthPair, StartsTheReshuffleInPlaceOfWhatWouldFollow)
{
    const ReshuffleCase& c = GetParam();
    BoardFixture f(10, c.players);
    f.game.subMain().IntermittentShuffle = c.shuffle ? game::kTrue : game::kFalse;
    f.fake.sound.setDuration("_shuff1.wav", 500);
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    // Taken before play, so the last check shows the reshuffle deals without seeding the random
    // source again.
    const int seedings = f.fake.random.seedings;
    // Nine judged pairs leave the count one short of ten, so none of them may start the reshuffle.
    f.playFailedPairs(9);
    EXPECT_TRUE(effects(f.fake.sound.heard()).count("_shuff1.wav") == 0);

    const QString playerBefore = b.Label2->text();
    const auto tenth = c.tenthFound ? f.findPair() : f.findMismatch();
    const QString foundName = b.CardSound[tenth.first];
    // heardSince(mark) then holds only what the tenth pair and anything after it asked to play.
    const size_t mark = f.fake.sound.requests.size();
    f.click(tenth.first);
    f.click(tenth.second);

    if (c.shuffle) {
        ASSERT_TRUE(f.fake.clock.advanceUntil([&] { return b.SoundFunction == 4; }));
        QStringList before = soundsOnBoard(b); // empty now: every sound is lifted off
        EXPECT_TRUE(before.isEmpty());
        bool twinkled = false;
        // Sampled every 5 ms for as long as phase 4 lasts; with "_shuff1.wav" set to 500 ms, that
        // is about a hundred samples. Each cover must show picture 3 or 5, and twinkled records
        // that 5 appeared at least once.
        while (b.SoundFunction == 4) {
            EXPECT_FALSE(b.Label1->isVisible());
            for (int i = 1; i <= 20; ++i) {
                EXPECT_TRUE(b.coverShown(i) == 3 || b.coverShown(i) == 5);
                twinkled = twinkled || b.coverShown(i) == 5;
            }
            f.fake.clock.advance(5);
        }
        EXPECT_TRUE(twinkled);
        ASSERT_EQ(b.SoundFunction, 5);
        EXPECT_TRUE(b.Label1->isVisible());
        EXPECT_EQ(b.Label1->text(), "Category:  Bells");
        // Once dealt back, a place holding a sound shows picture 1 and an empty one shows 3, and
        // no place is enabled until the board is idle.
        for (int i = 1; i <= 20; ++i)
            EXPECT_EQ(b.coverShown(i), b.CardSound[i].isEmpty() ? 3 : 1) << "place " << i;
        EXPECT_TRUE(f.enabledPlaces().empty());
    }
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(effects(f.heardSince(mark)), c.effectsOfTenth);
    // Back to zero, so the next reshuffle needs ten more pairs.
    EXPECT_EQ(b.ReshuffleCount, 0);
    EXPECT_EQ(b.Label2->text() != playerBefore, c.turnPasses);
    EXPECT_EQ(f.fake.random.seedings, seedings); // the twinkle and the deal-back never seed

    // Every pair still stands on two places, and only those places take clicks.
    QStringList names = soundsOnBoard(b);
    // A found tenth pair takes two sounds off, so 20 becomes 18; a failed one leaves all 20.
    EXPECT_EQ(names.size(), c.tenthFound ? 18 : 20);
    EXPECT_FALSE(names.contains(foundName) && c.tenthFound);
    for (const QString& name : names)
        EXPECT_EQ(names.count(name), 2);
    std::vector<int> holding;
    for (int i = 1; i <= 20; ++i)
        if (!b.CardSound[i].isEmpty())
            holding.push_back(i);
    // Exactly the places that hold a sound, in ascending order, take clicks.
    EXPECT_EQ(f.enabledPlaces(), holding);
}

// A found pair's match sound comes before the shuffle and the finder keeps the turn; a failed pair
// of two players passes the turn after "_shuff2.wav"; with the shuffle off only the ding follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, TenthPair,
    ::testing::Values(
        ReshuffleCase{"OnePlayerFailedPair", 1, true, false, {"_shuff1.wav", "_shuff2.wav"}, false},
        ReshuffleCase{"TwoPlayersFailedPair", 2, true, false,
                      {"_shuff1.wav", "_shuff2.wav", "_chng1.wav"}, true},
        ReshuffleCase{"TwoPlayersFoundPair", 2, true, true,
                      {"_match1.wav", "_shuff1.wav", "_shuff2.wav"}, false},
        ReshuffleCase{"ShuffleOff", 1, false, false, {"_ding2.wav"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reshuffle, TheNextOneFollowsTenMorePairs)
{
    BoardFixture f;
    f.game.subMain().IntermittentShuffle = game::kTrue;
    f.openAndStart();
    // Nineteen judged pairs cross ten once; the twentieth completes the second ten.
    for (int judged = 1; judged <= 19; ++judged)
        f.playPair(f.findMismatch());
    EXPECT_EQ(f.fake.sound.heard().count("_shuff1.wav"), 1);
    f.playPair(f.findMismatch());
    EXPECT_EQ(f.fake.sound.heard().count("_shuff1.wav"), 2);
}

TEST(Reshuffle, TheLastPairNeverReshufflesEvenAsTheTenth)
{
    BoardFixture f;
    f.game.subMain().IntermittentShuffle = game::kTrue;
    f.openAndStart();
    // The tenth found pair ends the game, so the win sound comes instead of a reshuffle.
    for (int found = 1; found <= 10; ++found)
        f.playPair(f.findPair());
    EXPECT_FALSE(f.board().isLoaded());
    EXPECT_EQ(f.fake.sound.heard().count("_shuff1.wav"), 0);
    EXPECT_EQ(f.fake.sound.heard().last(), "_win1.wav");
    EXPECT_TRUE(f.game.oneStatForm().isLoaded());
}

// A failed pair of two players left its turn pass pending when the board was closed in
// the reshuffle; a one-player game after it keeps its player after its own reshuffle.
TEST(Reshuffle, ABoardLeftDuringAReshuffleLeavesNoTurnPassForTheNextGame)
{
    BoardFixture f(10, 2);
    f.game.subMain().IntermittentShuffle = game::kTrue;
    f.game.helpAbout().show(); // keeps the program alive between the games
    // The long shuffle sound keeps the board mid-reshuffle when it is closed; the next game's
    // shorter one lets its own reshuffle finish.
    f.fake.sound.setDuration("_shuff1.wav", 5000);
    f.openAndStart();
    ASSERT_TRUE(f.startReshuffleWithAFailedPair());
    f.board().window()->close();

    f.game.subMain().PlayerCount = 1;
    f.fake.sound.setDuration("_shuff1.wav", 100);
    f.openAndStart();
    f.playFailedPairs(9);
    const size_t mark = f.fake.sound.requests.size();
    f.playPair(f.findMismatch());
    // No "_chng1.wav" comes from the first game's pending turn pass, and the one player keeps the
    // turn.
    EXPECT_EQ(effects(f.heardSince(mark)), (QStringList{"_shuff1.wav", "_shuff2.wav"}));
    EXPECT_TRUE(f.idle());
}

// The clock runs on through a reshuffle; running out then ends it with the board.
TEST(Reshuffle, ATimeOutDuringTheReshuffleEndsTheGame)
{
    BoardFixture f;
    f.game.subMain().IntermittentShuffle = game::kTrue;
    f.game.subMain().TimedGame = game::kTrue;
    f.game.subMain().ClockStartText = "0:15";
    // A 60 s shuffle sound outlasts the 15 s clock, so the time runs out while the reshuffle is
    // still going.
    f.fake.sound.setDuration("_shuff1.wav", 60000);
    f.openAndStart();
    ASSERT_TRUE(f.startReshuffleWithAFailedPair());
    ASSERT_TRUE(f.board().isLoaded());
    f.fake.clock.advance(15000);
    EXPECT_FALSE(f.board().isLoaded());
    EXPECT_TRUE(f.game.timedGameForm().isLoaded());
    EXPECT_TRUE(f.fake.sound.playing().endsWith("_timelos.wav"));
}

} // namespace
