// Processor time during Begin Game's pause: the setup screen is opened on this machine's
// real services and Begin Game is clicked; the clock's blocking pause before the board opens
// is timed (wall and processor time of the whole process, and of the window thread alone).
// Each round clicks Begin Game three times, each time with another wait behind the pause:
// the platform's clock as it is, the spinning wait that it used before (a loop on the tick
// count), and a plain sleep of the same length, the yardsticks.
//
//   bench_begin_pause [rounds]
#include "game/game.h"
#include "game/intro_form.h"
#include "platform/clock.h"
#include "platform/real_platform.h"
#include "platform/widgets.h"
#include "tests/support/fixtures.h"

#include <QApplication>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

enum class Wait { Clock, Spin, Sleep };

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Sample {
    double wallMs = 0;
    double processCpuMs = 0;
    double threadCpuMs = 0;
};

// The real clock, its pause done the chosen way and measured.
class MeasuredClock : public platform::Clock {
public:
    explicit MeasuredClock(platform::Clock& real) : m_real(real) {}
    std::uint32_t tickCount() const override { return m_real.tickCount(); }
    std::unique_ptr<platform::Timer> createTimer() override { return m_real.createTimer(); }
    void processPendingEvents() override { m_real.processPendingEvents(); }
    void pause(std::uint32_t ms) override
    {
        const auto wall = std::chrono::steady_clock::now();
        const double process = cpuSeconds(RUSAGE_SELF);
        const double thread = cpuSeconds(RUSAGE_THREAD);
        switch (wait) {
        case Wait::Clock:
            m_real.pause(ms);
            break;
        case Wait::Spin: {
            const std::uint32_t start = m_real.tickCount();
            while (platform::ticksBetween(start, m_real.tickCount()) <= ms) {
            }
            break;
        }
        case Wait::Sleep:
            std::this_thread::sleep_for(std::chrono::milliseconds(ms + 1));
            break;
        }
        samples.push_back(
            {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count(),
             (cpuSeconds(RUSAGE_SELF) - process) * 1000, (cpuSeconds(RUSAGE_THREAD) - thread) * 1000});
    }

    Wait wait = Wait::Clock;
    std::vector<Sample> samples;

private:
    platform::Clock& m_real;
};

void report(const char* name, std::vector<Sample> samples)
{
    auto line = [&](const char* what, double Sample::*field) {
        std::sort(samples.begin(), samples.end(),
                  [&](const Sample& a, const Sample& b) { return a.*field < b.*field; });
        std::printf("  %-28s min %8.2f  median %8.2f  max %8.2f ms\n", what,
                    samples.front().*field, samples[samples.size() / 2].*field,
                    samples.back().*field);
    };
    std::printf("%s (%zu pauses)\n", name, samples.size());
    line("wall", &Sample::wallMs);
    line("processor, whole process", &Sample::processCpuMs);
    line("processor, window thread", &Sample::threadCpuMs);
    double wall = 0, process = 0;
    for (const Sample& s : samples) {
        wall += s.wallMs;
        process += s.processCpuMs;
    }
    std::printf("  processor over wall, all pauses: %.2f %% of one core\n", 100 * process / wall);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    testsupport::GameFolder folder;
    folder.addInterfaceSounds(300);
    folder.addSounds(QStringLiteral("BEL"), 21);
    folder.writeIni(QStringLiteral("[Categories]\r\n\"category=Bells.BEL\"\r\n"));

    platform::RealPlatform real;
    const platform::Services& r = real.services();
    MeasuredClock clock(r.clock);
    const platform::Services services{clock, r.sound, r.messages, r.launcher,
                                      r.screen, r.random, r.drives, r.processors, folder.path()};
    std::vector<Sample> byWait[3];
    for (int round = 0; round < rounds; ++round) {
        for (Wait wait : {Wait::Clock, Wait::Spin, Wait::Sleep}) {
            folder.writeCfg(QStringLiteral("\"catgy=0\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n"
                                           "\"timed=off\"\r\n\"gtime=1:00\"\r\n\"plyrs=1\"\r\n"));
            game::Game game(services);
            game::Main(game);
            app.processEvents();
            clock.wait = wait;
            clock.samples.clear();
            game.introForm().cmdBeginGame->click();
            // The first pause is Begin Game's; the board's deal may follow with its own.
            if (clock.samples.empty()) {
                std::printf("Begin Game did not pause\n");
                return 1;
            }
            byWait[int(wait)].push_back(clock.samples.front());
            game.registry().endProgram();
            app.processEvents();
        }
    }
    report("the platform's clock (Begin Game's pause)", byWait[int(Wait::Clock)]);
    report("yardstick: the spinning wait", byWait[int(Wait::Spin)]);
    report("yardstick: a plain sleep", byWait[int(Wait::Sleep)]);
    return 0;
}
