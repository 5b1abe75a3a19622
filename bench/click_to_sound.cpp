// Click to sound, on a PulseAudio server of the benchmark's own with a null sink (its
// default format, 44.1 kHz stereo), two ways:
// 1. call level: the time from VOdav::PlayWave on a 1 s, 44.1 kHz, 16-bit stereo WAV file to
//    the moment the output's thread hands its first samples to the sound server; and how long
//    the channel counts the sound as playing;
// 2. end to end: a click on a card of the real board (the demo soundsets of the ready game
//    folder, 22.05 kHz mono) to the first sample of its sound that reaches the sink's monitor,
//    against `paplay` of the same file measured the same way.
// Usage: bench_click_to_sound [runs] [end-to-end rounds]
#include "bench_game.h"
#include "controls/vodav.h"
#include "game/game.h"
#include "game/game_form_large.h"
#include "platform/sound_module/audio_output.h"
#include "platform/clock.h"
#include "platform/real_platform.h"
#include "platform/sound.h"
#include "tests/support/sound_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kSinkRate = 44100;
constexpr int kSinkChannels = 2;

double ms(Steady::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void report(const char* what, std::vector<double> v)
{
    if (v.empty()) {
        std::printf("%s: no measurement\n", what);
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("%s: min %.1f ms, median %.1f ms, max %.1f ms (%zu runs)\n", what, v.front(),
                v[v.size() / 2], v.back(), v.size());
}

// The sink's monitor, recorded by parec, each piece stamped with its arrival.
class Monitor {
public:
    explicit Monitor(const QString& server)
    {
        m_parec.setProgram(QStringLiteral("parec"));
        m_parec.setArguments({QStringLiteral("--server=") + server, QStringLiteral("--device=belltrove.monitor"),
                              QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                              QStringLiteral("--rate=%1").arg(kSinkRate),
                              QStringLiteral("--channels=%1").arg(kSinkChannels),
                              QStringLiteral("--latency-msec=5")});
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] {
            const QByteArray raw = m_parec.readAllStandardOutput();
            const auto now = Steady::now();
            const size_t at = m_samples.size();
            m_samples.resize(at + size_t(raw.size()) / 2);
            std::memcpy(m_samples.data() + at, raw.constData(), size_t(raw.size()) / 2 * 2);
            m_arrivals.push_back({now, m_samples.size()});
        });
        m_parec.start();
        m_parec.waitForStarted();
    }
    ~Monitor()
    {
        m_parec.kill();
        m_parec.waitForFinished();
    }
    size_t position() const { return m_samples.size(); }
    // The moment the first sample louder than `level` after `from` reached the monitor
    // (the arrival of its piece, less the samples that came after it in that piece).
    bool firstLoud(size_t from, int level, Steady::time_point* when) const
    {
        for (size_t i = from; i < m_samples.size(); ++i) {
            if (std::abs(int(m_samples[i])) <= level)
                continue;
            for (const auto& [time, end] : m_arrivals)
                if (end > i) {
                    const double after = double(end - i) / kSinkChannels / kSinkRate;
                    *when = time - std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(after));
                    return true;
                }
        }
        return false;
    }

private:
    QProcess m_parec;
    std::vector<std::int16_t> m_samples;
    std::vector<std::pair<Steady::time_point, size_t>> m_arrivals;
};

// Waits (events running) until `done` or `ms` have passed.
template <typename Done>
void waitFor(Done done, int milliseconds)
{
    const auto until = Steady::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && Steady::now() < until)
        QTest::qWait(1);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    testsupport::NullSinkServer server(kSinkRate, kSinkChannels);
    if (!server.whyNot().isEmpty()) {
        std::printf("no sound server: %s\n", qPrintable(server.whyNot()));
        return 1;
    }
    server.useInThisProcess();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("one_second.wav"));
    if (!testsupport::writeToneWav(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100))
        return 1;

    platform::RealPlatform platform;
    std::atomic<long long> firstSamples{0};
    // The module's code is linked into this program: its output is a PulseOutput.
    auto* output = static_cast<platform::PulseOutput*>(platform.soundOutput());
    if (!output)
        return 1;
    output->setOnFirstSamples([&] { firstSamples.store(Steady::now().time_since_epoch().count()); });
    QTest::qWait(2500); // the output connects; the idle null sink ends its 2 s block

    // 1. Call level.
    controls::VOdav player(platform.services().sound);
    player.setWaveFile(file);
    std::vector<double> calls, delays;
    for (int run = 0; run < runs; ++run) {
        firstSamples.store(0);
        const auto start = Steady::now();
        player.PlayWave();
        calls.push_back(ms(Steady::now() - start));
        waitFor([&] { return firstSamples.load() != 0; }, 2000);
        if (firstSamples.load() == 0)
            break;
        delays.push_back(ms(Steady::time_point(Steady::duration(firstSamples.load())) - start));
        QTest::qWait(40);
        player.StopWave();
        QTest::qWait(40);
    }
    report("PlayWave call (window thread)", calls);
    report("PlayWave to first samples handed to the sink", delays);
    std::vector<double> lengths;
    for (int run = 0; run < 5; ++run) {
        const auto start = Steady::now();
        player.PlayWave();
        waitFor([&] { return !platform.services().sound.isPlaying(); }, 5000);
        lengths.push_back(ms(Steady::now() - start));
        QTest::qWait(100);
    }
    report("1000 ms sound counted as playing", lengths);

    // 2. End to end: a click on a card of the real board, and paplay.
    if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty()) {
        std::printf("end to end: parec or paplay is not installed\n");
        return 0;
    }
    Monitor monitor(server.address());
    const platform::Services& real = platform.services();
    const platform::Services services{real.clock, real.sound, real.messages, real.launcher,
                                      real.screen, real.random, real.drives, real.processors,
                                      QStringLiteral(BELLTROVE_GAME_DIR)};
    game::Game game(services);
    prepareOnePlayerGame(game, 10);
    game.subMain().CategoryName[1] = QStringLiteral("Instruments");
    game.subMain().CategoryPrefix[1] = QStringLiteral("INSTR");
    game::GameFormLarge& board = game.gameFormLarge();
    board.show();
    const auto idle = [&] {
        return !board.isLoaded() || (board.IntroTimerFunction == 2 && !board.Timer1->isRunning() &&
                                     !board.SoundTimer->isRunning() && !real.sound.isPlaying());
    };
    constexpr int kLevel = 100; // of 32767: the first sample clearly above silence
    std::vector<double> clicks, paplays;
    QStringList played;
    for (int round = 0; round < rounds && board.isLoaded(); ++round) {
        waitFor(idle, 5000);
        QTest::qWait(200);
        std::vector<int> onBoard;
        for (int i = 1; i <= 20; ++i)
            if (!board.CardSound[i].isEmpty() && board.card[i]->isVisible() && board.card[i]->isEnabled())
                onBoard.push_back(i);
        if (onBoard.empty())
            break;
        const int place = onBoard[size_t(round) % onBoard.size()];
        const QString sound = QDir(QStringLiteral(BELLTROVE_GAME_DIR)).filePath(board.CardSound[place]);
        const size_t from = monitor.position();
        const auto click = Steady::now();
        QTest::mouseClick(board.card[place], Qt::LeftButton, {}, QPoint(5, 5));
        waitFor([&] { return !real.sound.isPlaying(); }, 3000);
        QTest::qWait(100);
        Steady::time_point heard;
        if (monitor.firstLoud(from, kLevel, &heard))
            clicks.push_back(ms(heard - click));
        played << board.CardSound[place];
        // Put the card down again: a second click on another card judges the pair.
        waitFor(idle, 5000);
        for (int j = 1; j <= 20; ++j)
            if (j != place && !board.CardSound[j].isEmpty() && board.CardSound[j] != board.CardSound[place] &&
                board.card[j]->isVisible()) {
                QTest::mouseClick(board.card[j], Qt::LeftButton, {}, QPoint(5, 5));
                break;
            }
        waitFor(idle, 5000);
        QTest::qWait(200);

        QProcess paplay;
        const size_t paFrom = monitor.position();
        const auto start = Steady::now();
        paplay.start(QStringLiteral("paplay"), {QStringLiteral("--server=") + server.address(), sound});
        while (paplay.state() != QProcess::NotRunning)
            QTest::qWait(1);
        QTest::qWait(100);
        if (monitor.firstLoud(paFrom, kLevel, &heard))
            paplays.push_back(ms(heard - start));
    }
    std::printf("card files: %s\n", qPrintable(played.join(QStringLiteral(", "))));
    report("click on a card to its first sample at the sink's monitor", clicks);
    report("paplay of the same file to its first sample at the monitor", paplays);
    return 0;
}
