// Click to sound: the time from VOdav::PlayWave on a 1 s, 44.1 kHz, 16-bit stereo WAV file
// to the moment the first samples are handed to the audio device, over many runs; and how
// long the channel reports the sound as playing (it should be the file's length plus the
// device's latency). Run with a sound server; without one it says so and measures the
// silent path.
#include "controls/vodav.h"
#include "platform/audio_output.h"
#include "platform/real_platform.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool writeOneSecond(const QString& path)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples;
    for (int i = 0; i < 44100; ++i) {
        const short v = short(8000 * std::sin(2 * 3.14159265 * 440.0 * i / 44100.0));
        samples.push_back(v);
        samples.push_back(v);
    }
    sf_writef_short(file, samples.data(), 44100);
    sf_close(file);
    return true;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("one_second.wav"));
    if (!writeOneSecond(file))
        return 1;

    platform::RealPlatform platform;
    std::atomic<long long> firstSamples{0};
    platform.soundOutput().onFirstSamples = [&] {
        firstSamples.store(Clock::now().time_since_epoch().count());
    };
    controls::VOdav player(platform.services().sound);
    player.setWaveFile(file);
    QTest::qWait(300); // the output thread finds its device

    std::vector<double> delays;
    for (int run = 0; run < runs; ++run) {
        firstSamples.store(0);
        const auto start = Clock::now();
        player.PlayWave();
        while (firstSamples.load() == 0 && Clock::now() - start < std::chrono::seconds(2))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (firstSamples.load() == 0)
            break;
        const auto first = Clock::time_point(Clock::duration(firstSamples.load()));
        delays.push_back(std::chrono::duration<double, std::milli>(first - start).count());
        QTest::qWait(40);
        player.StopWave();
        QTest::qWait(40);
    }
    if (delays.empty()) {
        std::printf("no sound device: no samples were handed to an output\n");
    } else {
        std::printf("click to first samples over %zu runs: median %.2f ms, 90th percentile %.2f ms, max %.2f ms\n",
                    delays.size(), percentile(delays, 0.5), percentile(delays, 0.9),
                    *std::max_element(delays.begin(), delays.end()));
    }

    // How long the whole sound counts as playing.
    const auto start = Clock::now();
    player.PlayWave();
    while (platform.services().sound.isPlaying() && Clock::now() - start < std::chrono::seconds(5))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::printf("1000 ms sound reported playing for %.1f ms (%s)\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                platform.soundOutput().deviceUsable() ? "on the device" : "silently, no device");
    return 0;
}
