// A whole one-player game of 21 pairs played by a script in fake time: every pair is first
// missed once, then found. Times the engine's own work with the steady clock: each click
// (its handler) and each click's share of the handlers that follow it in fake time (the
// polls, the flash, the judging, up to the board taking clicks again).
// Usage: bench_board_game [games]
#include "bench_game.h"
#include "game/game.h"
#include "game/game_form_large.h"
#include "game/help_about.h"
#include "game/one_stat_form.h"
#include "platform/testing/fakes.h"
#include "tests/support/fixtures.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double ms(Steady::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int games = argc > 1 ? std::atoi(argv[1]) : 5;

    testsupport::GameFolder folder;
    folder.addInterfaceSounds(100);
    folder.addSounds(QStringLiteral("BEL"), 30, 200);
    platform::testing::FakePlatform fake(folder.path());
    game::Game game(fake.services);
    prepareOnePlayerGame(game, 21);

    game::GameFormLarge& board = game.gameFormLarge();
    auto idle = [&] {
        return !board.isLoaded() || (board.IntroTimerFunction == 2 && !board.Timer1->isRunning() &&
                                     !board.SoundTimer->isRunning());
    };
    std::vector<double> clickHandler, perClick, lastPair;
    int clicks = 0;
    for (int g = 0; g < games; ++g) {
        board.show();
        fake.clock.advanceUntil(idle);
        while (board.isLoaded()) {
            int a = 0, b = 0, miss = 0;
            for (int i = 1; i <= 42 && !a; ++i)
                for (int j = i + 1; j <= 42; ++j)
                    if (!board.CardSound[i].isEmpty() && board.CardSound[i] == board.CardSound[j]) {
                        a = i;
                        b = j;
                        break;
                    }
            for (int j = 1; j <= 42; ++j)
                if (j != a && !board.CardSound[j].isEmpty() && board.CardSound[j] != board.CardSound[a])
                    miss = j;
            for (const auto& [first, second] : {std::pair{a, miss}, std::pair{a, b}}) {
                if (second == 0)
                    continue;
                Steady::duration engine{};
                for (const int place : {first, second}) {
                    const auto t0 = Steady::now();
                    QTest::mouseClick(board.card[place], Qt::LeftButton, {}, QPoint(5, 5));
                    const auto d = Steady::now() - t0;
                    clickHandler.push_back(ms(d));
                    engine += d;
                    ++clicks;
                }
                // Fake time to the next idle: the sound's length passes, the handlers run.
                const auto t1 = Steady::now();
                fake.clock.advanceUntil(idle);
                engine += Steady::now() - t1;
                // The last pair also opens the result screen: counted apart.
                auto& into = board.isLoaded() ? perClick : lastPair;
                into.push_back(ms(engine) / 2);
                into.push_back(ms(engine) / 2);
            }
        }
        game.oneStatForm().close();
    }
    std::sort(clickHandler.begin(), clickHandler.end());
    std::sort(perClick.begin(), perClick.end());
    auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
    auto p99 = [](const std::vector<double>& v) { return v[v.size() * 99 / 100]; };
    std::printf("%d games, %d clicks\n", games, clicks);
    std::printf("click handler: median %.4f ms, 99th percentile %.4f ms, max %.4f ms\n",
                median(clickHandler), p99(clickHandler), clickHandler.back());
    std::printf("engine work per click (handler + following polls and steps, fake time stepped 1 ms): "
                "median %.4f ms, 99th percentile %.4f ms, max %.4f ms\n",
                median(perClick), p99(perClick), perClick.back());
    std::sort(lastPair.begin(), lastPair.end());
    std::printf("the last pair's clicks, with the result screen's opening: median %.4f ms, max %.4f ms\n",
                median(lastPair), lastPair.back());
    return 0;
}
