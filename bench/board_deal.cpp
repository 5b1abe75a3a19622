// The deal's pauses on the real clock: a 20-card board is opened on this machine's real
// services and dealt; every pause between two cards is timed with the steady clock, and
// so is the whole step from one card to the next (pause, one round of events, the ding).
// Usage: bench_board_deal [deals]
#include "bench_game.h"
#include "game/game.h"
#include "game/game_form_large.h"
#include "game/help_about.h"
#include "platform/clock.h"
#include "platform/real_platform.h"
#include "tests/support/fixtures.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

// The real clock, with every blocking pause timed.
class TimedClock : public platform::Clock {
public:
    explicit TimedClock(platform::Clock& real) : m_real(real) {}
    std::uint32_t tickCount() const override { return m_real.tickCount(); }
    std::unique_ptr<platform::Timer> createTimer() override { return m_real.createTimer(); }
    void pause(std::uint32_t ms) override
    {
        const auto t0 = Steady::now();
        m_real.pause(ms);
        pauses.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
        if (m_lastCard.time_since_epoch().count() != 0)
            steps.push_back(std::chrono::duration<double, std::milli>(t0 - m_lastCard).count());
        m_lastCard = t0;
    }
    void newDeal() { m_lastCard = {}; }
    void processPendingEvents() override { m_real.processPendingEvents(); }

    std::vector<double> pauses;
    std::vector<double> steps;

private:
    platform::Clock& m_real;
    Steady::time_point m_lastCard{};
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int deals = argc > 1 ? std::atoi(argv[1]) : 5;

    testsupport::GameFolder folder;
    folder.addInterfaceSounds(100);
    folder.addSounds(QStringLiteral("BEL"), 10, 200);

    platform::RealPlatform real;
    const platform::Services& r = real.services();
    TimedClock clock(r.clock);
    const platform::Services services{clock, r.sound, r.messages, r.launcher,
                                      r.screen, r.random, r.drives, r.processors, folder.path()};
    game::Game game(services);
    prepareOnePlayerGame(game, 10);

    for (int d = 0; d < deals; ++d) {
        clock.newDeal();
        game.gameFormLarge().show();
        if (!game.gameFormLarge().isLoaded()) {
            std::printf("the board did not open (ended %d, open %d)\n", game.registry().programEnded(), game.registry().openCount());
            return 1;
        }
        QEventLoop loop; // QApplication::quit() would close every window
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (game.gameFormLarge().IntroTimerFunction == 2)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        game.gameFormLarge().close();
    }
    const auto [pmin, pmax] = std::minmax_element(clock.pauses.begin(), clock.pauses.end());
    const auto [smin, smax] = std::minmax_element(clock.steps.begin(), clock.steps.end());
    const long within = std::count_if(clock.pauses.begin(), clock.pauses.end(),
                                      [](double p) { return p >= 60.0 && p <= 65.0; });
    std::printf("pauses: %zu, min %.3f ms, max %.3f ms, within 60..65 ms: %ld\n",
                clock.pauses.size(), *pmin, *pmax, within);
    std::printf("card to card: min %.3f ms, max %.3f ms\n", *smin, *smax);
    return 0;
}
