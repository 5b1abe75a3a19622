// CPU while the board's sound poll runs: a 1 ms window timer (the platform makes it 10 ms)
// whose tick asks the wave player to play "_silent.wav" without cutting off the sound that
// plays, for 10 s, while a long sound plays. Prints the process's CPU time over wall time.
//
//   bench_timer_cpu [seconds]
#include "controls/vodav.h"
#include "platform/sound_module/audio_output.h"
#include "platform/clock.h"
#include "platform/real_platform.h"
#include "tests/support/fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    QTemporaryDir dir;
    testsupport::writeWav(dir.filePath(QStringLiteral("long.wav")), std::uint32_t(seconds + 5) * 1000);
    testsupport::writeWav(dir.filePath(QStringLiteral("_silent.wav")), 100);

    platform::RealPlatform platform;
    controls::VOdav player(platform.services().sound);
    player.setWaveFile(dir.filePath(QStringLiteral("long.wav")));
    player.PlayWave();
    player.setForcePlay(false);
    player.setWaveFile(dir.filePath(QStringLiteral("_silent.wav")));

    auto poll = platform.services().clock.createTimer();
    int ticks = 0, accepted = 0;
    poll->setInterval(1);
    poll->setOnTick([&] {
        ++ticks;
        accepted += player.PlayWave() ? 1 : 0;
    });

    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    poll->start();
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = cpuSeconds() - cpuBefore;
    const double elapsed = double(wall.elapsed()) / 1000.0;
    std::printf("%d ticks in %.2f s (%.1f per second), %d accepted; CPU %.3f s = %.2f %% of one core (%s)\n",
                ticks, elapsed, ticks / elapsed, accepted, cpu, 100.0 * cpu / elapsed,
                platform.soundOutput() && platform.soundOutput()->deviceUsable() ? "sound device" : "no sound device");
    return 0;
}
