// Turns on the board: clicks, the sounds a player hears, matching, scoring and the
// turn passing, in fake time.

#include "board_fixture.h"

#include <QFile>

#include <set>

using boardtest::BoardFixture;

namespace {

TEST(BoardTurns, OnePlayerFindsEveryPairAndTheResultScreenOpensWithTheWinSoundPlaying)
{
    BoardFixture f;
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    game::SubMain& vars = f.game.subMain();

    for (int found = 1; found <= 10; ++found) {
        const auto [a, c] = f.findPair();
        ASSERT_GT(a, 0);
        const QString name = b.CardSound[a];
        const size_t mark = f.fake.sound.requests.size();
        f.click(a);
        EXPECT_EQ(b.coverShown(a), 2);
        f.click(c);
        EXPECT_TRUE(f.enabledPlaces().empty());
        // The flash runs through pictures 4 to 7 while "_match1.wav" plays.
        std::set<int> frames;
        ASSERT_TRUE(f.fake.clock.advanceUntil([&] { return b.SoundFunction == 2; }));
        while (b.isLoaded() && b.SoundTimer->isRunning() && b.SoundFunction == 2) {
            frames.insert(b.coverShown(a));
            f.fake.clock.advance(1);
        }
        if (found == 1) {
            frames.erase(2); // turned up until the flash's first frame
            EXPECT_EQ(frames, (std::set<int>{4, 5, 6, 7}));
        }
        if (found < 10) {
            ASSERT_TRUE(f.waitIdle());
            EXPECT_EQ(f.heardSince(mark), (QStringList{name, name, "_match1.wav"}));
            EXPECT_EQ(b.coverShown(a), 3);
            EXPECT_EQ(b.coverShown(c), 3);
            EXPECT_FALSE(b.card[a]->isEnabled());
            EXPECT_FALSE(b.card[c]->isEnabled());
            EXPECT_EQ(b.Label4->text(), QString::number(found));
            EXPECT_EQ(b.Label2->text(), "Go, Ann");
        } else {
            EXPECT_EQ(f.heardSince(mark), (QStringList{name, name, "_match1.wav", "_win1.wav"}));
        }
    }
    EXPECT_FALSE(b.isLoaded());
    EXPECT_TRUE(f.game.oneStatForm().isLoaded());
    EXPECT_FALSE(f.game.statsForm().isLoaded());
    EXPECT_TRUE(f.fake.sound.playing().endsWith("_win1.wav"));
    EXPECT_EQ(vars.Score[1], 10);
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(vars.CardTurnCount[i], 1) << "place " << i;
    // Chng1 only once, for the first turn: the finder plays on.
    EXPECT_EQ(f.fake.sound.heard().count("_chng1.wav"), 1);
}

TEST(BoardTurns, TwoPlayersFailedPairPassesTheTurnAndCountsBothPlaces)
{
    BoardFixture f(10, 2);
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    game::SubMain& vars = f.game.subMain();

    f.playPair(f.findPair());
    EXPECT_EQ(b.Label2->text(), "Go, Ann");
    EXPECT_EQ(b.Label4->text(), "1");

    const auto [a, c] = f.findMismatch();
    const size_t mark = f.fake.sound.requests.size();
    f.click(a);
    f.click(c);
    ASSERT_TRUE(f.fake.clock.advanceUntil([&] { return b.SoundFunction == 3; }));
    // While the turn-pass sound plays no place takes a click.
    EXPECT_TRUE(f.enabledPlaces().empty());
    EXPECT_EQ(b.Label2->text(), "Go, Bob");
    EXPECT_EQ(b.Label4->text(), "0");
    EXPECT_EQ(b.coverShown(a), 1);
    EXPECT_EQ(b.coverShown(c), 1);
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.heardSince(mark), (QStringList{b.CardSound[a], b.CardSound[c], "_chng1.wav"}));
    EXPECT_EQ(vars.CardTurnCount[a], 1);
    EXPECT_EQ(vars.CardTurnCount[c], 1);
    std::vector<int> holding;
    for (int i = 1; i <= 20; ++i)
        if (!b.CardSound[i].isEmpty())
            holding.push_back(i);
    EXPECT_EQ(f.enabledPlaces(), holding);

    // Bob finds a pair and keeps the turn.
    const auto [p, q] = f.findPair();
    const QString name = b.CardSound[p];
    const size_t mark2 = f.fake.sound.requests.size();
    f.playPair({p, q});
    EXPECT_EQ(f.heardSince(mark2), (QStringList{name, name, "_match1.wav"}));
    EXPECT_FALSE(f.heardSince(mark2).contains("_chng1.wav"));
    EXPECT_EQ(vars.Score[1], 1);
    EXPECT_EQ(vars.Score[2], 1);
    EXPECT_EQ(b.Label2->text(), "Go, Bob");
    EXPECT_EQ(b.Label4->text(), "1");
    EXPECT_EQ(vars.CurrentPlayer, 2);
}

TEST(BoardTurns, CardTurnCountCountsFailedPairsPerPlaceAndAFirstMatchAsOne)
{
    BoardFixture f;
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    const auto [a, partner] = f.findPair();
    std::vector<int> others;
    for (int i = 1; i <= 20 && others.size() < 2; ++i)
        if (b.CardSound[i] != b.CardSound[a])
            others.push_back(i);
    f.playPair({a, others[0]});
    f.playPair({others[1], a});
    f.playPair({partner, a});
    const auto& count = f.game.subMain().CardTurnCount;
    EXPECT_EQ(count[a], 2);
    EXPECT_EQ(count[partner], 1);
    EXPECT_EQ(count[others[0]], 1);
    EXPECT_EQ(count[others[1]], 1);
}

TEST(BoardTurns, OnePlayerFailedPairDingsAndThePlayerGoesOnAtOnce)
{
    BoardFixture f;
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    const auto [a, c] = f.findMismatch();
    const size_t mark = f.fake.sound.requests.size();
    f.click(a);
    f.click(c);
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.heardSince(mark), (QStringList{b.CardSound[a], b.CardSound[c], "_ding2.wav"}));
    // The player may click while the ding still plays.
    EXPECT_TRUE(f.fake.sound.playing().endsWith("_ding2.wav"));
    EXPECT_EQ(f.enabledPlaces().size(), 20u);
    EXPECT_EQ(b.Label2->text(), "Go, Ann");
    EXPECT_EQ(b.coverShown(a), 1);
}

TEST(BoardTurns, FirstCardClickedAgainIsNotReplayedAndTheSecondCardCutsItsSound)
{
    BoardFixture f;
    f.setCardSoundLength(3000);
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    const auto [a, c] = f.findMismatch();
    f.click(a);
    f.fake.clock.advance(500);
    const size_t requests = f.fake.sound.requests.size();
    f.click(a);
    EXPECT_EQ(f.fake.sound.requests.size(), requests);
    EXPECT_EQ(b.FirstCard, a);
    f.click(c);
    EXPECT_EQ(f.fake.sound.playing(), f.folder.file(b.CardSound[c]));
}

enum class Cut { Space, Escape, StopPicture };

void cutShort(BoardFixture& f, Cut how)
{
    switch (how) {
    case Cut::Space: QTest::keyClick(f.board().window(), Qt::Key_Space); break;
    case Cut::Escape: QTest::keyClick(f.board().window(), Qt::Key_Escape); break;
    case Cut::StopPicture:
        QTest::mouseClick(f.board().imgStop, Qt::LeftButton, {}, QPoint(5, 5));
        break;
    }
}

std::string cutName(Cut how)
{
    switch (how) {
    case Cut::Space: return "Space";
    case Cut::Escape: return "Escape";
    case Cut::StopPicture: return "StopPicture";
    }
    return {};
}

class CutSecondSound : public ::testing::TestWithParam<Cut> {};

TEST_P(CutSecondSound, EndsTheSecondSoundAtOnceButNothingElse)
{
    BoardFixture f;
    f.setCardSoundLength(5000);
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    const auto [a, c] = f.findMismatch();

    // During the first card's sound, the key or picture does nothing.
    f.click(a);
    f.fake.clock.advance(100);
    cutShort(f, GetParam());
    f.fake.clock.advance(100);
    EXPECT_EQ(f.fake.sound.playing(), f.folder.file(b.CardSound[a]));

    f.click(c);
    f.fake.clock.advance(200);
    EXPECT_EQ(b.SoundFunction, 1);
    EXPECT_TRUE(f.fake.sound.playing().endsWith(b.CardSound[c]));
    cutShort(f, GetParam());
    f.fake.clock.advance(20);
    // Judged: a failed pair of one player ends with the ding and the board taking clicks.
    EXPECT_TRUE(f.idle());
    EXPECT_EQ(f.fake.sound.heard().last(), "_ding2.wav");

    // While idle, it does nothing: the ding plays on.
    cutShort(f, GetParam());
    f.fake.clock.advance(20);
    EXPECT_TRUE(f.fake.sound.playing().endsWith("_ding2.wav"));

    // Nor during the match sound that follows a second sound cut short.
    f.fake.sound.setDuration("_match1.wav", 3000);
    const auto [p, q] = f.findPair();
    f.click(p);
    f.click(q);
    cutShort(f, GetParam());
    ASSERT_TRUE(f.fake.clock.advanceUntil([&] { return b.SoundFunction == 2; }));
    cutShort(f, GetParam());
    f.fake.clock.advance(100);
    EXPECT_TRUE(f.fake.sound.playing().endsWith("_match1.wav"));
}

INSTANTIATE_TEST_SUITE_P(Ways, CutSecondSound,
                         ::testing::Values(Cut::Space, Cut::Escape, Cut::StopPicture),
                         [](const auto& info) { return cutName(info.param); });

TEST(BoardTurns, AMissingCardSoundIsJudgedAtTheNextPoll)
{
    BoardFixture f;
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    const auto [a, c] = f.findMismatch();
    ASSERT_TRUE(QFile::remove(f.folder.file(b.CardSound[c])));
    f.click(a);
    f.click(c);
    f.fake.clock.advance(10);
    EXPECT_TRUE(f.idle());
    EXPECT_EQ(f.fake.sound.heard().last(), "_ding2.wav");
    EXPECT_EQ(b.coverShown(c), 1);
}

// A missing "_silent.wav" makes every poll refused; the board must not freeze.
TEST(BoardTurns, AGameRunsToItsEndWithoutTheSilentSound)
{
    BoardFixture f;
    ASSERT_TRUE(QFile::remove(f.folder.file("_silent.wav")));
    f.openAndStart();
    f.playPair(f.findMismatch());
    EXPECT_TRUE(f.idle());
    while (f.board().isLoaded()) {
        const auto pair = f.findPair();
        ASSERT_GT(pair.first, 0);
        f.playPair(pair);
    }
    EXPECT_TRUE(f.game.oneStatForm().isLoaded());
}

struct FirstTurnCase {
    int currentPlayerBefore;
    int players;
    const char* label2;
};

void PrintTo(const FirstTurnCase& c, std::ostream* os)
{
    *os << "player " << c.currentPlayerBefore << " of " << c.players;
}

class FirstTurn : public ::testing::TestWithParam<FirstTurnCase> {};

TEST_P(FirstTurn, GoesToThePlayerAfterTheOneWhoMovedLast)
{
    BoardFixture f(10, GetParam().players);
    f.game.subMain().CurrentPlayer = static_cast<std::int16_t>(GetParam().currentPlayerBefore);
    f.openAndStart();
    EXPECT_EQ(f.board().Label2->text(), GetParam().label2);
}

INSTANTIATE_TEST_SUITE_P(Players, FirstTurn,
                         ::testing::Values(FirstTurnCase{0, 1, "Go, Ann"},
                                           FirstTurnCase{3, 2, "Go, Ann"},
                                           FirstTurnCase{3, 4, "Go, Di"},
                                           FirstTurnCase{1, 3, "Go, Bob"}));

// The next game starts with the player after the last one, its board is laid out afresh,
// and its first flash goes on from the frame where the last game's flash stopped.
TEST(BoardTurns, ASecondGameInTheRunContinuesTurnOrderAndFlash)
{
    BoardFixture f;
    f.game.helpAbout().show(); // keeps the program alive between the games
    f.openAndStart();
    while (f.board().isLoaded())
        f.playPair(f.findPair());
    const int lastFrame = f.board().FlashFrame;
    f.game.oneStatForm().close();

    f.game.subMain().PlayerCount = 2;
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    EXPECT_EQ(b.Label2->text(), "Go, Bob");
    EXPECT_EQ(b.Label4->text(), "0");
    EXPECT_EQ(b.Label3->text(), "Matches:");
    EXPECT_EQ(b.SecondSoundCard, 0);
    f.fake.sound.setDuration("_match1.wav", 3000);
    const auto [a, c] = f.findPair();
    f.click(a);
    f.click(c);
    // Captured by copy under its own name: clang 14 cannot capture a structured binding.
    ASSERT_TRUE(f.fake.clock.advanceUntil([&, first = a] { return b.coverShown(first) >= 4; }));
    EXPECT_EQ(b.coverShown(a), lastFrame % 4 + 1 + 3);

    // The first game's end let its closing sound play on; leaving this one stops its sound.
    b.window()->close();
    EXPECT_FALSE(f.fake.sound.isPlaying());
}

// A board left with a first card turned and nine pairs counted towards a reshuffle: the
// next game's first click turns a first card, and its first pair does not reshuffle.
TEST(BoardTurns, AGameLeftMidTurnLeavesNothingForTheNext)
{
    BoardFixture f;
    f.game.subMain().IntermittentShuffle = game::kTrue;
    f.game.helpAbout().show(); // keeps the program alive between the games
    f.openAndStart();
    f.playFailedPairs(9);
    f.click(f.findMismatch().first);
    f.board().window()->close();

    f.openAndStart();
    game::GameFormLarge& b = f.board();
    const auto [a, c] = f.findMismatch();
    f.click(a);
    EXPECT_EQ(b.coverShown(a), 2);
    EXPECT_EQ(f.enabledPlaces().size(), 20u);
    const size_t mark = f.fake.sound.requests.size();
    f.click(c);
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.heardSince(mark), (QStringList{b.CardSound[c], "_ding2.wav"}));
}

// A click goes to the topmost visible control under the pointer.
TEST(BoardTurns, TheSpareAndTheUnusedPlacesTakeNoClicks)
{
    BoardFixture f;
    f.openAndStart();
    game::GameFormLarge& b = f.board();
    QWidget* client = b.window()->client();
    // The left edge, where the spare lies.
    QWidget* atEdge = client->childAt(QPoint(3, 40));
    EXPECT_NE(atEdge, b.card[0]);
    // Unused place 22, where the large grid puts it, overlaps place 16 of the small grid.
    const QPoint point(45, 245);
    QWidget* atPlace16 = client->childAt(point);
    ASSERT_EQ(atPlace16, b.card[16]);
    QTest::mouseClick(atPlace16, Qt::LeftButton, {}, atPlace16->mapFrom(client, point));
    EXPECT_EQ(b.FirstCard, 16);
    EXPECT_EQ(f.fake.sound.playing(), f.folder.file(b.CardSound[16]));

    const size_t requests = f.fake.sound.requests.size();
    b.cardClick(0);
    b.cardClick(42);
    EXPECT_EQ(f.fake.sound.requests.size(), requests);
    EXPECT_EQ(b.FirstCard, 16);
}

} // namespace
