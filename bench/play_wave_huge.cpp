// The window thread's time per VOdav::PlayWave for a 1 s WAV file and for a 100 MB GSM 6.10
// WAV file (both made here with libsndfile), side by side, and the process's peak memory
// while the large file plays. Run with a sound server to include feeding the device; without
// one the sound plays silently on the clock.
// Usage: bench_play_wave_huge [runs]
#include "controls/vodav.h"
#include "platform/sound_module/audio_output.h"
#include "platform/real_platform.h"
#include "tests/support/sound_server.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

// 100 MB of GSM 6.10: 60 s encoded by libsndfile, its blocks repeated to the size (encoding
// 100 MB would take many minutes) and the header set to the whole length.
bool writeLargeGsm(const QString& path, qint64 bytes)
{
    if (!testsupport::writeToneWav(path, SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 8000 * 60))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray whole = file.readAll();
    const int data = whole.indexOf("data");
    if (data < 0)
        return false;
    const QByteArray blocks = whole.mid(data + 8, (whole.size() - data - 8) / 65 * 65);
    QByteArray head = whole.left(data + 8);
    const qint64 size = bytes / blocks.size() * blocks.size();
    const auto put32 = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    put32(4, quint32(head.size() - 8 + size));
    put32(data + 4, quint32(size));
    const int fact = head.indexOf("fact");
    if (fact > 0)
        put32(fact + 8, quint32(size / 65 * 320));
    file.resize(0);
    file.seek(0);
    file.write(head);
    for (qint64 written = 0; written < size; written += blocks.size())
        file.write(blocks);
    return true;
}

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s min %.3f ms, median %.3f ms, max %.3f ms (%zu calls)\n", what, ms.front(),
                ms[ms.size() / 2], ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("one_second.wav"));
    const QString large = dir.filePath(QStringLiteral("large_gsm.wav"));
    if (!testsupport::writeToneWav(small, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100) ||
        !writeLargeGsm(large, 100ll * 1000 * 1000))
        return 1;
    std::printf("files: %lld bytes (1 s PCM), %lld bytes (GSM 6.10)\n",
                static_cast<long long>(QFile(small).size()), static_cast<long long>(QFile(large).size()));

    platform::RealPlatform platform;
    controls::VOdav player(platform.services().sound);
    platform::DeviceOutput* output = platform.soundOutput(); // loaded and made ready now
    QTest::qWait(500);
    const long before = peakResidentKb();

    std::vector<double> smallMs, largeMs;
    for (int run = 0; run < runs; ++run) {
        for (const QString& file : {small, large}) {
            player.setWaveFile(file);
            const auto start = Steady::now();
            player.PlayWave();
            const double ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
            (file == small ? smallMs : largeMs).push_back(ms);
            QTest::qWait(file == small ? 50 : 300); // the large one plays a while
            player.StopWave();
            QTest::qWait(20);
        }
    }
    report("PlayWave, 1 s PCM WAV:", smallMs);
    report("PlayWave, 100 MB GSM 6.10 WAV:", largeMs);
    player.setWaveFile(large);
    player.PlayWave();
    QTest::qWait(3000);
    std::printf("peak resident memory: %.1f MB before the runs, %.1f MB after them and 3 s more of the "
                "large file (%s)\n",
                before / 1024.0, peakResidentKb() / 1024.0,
                output && output->deviceUsable() ? "on the device" : "silently, no device");
    player.StopWave();
    return 0;
}
