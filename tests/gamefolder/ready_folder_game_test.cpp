/*
 * Drives the game on the fake platform from a private copy of the assembled game folder, as a new
 * player would. The tests check that the setup screen loads with no message box and lists the
 * shipped categories after the mix, and that each category entry deals a large board of 21 pairs
 * drawn from files in the folder. They also play a whole game pair by pair to the result screen
 * and check that Play Again restores the last choices, then check that a second run on the same
 * folder reads every setting back. Each test builds a ReadyGame, calls game::Main, works the intro
 * screen's controls and advances the fake clock so that timed steps run.
 */
#include "ready_folder.h"

#include "game/game.h"
#include "game/game_form_large.h"
#include "game/intro_form.h"
#include "game/one_stat_form.h"
#include "game/sound_files.h"
#include "game/sub_main.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"

#include <QFileInfo>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The game run on the fake platform from a private copy of the ready folder, as a new
// player would start it.
struct ReadyGame {
    // Declared first so the folder copy exists before the fake platform is built on its path;
    // members are destroyed in reverse, so the game goes before the platform whose services it
    // holds.
    gamefolder::ReadyFolderCopy folder;
    platform::testing::FakePlatform fake{folder.path()};
    std::unique_ptr<game::Game> game = std::make_unique<game::Game>(fake.services);

    ReadyGame() { fake.screen.width = 1024 * 15; }
    // The windows go before the game.
    ~ReadyGame() { game->registry().endProgram(); }

    game::IntroForm& intro() { return game->introForm(); }
    game::GameFormLarge& board() { return game->gameFormLarge(); }

    // Texts of the message boxes the fake platform has shown so far, in order; tests join them
    // with '|' and expect an empty string.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& box : fake.messages.shown)
            texts << box.text;
        return texts;
    }

    // Begin Game with the screen as it stands, then the deal.
    void beginGame()
    {
        intro().cmdBeginGameClick();
        // Five seconds on the fake clock let the timed deal run before a test looks at the board.
        fake.clock.advance(5000);
    }

    // Turns the two cards of every pair still on the board, listening to each to its end.
    void playEveryPair()
    {
        // At most 30 rounds, each taking one pair, and the loop also ends once the board unloads.
        // Cards are numbered from 1, and a card whose sound is empty is not grouped, so grouping
        // the rest by sound gives the pairs still to take.
        for (int guard = 0; guard < 30 && board().isLoaded(); ++guard) {
            std::map<QString, std::vector<int>> places;
            for (int p = 1; p <= game->subMain().CardCount; ++p)
                if (!board().CardSound[std::size_t(p)].isEmpty())
                    places[board().CardSound[std::size_t(p)]].push_back(p);
            if (places.empty())
                break;
            // The map is ordered, so the pair with the alphabetically first sound is taken; a
            // group of other than two cards stops the test with that sound's name.
            const auto& pair = places.begin()->second;
            ASSERT_EQ(pair.size(), 2u) << places.begin()->first.toStdString();
            board().cardClick(pair[0]);
            // 1600 ms after the first card and 4000 ms after the second let each sound play out
            // before the next click.
            fake.clock.advance(1600);
            board().cardClick(pair[1]);
            fake.clock.advance(4000);
        }
    }
};

// Converts to std::string so gtest prints the text itself when a comparison fails.
std::string text(const QString& s)
{
    return s.toStdString();
}

// Item texts of a choice list, in list order.
QStringList listEntries(const platform::ChoiceList& list)
{
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries << list.itemText(i);
    return entries;
}

TEST(ReadyGameFolder, SetupScreenLoadsItWithoutAMessageAndListsEveryDemoCategory)
{
    ReadyGame run;
    ASSERT_TRUE(run.folder.ok());
    game::Main(*run.game);
    EXPECT_EQ(text(run.messages().join(QLatin1Char('|'))), "");
    ASSERT_TRUE(run.intro().isLoaded());
    // The list must open with the mix entry, then the names from chimlet.ini in file order;
    // joining both with '|' shows the whole list on a mismatch.
    QStringList expected{QStringLiteral(" Random (all categories)")};
    for (const auto& category : gamefolder::shippedCategories(run.folder.file(QStringLiteral("chimlet.ini"))))
        expected << category.name;
    EXPECT_EQ(text(listEntries(*run.intro().Choose_Category).join(QLatin1Char('|'))), text(expected.join(QLatin1Char('|'))));
    EXPECT_EQ(run.intro().Choose_Category->currentIndex(), 0);
    EXPECT_EQ(run.intro().Choose_Game_Type->currentIndex(), 0);
}

// Every entry of the category list, the mix included, deals the 42-card board with 21
// different sounds of that category, each on two cards.
TEST(ReadyGameFolder, EveryCategoryEntryDealsTheLargeBoard)
{
    // Counted from the build's own game folder rather than a copy, because each entry below gets a
    // fresh ReadyGame; the 1 is the mix entry.
    const int entries = 1 + int(gamefolder::shippedCategories(QStringLiteral(BELLTROVE_GAME_DIR "/chimlet.ini")).size());
    for (int entry = 0; entry < entries; ++entry) {
        SCOPED_TRACE(entry);
        ReadyGame run;
        ASSERT_TRUE(run.folder.ok());
        game::Main(*run.game);
        // The 42-card checks below rely on game type 2.
        run.intro().Choose_Game_Type->choose(2);
        run.intro().Choose_Category->choose(entry);
        // Read before the deal; an empty prefix skips the prefix check, so only entries with a
        // prefix are held to it.
        const QString prefix = run.game->subMain().CategoryPrefix[std::size_t(entry)];
        run.beginGame();
        EXPECT_EQ(text(run.messages().join(QLatin1Char('|'))), "");
        ASSERT_TRUE(run.board().isLoaded());
        std::map<QString, int> cardsPerSound;
        // Cards 1 to 42 counted by sound: 21 keys with two cards each means each sound lies on
        // exactly one pair.
        for (int p = 1; p <= 42; ++p)
            ++cardsPerSound[run.board().CardSound[std::size_t(p)]];
        EXPECT_EQ(cardsPerSound.size(), 21u);
        for (const auto& [sound, cards] : cardsPerSound) {
            EXPECT_EQ(cards, 2) << sound.toStdString();
            // Each dealt name must be a file in the folder copy, so the deal uses only shipped
            // sounds.
            EXPECT_TRUE(QFileInfo(run.folder.file(sound)).isFile()) << sound.toStdString();
            if (!prefix.isEmpty()) {
                EXPECT_TRUE(sound.startsWith(game::searchPrefixOf(prefix), Qt::CaseInsensitive))
                    << sound.toStdString();
            }
        }
    }
}

TEST(ReadyGameFolder, AWholeGameEndsOnAResultScreenAndPlayAgainKeepsTheLastSettings)
{
    ReadyGame run;
    ASSERT_TRUE(run.folder.ok());
    game::Main(*run.game);
    run.intro().Choose_Category->choose(2);
    run.intro().Choose_Game_Type->choose(1);
    run.intro().Player[1]->setText(QStringLiteral("Robin"));
    run.beginGame();
    ASSERT_TRUE(run.board().isLoaded());
    // Sounds of cards 1 to 30, copied before play so they can be checked against what was heard
    // once the board is gone.
    std::vector<QString> dealt(run.board().CardSound.begin() + 1, run.board().CardSound.begin() + 31);

    run.playEveryPair();

    EXPECT_FALSE(run.board().isLoaded());
    ASSERT_TRUE(run.game->oneStatForm().isLoaded());
    EXPECT_EQ(text(run.game->oneStatForm().labPlayerOne->text()), "Robin");
    // Every dealt sound and _win1.wav must be among the sounds the fake platform played during the
    // game.
    const QStringList heard = run.fake.sound.heard();
    for (const QString& sound : dealt)
        EXPECT_TRUE(heard.contains(sound)) << sound.toStdString() << " was never heard";
    EXPECT_TRUE(heard.contains(QStringLiteral("_win1.wav")));

    // Play Again must bring back category 2, game type 1 and the name Robin with no message.
    run.game->oneStatForm().cmdRestart->click();
    ASSERT_TRUE(run.intro().isLoaded());
    EXPECT_EQ(text(run.messages().join(QLatin1Char('|'))), "");
    EXPECT_EQ(run.intro().Choose_Category->currentIndex(), 2);
    EXPECT_EQ(run.intro().Choose_Game_Type->currentIndex(), 1);
    EXPECT_EQ(text(run.intro().Player[1]->text()), "Robin");
}

// The shipped preferences file holds every key, so every setting comes back when the game
// is started again.
TEST(ReadyGameFolder, EverySettingComesBackWhenTheGameIsStartedAgain)
{
    struct Round {
        const char* what;
        bool timed;
    };
    // Two rounds: one turns on the timed mode and raises its limit twice, the other raises the
    // counter twice; both also pick category 3, game type 1, the shuffle and four names.
    for (const Round round : {Round{"a timed game with a longer limit", true},
                              Round{"three named players with the shuffle", false}}) {
        SCOPED_TRACE(round.what);
        ReadyGame first;
        ASSERT_TRUE(first.folder.ok());
        game::Main(*first.game);
        auto& screen = first.intro();
        screen.Choose_Category->choose(3);
        screen.Choose_Game_Type->choose(1);
        screen.cmdAutoShuffleClick();
        if (round.timed) {
            screen.cmdTimedGameClick();
            screen.cmdTimePlusClick();
            screen.cmdTimePlusClick();
        } else {
            screen.cmdPlusClick();
            screen.cmdPlusClick();
        }
        // Names "Name 11" to "Name 44" for players 1 to 4.
        for (int n = 1; n <= 4; ++n)
            screen.Player[std::size_t(n)]->setText(QStringLiteral("Name %1").arg(n * 11));
        // Read before the game begins, as the values the second run must show.
        const QString count = screen.labCounter->text();
        const QString limit = screen.labTimeGame->text();
        first.beginGame();
        ASSERT_TRUE(first.board().isLoaded());
        // Ends the first run's windows before a second platform and game open the same folder.
        first.game->registry().endProgram();

        // A new run of the program on the same folder.
        platform::testing::FakePlatform fake{first.folder.path()};
        fake.screen.width = 1024 * 15;
        game::Game again(fake.services);
        game::Main(again);
        auto& back = again.introForm();
        ASSERT_TRUE(back.isLoaded());
        EXPECT_EQ(back.Choose_Category->currentIndex(), 3);
        EXPECT_EQ(back.Choose_Game_Type->currentIndex(), 1);
        EXPECT_EQ(text(back.labAutoShuffle->text()), "on");
        EXPECT_EQ(text(back.labCounter->text()), text(count));
        EXPECT_EQ(text(back.labTimeGame->text()), text(limit));
        // The time-plus button must be enabled only in the timed round, and TimedGame must read
        // kTrue there and 0 otherwise.
        EXPECT_EQ(back.cmdTimePlus->isEnabled(), round.timed);
        EXPECT_EQ(again.subMain().TimedGame, round.timed ? game::kTrue : 0);
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(text(back.Player[std::size_t(n)]->text()), text(QStringLiteral("Name %1").arg(n * 11)));
        again.registry().endProgram();
    }
}

} // namespace
