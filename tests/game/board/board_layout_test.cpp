// The board's window as laid out for each size, the listing and pairing of the sounds,
// and the deal.

#include "board_fixture.h"

#include "game/deal_orders.h"
#include "platform/widgets.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <map>
#include <numeric>

using boardtest::BoardFixture;

namespace {

// The expected layout for one board size. places lists some chosen places with their positions,
// lineTop is the top shared by the bottom line's four labels, and pauseMs is the pause after each
// card of the deal.
struct LayoutCase {
    int pairs;
    QSize client;                           // pixels: the background picture's size
    std::vector<std::array<int, 3>> places; // place, Left, Top in twips
    QPoint label2;
    int lineTop; // Label3, Label4, labLowTime and labTimeDisplay
    int stopTop;
    std::uint32_t pauseMs;
    // Left and width of Label1, Label3, Label4, labLowTime, labTimeDisplay; labReShuffle's
    // left (its top is 0 on every board).
    std::array<std::array<int, 2>, 5> lineLabels;
    int reShuffleLeft;
};

// Names each case by its card count.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.pairs * 2 << " cards"; }

class BoardLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BoardLayout, WindowIsBuiltFreshForItsSizeAfterABoardOfAnotherSize)
{
    const LayoutCase& c = GetParam();
    // The first board gets 21 pairs, or 10 when the tested size is the 10-pair board, so its size
    // always differs from the board that is checked.
    BoardFixture f(c.pairs == 10 ? 21 : 10);
    f.game.helpAbout().show(); // keeps the program alive between the two boards
    // A board of another size first: nothing of its layout may remain.
    f.board().show();
    ASSERT_TRUE(f.board().isLoaded());
    f.board().close();
    f.setSize(c.pairs);
    f.board().show();
    ASSERT_TRUE(f.board().isLoaded());
    game::GameFormLarge& b = f.board();

    // The client size in pixels, which equals the background picture of that size.
    EXPECT_EQ(b.window()->client()->size(), c.client);
    for (const auto& [place, left, top] : c.places) {
        const QRect at = platform::geometryTwips(b.card[place]);
        EXPECT_EQ(at.topLeft(), QPoint(left, top)) << "place " << place;
    }
    EXPECT_EQ(platform::geometryTwips(b.Label2).topLeft(), c.label2);
    for (QWidget* onLine : {static_cast<QWidget*>(b.Label3), static_cast<QWidget*>(b.Label4),
                            static_cast<QWidget*>(b.labLowTime),
                            static_cast<QWidget*>(b.labTimeDisplay)})
        EXPECT_EQ(platform::geometryTwips(onLine).top(), c.lineTop);
    EXPECT_EQ(platform::geometryTwips(b.imgStop).top(), c.stopTop);
    const std::array<platform::Label*, 5> lineLabels = {b.Label1, b.Label3, b.Label4,
                                                        b.labLowTime, b.labTimeDisplay};
    for (size_t i = 0; i < lineLabels.size(); ++i) {
        const QRect at = platform::geometryTwips(lineLabels[i]);
        EXPECT_EQ(at.left(), c.lineLabels[i][0]) << "label " << i;
        EXPECT_EQ(at.width(), c.lineLabels[i][1]) << "label " << i;
        EXPECT_EQ(at.height(), 375) << "label " << i;
    }
    EXPECT_EQ(platform::geometryTwips(b.labReShuffle).topLeft(), QPoint(c.reShuffleLeft, 0));
    // The bottom line lies wholly inside the client area.
    EXPECT_LE(b.Label3->geometry().bottom(), c.client.height());

    // Places 0 to 42 exist. Only places 1 to 2 × pairs are visible, so place 0 and the places
    // beyond the board's size stay hidden.
    for (int i = 0; i <= 42; ++i) {
        const bool inGame = i >= 1 && i <= 2 * c.pairs;
        EXPECT_EQ(b.card[i]->isVisible(), inGame) << "place " << i;
    }
}

TEST_P(BoardLayout, RightAfterLoadEveryPlaceIsEmptyAndTheDealFollowsAStoredOrder)
{
    const LayoutCase& c = GetParam();
    // Thirty sound files, more than the 21 pairs of the largest board.
    BoardFixture f(c.pairs, 1, 30);
    game::SubMain& vars = f.game.subMain();
    // Stale scores and turn counts from an earlier game, which loading must set back to 0.
    vars.Score = {0, 3, 4, 5, 6};
    vars.CardTurnCount.fill(7);
    const int seedingsBefore = f.fake.random.seedings;
    f.board().show();
    game::GameFormLarge& b = f.board();
    const int cards = 2 * c.pairs;
    // Three seedings per pair and none for a redraw: a redraw seeded again from the same
    // second would draw the same number again and again.
    const int seedingsOfPairing = seedingsBefore + 3 * c.pairs;
    // For 10 pairs the count is seedingsBefore + 30.
    EXPECT_EQ(f.fake.random.seedings, seedingsOfPairing);

    for (int i = 1; i <= cards; ++i) {
        EXPECT_EQ(b.coverShown(i), 3);
        EXPECT_FALSE(b.card[i]->isEnabled());
        EXPECT_EQ(vars.CardTurnCount[i], 0);
    }
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(vars.Score[p], 0);
    for (auto* label : {b.Label1, b.Label2, b.Label3, b.Label4})
        EXPECT_TRUE(label->text().isEmpty());
    EXPECT_EQ(b.IntroTimerFunction, 1);
    EXPECT_TRUE(b.Timer1->isRunning());

    // Every drawn name stands on exactly two places.
    std::map<QString, int> count;
    for (int i = 1; i <= cards; ++i)
        ++count[b.CardSound[i]];
    EXPECT_EQ(static_cast<int>(count.size()), c.pairs);
    for (const auto& [name, n] : count) {
        EXPECT_TRUE(name.startsWith("BEL")) << name.toStdString();
        EXPECT_EQ(n, 2) << name.toStdString();
    }

    // The deal: one place turned face down per card, then a pause and one round of events.
    std::vector<int> turned;
    // Runs at each round of event processing during the deal and records each place when it first
    // shows cover 1. The list therefore holds the places in the order they were dealt.
    f.fake.clock.onProcessPendingEvents = [&] {
        for (int i = 1; i <= cards; ++i)
            if (b.coverShown(i) == 1 &&
                std::find(turned.begin(), turned.end(), i) == turned.end())
                turned.push_back(i);
    };
    f.fake.clock.advance(100);
    f.fake.clock.onProcessPendingEvents = nullptr;
    bool stored = false;
    // The recorded order must equal one of the stored orders for this card count; the test does
    // not fix which one.
    for (int o = 1; o <= game::kDealOrderCount; ++o)
        stored = stored || turned == game::dealOrder(cards, o);
    EXPECT_TRUE(stored);
    // One pause of pauseMs per card (60 ms for 20 cards, 45 ms for 30, 30 ms for 42) and one
    // _ding2.wav per card.
    EXPECT_EQ(f.fake.clock.pauses, std::vector<std::uint32_t>(cards, c.pauseMs));
    EXPECT_EQ(f.fake.sound.heard(), QStringList(QVector<QString>(cards, "_ding2.wav")));
    for (int i = 1; i <= cards; ++i) {
        EXPECT_EQ(b.coverShown(i), 1);
        EXPECT_FALSE(b.card[i]->isEnabled());
    }
    EXPECT_EQ(b.IntroTimerFunction, 2);
    EXPECT_EQ(f.fake.random.seedings, seedingsOfPairing); // the deal's draw seeds nothing

    // Play starts 100 ms after the last card; places take clicks once "_chng1.wav" ended.
    f.fake.clock.advance(100);
    EXPECT_EQ(b.Label1->text(), "Category:  Bells");
    EXPECT_EQ(b.Label2->text(), "Go, Ann");
    EXPECT_EQ(b.Label3->text(), "Matches:");
    EXPECT_EQ(b.Label4->text(), "0");
    EXPECT_EQ(f.fake.sound.heard().last(), "_chng1.wav");
    EXPECT_TRUE(f.enabledPlaces().empty());
    ASSERT_TRUE(f.waitIdle());
    std::vector<int> all(cards);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(f.enabledPlaces(), all);
}

// The three sizes: 20, 30 and 42 cards. client is in pixels and every other value is in twips; for
// example, the 20-card board has Label1 at left 120, 5655 wide.
const LayoutCase kLayouts[] = {
    {10, {389, 368}, {{1, 600, 720}, {6, 600, 1680}, {20, 4440, 3600}}, {120, 4560}, 4920, 5040, 60,
     {{{120, 5655}, {600, 1575}, {2160, 615}, {3840, 615}, {4560, 615}}}, 1560},
    {15, {464, 418}, {{1, 600, 600}, {7, 600, 1560}, {30, 5400, 4440}}, {600, 5400}, 5760, 5760, 45,
     {{{120, 7215}, {1560, 1095}, {3000, 495}, {4680, 735}, {5520, 615}}}, 2280},
    {21, {503, 470}, {{1, 480, 480}, {8, 480, 1440}, {42, 6240, 5280}}, {360, 6240}, 6600, 6600, 30,
     {{{120, 7335}, {1440, 1335}, {3000, 495}, {5760, 615}, {6480, 615}}}, 2760},
};
INSTANTIATE_TEST_SUITE_P(Sizes, BoardLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::to_string(info.param.pairs * 2) + "Cards"; });

// Sorting each stored order must give 1 to cards, so each place is dealt once and none is dealt
// twice.
TEST(DealOrders, EveryStoredOrderDealsEachPlaceOnce)
{
    for (const int cards : {20, 30, 42})
        for (int o = 1; o <= game::kDealOrderCount; ++o) {
            std::vector<int> order = game::dealOrder(cards, o);
            std::sort(order.begin(), order.end());
            std::vector<int> all(cards);
            std::iota(all.begin(), all.end(), 1);
            EXPECT_EQ(order, all) << cards << " cards, order " << o;
        }
}

TEST(BoardDeal, ClosingTheBoardBetweenTwoCardsStopsTheDeal)
{
    BoardFixture f;
    f.board().show();
    f.fake.messages.answers = {platform::MessageAnswer::Yes};
    // Exit is answered Yes at the fifth round of events within the deal. Exactly five dings are
    // heard, none follow even after 5 s more, and the sound is stopped.
    f.fake.clock.onProcessPendingEvents = [&] {
        if (f.fake.clock.processPendingEventsCalls == 5)
            f.board().mnuExitClick();
    };
    f.fake.clock.advance(100);
    f.fake.clock.onProcessPendingEvents = nullptr;
    EXPECT_FALSE(f.board().isLoaded());
    f.fake.clock.advance(5000);
    EXPECT_EQ(f.fake.sound.heard(), QStringList(QVector<QString>(5, "_ding2.wav")));
    EXPECT_FALSE(f.fake.sound.isPlaying());
}

TEST(BoardListing, ACategoryWithExactlyAsManyFilesAsPairsDealsEachFileTwice)
{
    // Ten files for ten pairs, so every file must be drawn and each one dealt exactly twice.
    BoardFixture f(10, 1, 10);
    f.board().show();
    std::map<QString, int> count;
    for (int i = 1; i <= 20; ++i)
        ++count[f.board().CardSound[i]];
    ASSERT_EQ(count.size(), 10u);
    for (const auto& [name, n] : count)
        EXPECT_EQ(n, 2);
}

struct ZeroPrefixCase {
    const char* prefix;
    // The prefix stored in the shared variables after the board opens, and the start that every
    // dealt name must have.
    const char* entryAfter;
    const char* dealtStart;
};

void PrintTo(const ZeroPrefixCase& c, std::ostream* os) { *os << c.prefix; }

class ZeroPrefix : public ::testing::TestWithParam<ZeroPrefixCase> {};

TEST_P(ZeroPrefix, ChosenCategoryLosesOneLeadingZeroInPlace)
{
    // Starts with no BEL files; AB and 0AB files exist side by side, so the dealt names show which
    // prefix was used.
    BoardFixture f(10, 1, 0);
    f.folder.addSounds("AB", 10);
    f.folder.addSounds("0AB", 10);
    f.game.subMain().CategoryPrefix[1] = GetParam().prefix;
    f.board().show();
    ASSERT_TRUE(f.board().isLoaded());
    EXPECT_EQ(f.game.subMain().CategoryPrefix[1], GetParam().entryAfter);
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(f.board().CardSound[i].startsWith(GetParam().dealtStart))
            << f.board().CardSound[i].toStdString();
}

// 00AB loses one zero, becomes 0AB and deals only 0AB files. 0 on its own becomes empty, and an
// empty prefix matches every name.
INSTANTIATE_TEST_SUITE_P(Prefixes, ZeroPrefix,
                         ::testing::Values(ZeroPrefixCase{"0AB", "AB", "AB"},
                                           ZeroPrefixCase{"00AB", "0AB", "0AB"},
                                           // "0" alone: every WAV file of the folder.
                                           ZeroPrefixCase{"0", "", ""}));

TEST(BoardListing, TheMixLeavesOutZeroCategoriesAndDealsFoldersThatMatch)
{
    // In the mix (SelectedCategory 0) the 0SEC files are left out and that stored prefix is not
    // stripped. The folder named BEL99.wav counts as a name, so nine BEL files plus the folder
    // give the ten names needed.
    BoardFixture f(10, 1, 9);
    f.folder.addSounds("0SEC", 20);
    ASSERT_TRUE(QDir(f.folder.path()).mkdir("BEL99.wav"));
    f.game.subMain().CategoryPrefix[2] = "0SEC";
    f.game.subMain().CategoryCount = 2;
    f.game.subMain().SelectedCategory = 0;
    f.board().show();
    ASSERT_TRUE(f.board().isLoaded());
    QSet<QString> dealt;
    for (int i = 1; i <= 20; ++i)
        dealt << f.board().CardSound[i];
    EXPECT_TRUE(dealt.contains("BEL99.wav"));
    EXPECT_EQ(dealt.size(), 10);
    EXPECT_EQ(f.game.subMain().CategoryPrefix[2], "0SEC");
}

// The listing holds at most 1000 names: a full list takes nothing from later categories.
TEST(BoardListing, TheMixDealsOnlyFromTheFirstThousandNamesListed)
{
    BoardFixture f(10, 1, 0);
    f.folder.addSounds("BEL", 1000, 10);
    f.folder.addSounds("ZED", 10, 10);
    game::SubMain& vars = f.game.subMain();
    vars.CategoryName[2] = "Zeds";
    vars.CategoryPrefix[2] = "ZED";
    vars.CategoryCount = 2;
    vars.SelectedCategory = 0;
    // The first pair's file is the last name of the list.
    f.fake.random.scripted = {0.99999};
    f.board().show();
    ASSERT_TRUE(f.board().isLoaded());
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(f.board().CardSound[i].startsWith("BEL"))
            << f.board().CardSound[i].toStdString();
}

struct TooFewCase {
    const char* name;
    int selected;
    const char* text;
    const char* title;
};

void PrintTo(const TooFewCase& c, std::ostream* os) { *os << c.name; }

class TooFewNames : public ::testing::TestWithParam<TooFewCase> {};

// Files removed after the setup screen's check, or a mix of overlapping prefixes, leave
// fewer different names than pairs: the board refuses instead of drawing for ever.
TEST_P(TooFewNames, BoardIsNotShownAndTheMessageSaysWhy)
{
    // Six BEL files for ten pairs. Category 2's prefix BE matches the same files, so even the mix
    // finds only six different names.
    BoardFixture f(10, 1, 6);
    game::SubMain& vars = f.game.subMain();
    vars.CategoryName[2] = "Bells again";
    vars.CategoryPrefix[2] = "BE";
    vars.CategoryCount = 2;
    vars.SelectedCategory = static_cast<std::int16_t>(GetParam().selected);
    f.board().show();
    EXPECT_FALSE(f.board().isLoaded());
    ASSERT_EQ(f.fake.messages.shown.size(), 1u);
    EXPECT_EQ(f.fake.messages.shown[0].text, GetParam().text);
    EXPECT_EQ(f.fake.messages.shown[0].title, GetParam().title);
    EXPECT_EQ(f.fake.messages.shown[0].icon, platform::MessageIcon::Critical);
    f.fake.clock.advance(2000);
    EXPECT_TRUE(f.fake.sound.heard().isEmpty());
}

// The single category and the mix report with different texts and titles; both use the Critical
// icon, and no sound plays afterwards.
INSTANTIATE_TEST_SUITE_P(
    Listings, TooFewNames,
    ::testing::Values(
        TooFewCase{"OneCategory", 1,
                   "Need at least 10 WAV files starting with 'BEL*' to use this category for this size game.",
                   "Belltrove! Error!"},
        TooFewCase{"OverlappingMix", 0,
                   "Need at least 10 WAV files in [all categories combined] to play this size game.",
                   "Belltrove Error!"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
