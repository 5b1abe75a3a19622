#pragma once

#include "game/game.h"
#include "game/game_form_large.h"
#include "game/help_about.h"
#include "game/one_stat_form.h"
#include "game/stats_form.h"
#include "game/timed_game_form.h"
#include "platform/testing/fakes.h"
#include "tests/support/fixtures.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace boardtest {

// A game folder with the interface sounds and one category "Bells" (prefix BEL) of
// `sounds` files, and a game whose board is opened directly, as Begin Game leaves the
// shared variables.
struct BoardFixture {
    explicit BoardFixture(int pairCount = 10, int players = 1, int sounds = 25)
    {
        folder.addInterfaceSounds(100);
        cardSounds = folder.addSounds(QStringLiteral("BEL"), sounds, 200);
        game::SubMain& vars = game.subMain();
        vars.CategoryName[0] = QStringLiteral(" Random (all categories)");
        vars.CategoryName[1] = QStringLiteral("Bells");
        vars.CategoryPrefix[1] = QStringLiteral("BEL");
        vars.CategoryCount = 1;
        vars.SelectedCategory = 1;
        vars.PlayerName = {QString(), QStringLiteral("Ann"), QStringLiteral("Bob"),
                           QStringLiteral("Cy"), QStringLiteral("Di")};
        setSize(pairCount);
        vars.PlayerCount = static_cast<std::int16_t>(players);
    }

    // Every card's sound lasts `milliseconds` on the fake sound channel.
    void setCardSoundLength(std::uint32_t milliseconds)
    {
        for (const QString& name : cardSounds)
            fake.sound.setDuration(name, milliseconds);
    }

    void setSize(int pairCount)
    {
        game.subMain().PairCount = static_cast<std::int16_t>(pairCount);
        game.subMain().CardCount = static_cast<std::int16_t>(2 * pairCount);
    }

    game::GameFormLarge& board() { return game.gameFormLarge(); }
    int cardCount() { return game.subMain().CardCount; }

    // Opens the board and runs the deal and the first turn pass until the cards take clicks.
    void openAndStart()
    {
        board().show();
        ASSERT_TRUE(board().isLoaded());
        ASSERT_TRUE(fake.clock.advanceUntil([&] { return idle(); }, 20000));
    }

    // Nothing is awaited and the board takes clicks.
    bool idle()
    {
        return board().isLoaded() && board().IntroTimerFunction == 2 &&
               !board().Timer1->isRunning() && !board().SoundTimer->isRunning();
    }

    bool waitIdle(std::uint32_t limitMs = 20000)
    {
        return fake.clock.advanceUntil([&] { return !board().isLoaded() || idle(); }, limitMs);
    }

    // A user's click on a place.
    void click(int place)
    {
        QWidget* widget = board().card[static_cast<size_t>(place)];
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Two places that hold the same sound, and two that do not.
    std::pair<int, int> findPair()
    {
        for (int i = 1; i <= cardCount(); ++i)
            for (int j = i + 1; j <= cardCount(); ++j)
                if (!board().CardSound[i].isEmpty() &&
                    board().CardSound[i] == board().CardSound[j])
                    return {i, j};
        return {0, 0};
    }
    std::pair<int, int> findMismatch()
    {
        for (int i = 1; i <= cardCount(); ++i)
            for (int j = i + 1; j <= cardCount(); ++j)
                if (!board().CardSound[i].isEmpty() && !board().CardSound[j].isEmpty() &&
                    board().CardSound[i] != board().CardSound[j])
                    return {i, j};
        return {0, 0};
    }

    // Plays one pair and waits until the board takes clicks again (or has closed).
    void playPair(std::pair<int, int> places)
    {
        click(places.first);
        click(places.second);
        waitIdle();
    }

    // Plays `count` failed pairs, one after the other.
    void playFailedPairs(int count)
    {
        for (int judged = 1; judged <= count; ++judged)
            playPair(findMismatch());
    }

    // Plays nine failed pairs and turns a tenth, then waits until the reshuffle it starts is
    // lifting the cards off (the intermittent shuffle must be on); false if it never starts.
    bool startReshuffleWithAFailedPair()
    {
        playFailedPairs(9);
        const auto tenth = findMismatch();
        click(tenth.first);
        click(tenth.second);
        return fake.clock.advanceUntil([&] { return board().SoundFunction == 4; });
    }

    std::vector<int> enabledPlaces()
    {
        std::vector<int> places;
        for (int i = 0; i <= 42; ++i)
            if (board().card[i]->isEnabled() && board().card[i]->isVisible())
                places.push_back(i);
        return places;
    }

    QStringList heardSince(size_t requestIndex)
    {
        QStringList names;
        for (size_t i = requestIndex; i < fake.sound.requests.size(); ++i) {
            const auto& r = fake.sound.requests[i];
            if (r.result != 0 && !r.file.isEmpty() && !r.file.endsWith("_silent.wav"))
                names << QFileInfo(r.file).fileName();
        }
        return names;
    }

    testsupport::GameFolder folder;
    QStringList cardSounds;
    platform::testing::FakePlatform fake{folder.path()};
    game::Game game{fake.services};
};

} // namespace boardtest
