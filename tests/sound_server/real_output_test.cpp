// The real sound output on a real sound server: a PulseAudio server of the test's own with
// a null sink, whose monitor shows what reached the sink.
#include "platform/sound_loader.h"
#include "platform/sound_module/audio_output.h"
#include "platform/clock.h"
#include "platform/real_platform.h"
#include "platform/sound_channel.h"
#include "platform/sound.h"
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using namespace platform;
using testsupport::NullSinkServer;
using testsupport::ServerKind;

constexpr int kRate = 22050; // the card sounds' format; the sink has it too
constexpr unsigned kAsync = SND_ASYNC | SND_NODEFAULT;
constexpr unsigned kNoStop = SND_ASYNC | SND_NODEFAULT | SND_NOSTOP;

// Resident memory of this process in MB.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// The server and the output are shared by the cases of one server kind.
class RealOutput : public ::testing::TestWithParam<ServerKind> {
protected:
    static void TearDownTestSuite()
    {
        delete s_platform;
        s_platform = nullptr;
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        if (s_server && s_server->kind() != GetParam())
            TearDownTestSuite();
        if (!s_server) {
            s_server = new NullSinkServer(GetParam(), kRate, 1);
            if (s_server->whyNot().isEmpty())
                s_server->useInThisProcess();
        }
        if (!s_server->whyNot().isEmpty())
            GTEST_SKIP() << s_server->whyNot().toStdString();
        if (!s_platform) {
            s_platform = new RealPlatform;
            // The first sound connects to the server; the cases measure the sounds after.
            const QString warmUp = m_dir.filePath(QStringLiteral("warm_up.wav"));
            testsupport::writeWav(warmUp, 50, kRate);
            sound().sndPlaySoundA(warmUp, kAsync);
            waitWhilePlaying(5000);
            // An idle null sink renders 2 s of silence at a time: the block it began before
            // the output asked for less runs out first. A program's sounds come later.
            QTest::qWait(2100);
        }
        ASSERT_TRUE(s_platform->soundOutput() && s_platform->soundOutput()->deviceUsable()) << "the null sink took no sound";
    }
    static SoundService& sound() { return s_platform->services().sound; }
    static Clock& clock() { return s_platform->services().clock; }
    // Lets events run while the sound plays; the milliseconds it went on playing.
    static std::uint32_t waitWhilePlaying(std::uint32_t atMost)
    {
        const std::uint32_t start = clock().tickCount();
        while (sound().isPlaying() && ticksBetween(start, clock().tickCount()) < atMost)
            QTest::qWait(1);
        return ticksBetween(start, clock().tickCount());
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Stops recording once the last samples have had time to reach the monitor; how many
    // of the recorded samples are of a loud sound (not silence).
    static int loudSamplesRecorded()
    {
        QTest::qWait(300);
        const std::vector<std::int16_t> recorded = s_server->stopRecording();
        return int(std::count_if(recorded.begin(), recorded.end(),
                                 [](std::int16_t sample) { return std::abs(int(sample)) > 4000; }));
    }

    static NullSinkServer* s_server;
    static RealPlatform* s_platform;
    QTemporaryDir m_dir;
};

NullSinkServer* RealOutput::s_server = nullptr;
RealPlatform* RealOutput::s_platform = nullptr;

// A server left to choose buffers 2 s on a null sink with no other client: the output
// asks for a small buffer, so a waiting board goes on as the sound stops being heard.
TEST_P(RealOutput, WaitForASoundEndsWithTheSound)
{
    if (GetParam() == ServerKind::PipeWire)
        GTEST_SKIP() << "on PipeWire's pulse server a sound counts as playing 50 to 135 ms past its end (open)";
    const QString card = file(QStringLiteral("card.wav"));
    const QString silent = file(QStringLiteral("_silent.wav"));
    ASSERT_TRUE(testsupport::writeWav(card, 800, kRate));
    ASSERT_TRUE(testsupport::writeWav(silent, 10, kRate));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QElapsedTimer waited;
        waited.start();
        ASSERT_NE(sound().sndPlaySoundA(card, kAsync), 0);
        // The board's poll: a request that is refused while a sound plays.
        while (sound().sndPlaySoundA(silent, kNoStop) == 0 && waited.elapsed() < 5000)
            QTest::qWait(1);
        EXPECT_NEAR(double(waited.elapsed()), 800.0, 50.0);
        waitWhilePlaying(1000);
    }
}

// Every sample reaches the sink, also of a sound shorter than the device's buffer, and
// also when the next sound is asked for the moment the channel says the last has ended.
TEST_P(RealOutput, EverySampleOfASoundReachesTheSink)
{
    if (GetParam() == ServerKind::PipeWire)
        GTEST_SKIP() << testsupport::kPipeWireRunsDry;
    if (NullSinkServer::recorder().isEmpty())
        GTEST_SKIP() << "neither parec nor pacat is installed";
    for (const int frames : {kRate / 50, kRate / 2}) {
        SCOPED_TRACE(frames);
        const QString loud = file(QStringLiteral("loud%1.wav").arg(frames));
        ASSERT_TRUE(testsupport::writeLoudWav(loud, frames, kRate));
        ASSERT_TRUE(s_server->startRecording());
        ASSERT_NE(sound().sndPlaySoundA(loud, kAsync), 0);
        waitWhilePlaying(3000);
        EXPECT_FALSE(sound().isPlaying());
        sound().sndPlaySoundA(QString(), kAsync); // what a next request does first
        const int heard = loudSamplesRecorded();
        EXPECT_EQ(heard, frames);
    }
}

// A device that stops taking samples for a while (here the sink is suspended for 1.5 s, longer
// than the whole 1 s sound) holds the sound up: it counts as playing until the device has
// played it, and no sample of it is cut off.
TEST_P(RealOutput, StalledDeviceHoldsTheSoundUpWithoutCuttingIt)
{
    if (GetParam() == ServerKind::PipeWire)
        GTEST_SKIP() << "a suspended PipeWire sink does not hold the sound up as a stalled device does: 3/4 of "
                        "a 1 s sound suspended for 1.5 s is never heard (open)";
    if (NullSinkServer::recorder().isEmpty())
        GTEST_SKIP() << "neither parec nor pacat is installed";
    const int frames = kRate;
    const QString loud = file(QStringLiteral("stalled.wav"));
    ASSERT_TRUE(testsupport::writeLoudWav(loud, frames, kRate));
    ASSERT_TRUE(s_server->startRecording());
    ASSERT_NE(sound().sndPlaySoundA(loud, kAsync), 0);
    QTest::qWait(100);
    ASSERT_TRUE(s_server->suspendSink(true));
    QTest::qWait(1500);
    EXPECT_TRUE(sound().isPlaying());
    ASSERT_TRUE(s_server->suspendSink(false));
    waitWhilePlaying(3000);
    EXPECT_FALSE(sound().isPlaying());
    const int heard = loudSamplesRecorded();
    // Suspending a sink drops what the sink itself held at that moment (20 ms; paplay loses
    // as much): all the rest must come through.
    EXPECT_GE(heard, frames - kRate / 40);
    EXPECT_LE(heard, frames);
}

// A sound asked for before the output is prepared (the game's first sound comes while its
// setup screen loads, before the output is made ready) waits for it and is then played
// whole; it counts as playing from the request on.
TEST_P(RealOutput, SoundAskedForBeforeTheOutputIsReadyIsPlayedWhenItIs)
{
    if (NullSinkServer::recorder().isEmpty())
        GTEST_SKIP() << "neither parec nor pacat is installed";
    const int frames = kRate / 5;
    const QString loud = file(QStringLiteral("first.wav"));
    ASSERT_TRUE(testsupport::writeLoudWav(loud, frames, kRate));
    for (const bool windowShown : {true, false}) { // prepared by the first frame, or by itself
        SCOPED_TRACE(windowShown);
        DeferredSound output;
        SoundChannel channel(clock(), [&output](const QString& path) { return output.open(path); }, &output);
        ASSERT_TRUE(s_server->startRecording());
        const std::uint32_t start = clock().tickCount();
        ASSERT_NE(channel.sndPlaySoundA(loud, kAsync), 0);
        QTest::qWait(60);
        EXPECT_TRUE(channel.isPlaying());
        if (windowShown)
            output.load();
        while (channel.isPlaying() && ticksBetween(start, clock().tickCount()) < 3000)
            QTest::qWait(1);
        EXPECT_GE(ticksBetween(start, clock().tickCount()), 200u);
        const int heard = loudSamplesRecorded();
        EXPECT_EQ(heard, frames);
    }
}

// A looping sound goes round on the device until it is stopped.
TEST_P(RealOutput, LoopingSoundRepeatsUntilStopped)
{
    if (NullSinkServer::recorder().isEmpty())
        GTEST_SKIP() << "neither parec nor pacat is installed";
    const int frames = kRate / 10;
    const QString loud = file(QStringLiteral("loop.wav"));
    ASSERT_TRUE(testsupport::writeLoudWav(loud, frames, kRate));
    ASSERT_TRUE(s_server->startRecording());
    ASSERT_NE(sound().sndPlaySoundA(loud, kAsync | SND_LOOP), 0);
    QTest::qWait(600);
    EXPECT_TRUE(sound().isPlaying());
    sound().sndPlaySoundA(QString(), kAsync);
    const int heard = loudSamplesRecorded();
    EXPECT_GE(heard, 4 * frames);
    EXPECT_LE(heard, 8 * frames); // it stopped
}

// Every channel count the server takes (1 to 32) is heard at the sink whole, at a low and a
// high rate, 16-bit and float: the channels beyond the server's own default positions (it
// has them for 1 to 6) are placed as paplay places them. The same tone is on every channel.
TEST_P(RealOutput, EveryChannelCountTheServerTakesIsHeardWhole)
{
    if (NullSinkServer::recorder().isEmpty())
        GTEST_SKIP() << "neither parec nor pacat is installed";
    constexpr int kSoundMs = 60;
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT}) {
        for (const int rate : {8000, 192000}) {
            for (const int channels : {1, 2, 3, 4, 5, 6, 7, 8, 32}) {
                SCOPED_TRACE(QStringLiteral("%1 channels at %2 Hz, %3")
                                 .arg(channels)
                                 .arg(rate)
                                 .arg((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? "float" : "16-bit")
                                 .toStdString());
                const QString tone = file(QStringLiteral("tone%1_%2_%3.wav").arg(format).arg(rate).arg(channels));
                ASSERT_TRUE(testsupport::writeToneWav(tone, format, rate, channels, rate * kSoundMs / 1000));
                ASSERT_TRUE(s_server->startRecording());
                ASSERT_NE(sound().sndPlaySoundA(tone, kAsync), 0);
                waitWhilePlaying(2000);
                QTest::qWait(150);
                const std::vector<std::int16_t> recorded = s_server->stopRecording();
                // From the first loud sample to the last, with no gap longer than a fraction
                // of the tone's period (a 440 Hz tone of +-8000 is beyond +-2000 most of
                // the time).
                long first = -1;
                long last = -1;
                long longestGap = 0;
                for (long i = 0; i < long(recorded.size()); ++i) {
                    if (std::abs(int(recorded[size_t(i)])) <= 2000)
                        continue;
                    if (first < 0)
                        first = i;
                    else
                        longestGap = std::max(longestGap, i - last);
                    last = i;
                }
                ASSERT_GE(first, 0) << "nothing was heard";
                EXPECT_NEAR(double(last - first) * 1000.0 / kRate, double(kSoundMs), 4.0);
                // PipeWire's pulse server lets a stream run dry on a busy machine (an open
                // fault): there the tone's span is checked, its gaps are not.
                if (GetParam() != ServerKind::PipeWire)
                    EXPECT_LT(double(longestGap) * 1000.0 / kRate, 1.0);
            }
        }
    }
}

// A file of 3 GB (its header says so; the file is sparse) plays like any other: the call
// returns at once, the sound plays and takes little memory, and it can be stopped.
TEST_P(RealOutput, HugeFilePlaysWithoutHoldingTheCallerUp)
{
    const QString huge = file(QStringLiteral("huge.wav"));
    ASSERT_TRUE(testsupport::writeHugeGsmWav(huge, 3ll << 30));
    const double before = residentMb();
    QElapsedTimer call;
    call.start();
    EXPECT_NE(sound().sndPlaySoundA(huge, kAsync), 0);
    EXPECT_LT(call.elapsed(), 100);
    EXPECT_TRUE(sound().isPlaying());
    QTest::qWait(500);
    EXPECT_TRUE(sound().isPlaying());
    EXPECT_EQ(sound().sndPlaySoundA(huge, kNoStop), 0);
    EXPECT_LT(residentMb() - before, 30.0);
    EXPECT_EQ(sound().sndPlaySoundA(QString(), kAsync), 0);
    EXPECT_FALSE(sound().isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Servers, RealOutput, ::testing::ValuesIn(testsupport::kServerKinds),
                         [](const auto& info) { return testsupport::serverName(info.param); });

} // namespace
