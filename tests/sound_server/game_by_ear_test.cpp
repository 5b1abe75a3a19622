// A whole game of the real program, played as a player by ear: on a virtual display and a
// sound server of the test's own, the player turns cards with the mouse, tells each card's
// sound from what reaches the sink's monitor, keeps in mind which card plays what, and turns
// the pairs it knows until the one-player result screen shows. It reads nothing of the
// program but its windows and its sound.
#include "platform/sound_channel.h"
#include "tests/gamefolder/ready_folder.h"
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "tests/support/real_game.h"

namespace {

#ifdef BELLTROVE_HAVE_XLIB

using testsupport::NullSinkServer;
using testsupport::gameWindows;
using testsupport::kBoardClientHeight;
using testsupport::kBoardWidth;
using testsupport::kSetupWidth;
using testsupport::Mouse;
using testsupport::ShownWindow;
using testsupport::waitUntil;
using testsupport::windowOfWidth;
using testsupport::Xlib;

// The test category: ten steady tones 110 Hz apart (over a fifth of a second, each one's
// filter takes in the others more than 30 dB down), short enough for a quick board.
constexpr std::array<double, 10> kTones{330, 440, 550, 660, 770, 880, 990, 1100, 1210, 1320};
constexpr int kToneMs = 350;
constexpr int kListenFromMs = 20;  // past the tone's fade-in
constexpr int kListenMs = 200;

// The one-player result screen as the game lays it out, and the cards of its board.
constexpr int kOnePlayerResultWidth = 395;
constexpr int kCards = 20;

bool writeTone(const QString& path, double frequency, int sampleRate, int channels)
{
    const int frames = sampleRate * kToneMs / 1000;
    const int fade = sampleRate / 200; // 5 ms: no click at either end
    std::vector<short> samples;
    for (int i = 0; i < frames; ++i) {
        const double envelope = std::min({1.0, double(i) / fade, double(frames - 1 - i) / fade});
        const auto value = short(8000 * envelope * std::sin(2 * M_PI * frequency * i / sampleRate));
        samples.insert(samples.end(), size_t(channels), value);
    }
    return testsupport::writePcm16Wav(path, sampleRate, channels, samples);
}

// The sink's monitor, recorded while the test runs; read as it arrives (events must run).
class Monitor {
public:
    Monitor(const NullSinkServer& server, int sampleRate, int channels) : m_channels(channels)
    {
        QStringList arguments;
        if (NullSinkServer::recorder().endsWith(QLatin1String("pacat")))
            arguments << QStringLiteral("--record");
        arguments << QStringLiteral("--server=") + server.address() << QStringLiteral("--device=belltrove.monitor")
                  << QStringLiteral("--raw") << QStringLiteral("--format=s16le")
                  << QStringLiteral("--rate=%1").arg(sampleRate) << QStringLiteral("--channels=%1").arg(channels)
                  << QStringLiteral("--latency-msec=10");
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_pending += m_process.readAllStandardOutput();
            const qsizetype whole = m_pending.size() / 2 * 2;
            const size_t at = m_samples.size();
            m_samples.resize(at + size_t(whole) / 2);
            std::memcpy(m_samples.data() + at, m_pending.constData(), size_t(whole));
            m_pending.remove(0, whole);
        });
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(NullSinkServer::recorder(), arguments);
    }
    ~Monitor()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool started() { return m_process.waitForStarted(5000); }
    size_t size() const { return m_samples.size(); }
    const std::vector<std::int16_t>& samples() const { return m_samples; }
    int channels() const { return m_channels; }

    // Where the first sound after `from` begins; nothing while there is none.
    std::optional<size_t> soundAfter(size_t from) const
    {
        const auto it = std::find_if(m_samples.begin() + long(std::min(from, size())), m_samples.end(),
                                     [](std::int16_t s) { return s != 0; });
        if (it == m_samples.end())
            return std::nullopt;
        return size_t(it - m_samples.begin());
    }
    // Whether the last `samples` recorded are silence, and all of them come after `from`.
    bool quietSince(size_t from, size_t samples) const
    {
        if (size() < from + samples)
            return false;
        return std::all_of(m_samples.end() - long(samples), m_samples.end(), [](std::int16_t s) { return s == 0; });
    }
    // Whether `sound` reached the sink after `from`: any of four short pieces of it, found
    // sample for sample (a stream that runs dry on a busy machine may leave a gap in one).
    bool heard(const std::vector<std::int16_t>& sound, size_t from, size_t piece) const
    {
        if (sound.size() < 5 * piece)
            return false;
        for (size_t at = sound.size() / 5; at + piece <= sound.size() * 4 / 5 + piece; at += sound.size() / 5) {
            const auto begin = sound.begin() + long(at), end = begin + long(piece);
            if (std::all_of(begin, end, [](std::int16_t s) { return s == 0; }))
                continue;
            if (std::search(m_samples.begin() + long(std::min(from, size())), m_samples.end(), begin, end) !=
                m_samples.end())
                return true;
        }
        return false;
    }
    // Whether sound has been heard after `from` for at least `least` samples, from the first
    // sample that is not silence to the last, and `quiet` samples of silence came after it.
    bool soundThenQuiet(size_t from, size_t least, size_t quiet) const
    {
        const std::optional<size_t> start = soundAfter(from);
        if (!start)
            return false;
        const auto last = std::find_if(m_samples.rbegin(), m_samples.rend(), [](std::int16_t s) { return s != 0; });
        const size_t end = size_t(m_samples.rend() - last);
        return end >= *start + least && size() >= end + quiet;
    }

private:
    QProcess m_process;
    int m_channels;
    QByteArray m_pending;
    std::vector<std::int16_t> m_samples;
};

// Which of the test tones a piece of sound is: the one that carries clearly the most of its
// power (Goertzel's filter at each tone's frequency); nothing when none stands out.
std::optional<int> whichTone(const std::int16_t* samples, size_t count, int sampleRate, int channels)
{
    std::array<double, kTones.size()> power{};
    for (size_t t = 0; t < kTones.size(); ++t) {
        const double coefficient = 2 * std::cos(2 * M_PI * kTones[t] / sampleRate);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < count; i += size_t(channels)) {
            const double s0 = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        power[t] = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    }
    const auto best = std::max_element(power.begin(), power.end());
    for (size_t t = 0; t < power.size(); ++t)
        if (power.begin() + long(t) != best && power[t] * 20 > *best)
            return std::nullopt;
    return int(best - power.begin());
}

TEST(GameByEar, APlayerByEarFindsEveryPairAndReachesTheResultScreen)
{
    Xlib x;
    if (!x.load())
        GTEST_SKIP() << "libX11 is not available";
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());
    // The sink takes the game's own sounds in their format, so that they reach its monitor
    // sample for sample.
    const std::optional<platform::DecodedSound> matchSound = platform::decodeWav(folder.file(QStringLiteral("_match1.wav")));
    ASSERT_TRUE(matchSound);
    const int rate = matchSound->sampleRate, channels = matchSound->channels;
    NullSinkServer server(rate, channels);
    if (const QString why = server.whyNoRecording(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    testsupport::VirtualDisplay screen(x);
    if (!screen.ok())
        GTEST_SKIP() << "Xvfb is not available";
    Mouse mouse(x, screen.display());
    if (!mouse.ok())
        GTEST_SKIP() << "the X test extension's library (libXtst) is not available";

    // One category of the ten tones, chosen with a small board for one player.
    for (size_t t = 0; t < kTones.size(); ++t)
        ASSERT_TRUE(writeTone(folder.file(QStringLiteral("TONE%1.wav").arg(t + 1, 2, 10, QLatin1Char('0'))),
                              kTones[t], rate, channels));
    ASSERT_TRUE(testsupport::chooseOneCategory(folder.path(), QStringLiteral("Test Tones"), QStringLiteral("TONE")));

    Monitor monitor(server, rate, channels);
    ASSERT_TRUE(monitor.started());
    QProcess game;
    testsupport::startGame(game, folder.path(), screen.programEnvironment(), server.address());
    ASSERT_TRUE(game.waitForStarted(5000));
    const auto said = [&] { return game.readAllStandardError().toStdString(); };
    struct EndGame {
        QProcess& process;
        ~EndGame()
        {
            process.kill();
            process.waitForFinished(5000);
        }
    } endGame{game};

    std::optional<ShownWindow> setup;
    ASSERT_TRUE(waitUntil([&] { return (setup = windowOfWidth(x, screen.display(), kSetupWidth)).has_value(); },
                          30000))
        << "no setup screen: " << said();
    const size_t beforeBegin = monitor.size();
    QTest::qWait(500);
    const std::optional<ShownWindow> board = testsupport::beginGame(x, screen.display(), mouse, *setup);
    ASSERT_TRUE(board.has_value()) << "Begin Game did not open the board: " << said();

    const size_t listen = size_t(rate) * kListenMs / 1000 * size_t(channels);
    const size_t listenFrom = size_t(rate) * kListenFromMs / 1000 * size_t(channels);
    const size_t quiet = size_t(rate) * 400 / 1000 * size_t(channels);
    const size_t pause = size_t(rate) * 100 / 1000 * size_t(channels);
    const size_t piece = size_t(rate) * 20 / 1000 * size_t(channels);
    // The deal rings a bell for every card, and the first turn's sound follows at once; the
    // cards take clicks once it has ended.
    ASSERT_TRUE(waitUntil([&] { return monitor.soundThenQuiet(beforeBegin, size_t(rate) * size_t(channels), quiet); },
                          30000))
        << "the deal and the first turn were not heard: " << said();

    // Turns a card and listens: the tone it played, or nothing when no tone came.
    const auto turn = [&](int card) -> std::optional<int> {
        const int column = (card - 1) % 5, row = (card - 1) / 5;
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The last sound has ended (a first card's is heard whole), so that what comes
            // after the click is this card's.
            if (!waitUntil([&] { return monitor.quietSince(0, pause); }, 10000))
                return std::nullopt;
            const size_t from = monitor.size();
            mouse.click(*board, kBoardClientHeight, (600 + 960 * column + 795 / 2) / 15,
                        (720 + 960 * row + 855 / 2) / 15);
            std::optional<size_t> start;
            if (!waitUntil([&] { return (start = monitor.soundAfter(from)) && monitor.size() >= *start + listenFrom + listen; },
                           5000))
                continue; // the click came before the board took it
            return whichTone(monitor.samples().data() + *start + listenFrom, listen, rate, channels);
        }
        return std::nullopt;
    };

    std::map<int, int> toneOf;     // card -> tone, as heard
    std::set<int> kept;            // cards of the pairs found
    std::multiset<int> tonesHeard; // each tone once per card it was heard on
    int turns = 0, matchesHeard = 0, unclear = 0;
    QElapsedTimer playing;
    playing.start();
    while (kept.size() < size_t(kCards) && turns < 60 && playing.elapsed() < 120000) {
        ++turns;
        // A pair already known, else a card not yet heard and then its partner if known.
        int first = 0, second = 0;
        for (const auto& [card, tone] : toneOf)
            for (const auto& [other, otherTone] : toneOf)
                if (!first && card < other && tone == otherTone && !kept.count(card) && !kept.count(other))
                    first = card, second = other;
        const auto unheard = [&](int besides) {
            for (int card = 1; card <= kCards; ++card)
                if (!toneOf.count(card) && !kept.count(card) && card != besides)
                    return card;
            return 0;
        };
        if (!first)
            first = unheard(0);
        ASSERT_NE(first, 0) << "no card left to turn";
        const std::optional<int> firstTone = turn(first);
        if (!firstTone) {
            ++unclear;
            ASSERT_LT(unclear, 3) << "card " << first << " played no tone the player could tell";
            continue;
        }
        if (!toneOf.count(first))
            tonesHeard.insert(*firstTone);
        toneOf[first] = *firstTone;
        if (!second) {
            for (const auto& [card, tone] : toneOf)
                if (card != first && tone == *firstTone && !kept.count(card))
                    second = card;
            if (!second)
                second = unheard(first);
        }
        ASSERT_NE(second, 0) << "no second card to turn";
        const size_t secondStart = monitor.size();
        const std::optional<int> secondTone = turn(second);
        if (!secondTone) {
            ++unclear;
            ASSERT_LT(unclear, 3) << "card " << second << " played no tone the player could tell";
            continue;
        }
        if (!toneOf.count(second))
            tonesHeard.insert(*secondTone);
        toneOf[second] = *secondTone;
        if (*firstTone == *secondTone) {
            // The board keeps the pair: its sound follows the second card's.
            ASSERT_TRUE(waitUntil([&] { return monitor.heard(matchSound->samples, secondStart, piece); }, 10000))
                << "cards " << first << " and " << second << " sounded alike but no pair was kept";
            ++matchesHeard;
            kept.insert(first);
            kept.insert(second);
            if (kept.size() == size_t(kCards))
                break;
        }
        ASSERT_TRUE(waitUntil([&] { return monitor.quietSince(secondStart, quiet); }, 10000))
            << "the board never went quiet after turn " << turns;
    }

    EXPECT_EQ(matchesHeard, kCards / 2);
    for (size_t t = 0; t < kTones.size(); ++t)
        EXPECT_EQ(tonesHeard.count(int(t)), 2u) << "tone " << kTones[t] << " Hz";
    // The one-player result screen replaces the board.
    const bool resultShown = waitUntil([&] {
        return windowOfWidth(x, screen.display(), kOnePlayerResultWidth) &&
               !windowOfWidth(x, screen.display(), kBoardWidth);
    }, 15000);
    EXPECT_TRUE(resultShown) << "after " << turns << " turns the result screen did not show; windows: "
                             << gameWindows(x, screen.display()).size() << "; " << said();
    EXPECT_EQ(game.state(), QProcess::Running) << said();
}

#else

TEST(GameByEar, APlayerByEarFindsEveryPairAndReachesTheResultScreen)
{
    GTEST_SKIP() << "built without the X11 headers";
}

#endif

} // namespace
