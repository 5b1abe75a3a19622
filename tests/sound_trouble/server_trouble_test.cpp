// The real sound output on a sound server that misbehaves: stopped (SIGSTOP) for a while,
// killed and started again, or started only after the output. Each test has a PulseAudio
// server of its own, so these run beside other tests.
#include "platform/clock.h"
#include "platform/real_platform.h"
#include "platform/sound.h"
#include "platform/sound_channel.h"
#include "platform/sound_module/sound_module.h"
#include "tests/support/sound_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

namespace {

using namespace platform;
using testsupport::NullSinkServer;
using testsupport::ServerKind;

constexpr int kRate = 22050;
constexpr unsigned kAsync = SND_ASYNC | SND_NODEFAULT;
// What a busy machine may add to a time limit.
constexpr qint64 kSlackMs = 500;
constexpr qint64 kStallLimitMs = DeviceOutput::kStallLimit.count();

template <typename Parameter>
class TroubledServerOf : public ::testing::TestWithParam<Parameter> {
protected:
    // Loud files of the given lengths, and the real platform on `server`.
    bool setUp(NullSinkServer& server)
    {
        server.useInThisProcess();
        if (!testsupport::writeLoudWav(m_second, kRate, kRate) ||
            !testsupport::writeLoudWav(m_half, kRate / 2, kRate))
            return false;
        const std::optional<DecodedSound> half = decodeWav(m_half);
        if (!half)
            return false;
        m_halfSamples = half->samples;
        m_platform = std::make_unique<RealPlatform>();
        return m_platform->soundOutput() != nullptr;
    }
    SoundService& sound() { return m_platform->services().sound; }
    // Lets events run (and `tick` act) while the sound plays; the milliseconds it played on.
    qint64 waitWhilePlaying(qint64 atMost, const std::function<void()>& tick = {})
    {
        QElapsedTimer waited;
        waited.start();
        while (sound().isPlaying() && waited.elapsed() < atMost) {
            if (tick)
                tick();
            QTest::qWait(5);
        }
        return waited.elapsed();
    }
    // Records the sink's monitor while the half-second sound plays; whether all of it
    // reached the sink, sample for sample.
    bool halfSecondReachesTheSinkWhole(NullSinkServer& server)
    {
        if (!server.startRecording())
            return false;
        sound().sndPlaySoundA(m_half, kAsync);
        // A new server's idle null sink may first play out a block of up to 2 s.
        waitWhilePlaying(500 + kStallLimitMs + kSlackMs);
        QTest::qWait(300);
        const std::vector<std::int16_t> recorded = server.stopRecording();
        if (testsupport::findWhole(recorded, m_halfSamples) >= 0)
            return true;
        // See testsupport::kPipeWireRunsDry: there, heard nearly whole.
        const long loud = testsupport::loudSamples(m_halfSamples);
        const long heard = testsupport::loudSamples(recorded);
        return server.kind() == ServerKind::PipeWire && heard >= loud * 95 / 100 && heard <= loud;
    }

    QTemporaryDir m_dir;
    const QString m_second = m_dir.filePath(QStringLiteral("second.wav"));
    const QString m_half = m_dir.filePath(QStringLiteral("half.wav"));
    std::vector<std::int16_t> m_halfSamples;
    std::unique_ptr<RealPlatform> m_platform;
};

class TroubledServer : public TroubledServerOf<ServerKind> {};
// The server's kind, and how many seconds it is stopped.
class StalledServer : public TroubledServerOf<std::tuple<ServerKind, int>> {};

// A server stopped for a few seconds or for a minute: a sound that plays when it stops
// counts as ended at the latest its length plus the stall limit after it was asked for (the
// board goes on); after that stall the sounds asked for meanwhile keep their own length, a
// synchronous one too, without waiting for the server again; a cut acts at once, and once
// the server goes on again the next sound is heard whole.
TEST_P(StalledServer, SoundsEndInTimeCutsActAtOnceAndTheServerIsHeardAgainAfterwards)
{
    const auto [kind, stallSeconds] = GetParam();
    NullSinkServer server(kind, kRate, 1);
    if (const QString why = server.whyNoRecording(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(setUp(server));
    ASSERT_TRUE(halfSecondReachesTheSinkWhole(server)) << "the server did not work before its stall";

    const qint64 stallMs = stallSeconds * 1000;
    QElapsedTimer stalled;
    const auto goOnWhenDue = [&] {
        if (stalled.isValid() && stalled.elapsed() >= stallMs)
            server.pause(false);
    };

    QElapsedTimer asked;
    asked.start();
    ASSERT_NE(sound().sndPlaySoundA(m_second, kAsync), 0);
    QTest::qWait(300);
    server.pause(true);
    stalled.start();
    waitWhilePlaying(30000, goOnWhenDue);
    EXPECT_GE(asked.elapsed(), 1000) << "the sound that was playing ended before its length";
    EXPECT_LE(asked.elapsed(), 1000 + kStallLimitMs + kSlackMs) << "the sound that was playing when the server stopped";

    asked.restart();
    ASSERT_NE(sound().sndPlaySoundA(m_second, kAsync), 0);
    EXPECT_TRUE(sound().isPlaying());
    waitWhilePlaying(30000, goOnWhenDue);
    EXPECT_GE(asked.elapsed(), 1000) << "the sound asked for during the stall ended before its length";
    EXPECT_LE(asked.elapsed(), 1000 + kSlackMs) << "the sound asked for during the stall waited for the server";

    // Esc or the stop sign.
    ASSERT_NE(sound().sndPlaySoundA(m_second, kAsync), 0);
    QElapsedTimer cut;
    cut.start();
    sound().sndPlaySoundA(QString(), kAsync);
    EXPECT_LT(cut.elapsed(), 50);
    EXPECT_FALSE(sound().isPlaying());

    // The board's synchronous sounds block the window thread until their end.
    asked.restart();
    EXPECT_NE(sound().sndPlaySoundA(m_half, SND_SYNC | SND_NODEFAULT), 0);
    EXPECT_LE(asked.elapsed(), 500 + kSlackMs) << "the synchronous sound waited for the server";

    while (stalled.elapsed() < stallMs)
        QTest::qWait(50);
    server.pause(false);
    // A connection that failed meanwhile is tried again at the next sound after a second.
    QTest::qWait(1100);
    EXPECT_TRUE(halfSecondReachesTheSinkWhole(server)) << "no sound after a stall of " << stallSeconds << " s";
}

INSTANTIATE_TEST_SUITE_P(Seconds, StalledServer,
                         ::testing::Combine(::testing::ValuesIn(testsupport::kServerKinds), ::testing::Values(5, 60)),
                         [](const auto& info) {
                             return testsupport::serverName(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "s";
                         });

// A server killed while a sound plays, then started again at the same address: the sound
// goes on silently for its length, and the next one reaches the new server's sink whole.
TEST_P(TroubledServer, KilledAndRestartedServerIsHeardAgain)
{
    NullSinkServer server(GetParam(), kRate, 1);
    if (const QString why = server.whyNoRecording(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(setUp(server));
    ASSERT_TRUE(halfSecondReachesTheSinkWhole(server)) << "the server did not work before it was killed";

    QElapsedTimer asked;
    asked.start();
    ASSERT_NE(sound().sndPlaySoundA(m_second, kAsync), 0);
    QTest::qWait(300);
    server.kill();
    waitWhilePlaying(5000);
    EXPECT_GE(asked.elapsed(), 1000) << "the game keeps a sound's time without a server";
    EXPECT_LE(asked.elapsed(), 1000 + kSlackMs);

    ASSERT_TRUE(server.start()) << server.whyNot().toStdString();
    EXPECT_TRUE(halfSecondReachesTheSinkWhole(server));
}

// A desktop whose server starts after the game: the sounds before it are silent and keep
// their time, and once it is there the next sound (a second after the last try) is heard.
TEST_P(TroubledServer, ServerStartedAfterTheOutputIsHeard)
{
    NullSinkServer server(GetParam(), kRate, 1, false);
    if (NullSinkServer::recorder().isEmpty())
        GTEST_SKIP() << "neither parec nor pacat is installed";
    ASSERT_TRUE(setUp(server));

    QElapsedTimer asked;
    asked.start();
    ASSERT_NE(sound().sndPlaySoundA(m_half, kAsync), 0);
    waitWhilePlaying(5000);
    EXPECT_GE(asked.elapsed(), 500);
    EXPECT_LE(asked.elapsed(), 500 + kSlackMs);
    EXPECT_FALSE(m_platform->soundOutput()->deviceUsable());

    if (!server.start())
        GTEST_SKIP() << server.whyNot().toStdString();
    QTest::qWait(1100);
    EXPECT_TRUE(halfSecondReachesTheSinkWhole(server));
    EXPECT_TRUE(m_platform->soundOutput()->deviceUsable());
}

INSTANTIATE_TEST_SUITE_P(Servers, TroubledServer, ::testing::ValuesIn(testsupport::kServerKinds),
                         [](const auto& info) { return testsupport::serverName(info.param); });

} // namespace
