// A cut sound ends at the sink at once: what the server still holds of it is dropped, not
// played out. Each case runs on PulseAudio and on PipeWire's pulse server.
#include "platform/real_platform.h"
#include "platform/sound.h"
#include "platform/sound_module/sound_module.h"
#include "tests/sound_server/interposed_pulse.h"
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace platform;
using testsupport::NullSinkServer;
using testsupport::ServerKind;

constexpr int kRate = 22050;
constexpr unsigned kAsync = SND_ASYNC | SND_NODEFAULT;

// An 8 s card sound is cut after a second by a stop request (Esc, the stop sign and the
// board's closing all make it) or by the program's end (the platform goes); the sink's
// monitor holds no more of it than was played until the cut, plus 100 ms.
class SoundCut : public ::testing::TestWithParam<ServerKind> {};

TEST_P(SoundCut, EndsAtTheSinkWithinATenthOfASecond)
{
    NullSinkServer server(GetParam(), kRate, 1);
    if (const QString why = server.whyNoRecording(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    server.useInThisProcess();
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card.wav"));
    const QString warmUp = dir.filePath(QStringLiteral("warm_up.wav"));
    ASSERT_TRUE(testsupport::writeLoudWav(card, 8 * kRate, kRate));
    ASSERT_TRUE(testsupport::writeWav(warmUp, 50, kRate));

    const struct {
        const char* cut;
        std::function<void(std::unique_ptr<RealPlatform>&)> make;
    } cases[] = {
        {"stop request", [](std::unique_ptr<RealPlatform>& platform) {
             platform->services().sound.sndPlaySoundA(QString(), kAsync);
         }},
        {"program's end", [](std::unique_ptr<RealPlatform>& platform) { platform.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        auto platform = std::make_unique<RealPlatform>();
        ASSERT_TRUE(platform->soundOutput());
        SoundService& sound = platform->services().sound;
        // Connected, and the idle null sink's long block of silence has run out.
        sound.sndPlaySoundA(warmUp, kAsync);
        QTest::qWait(2100);
        ASSERT_TRUE(platform->soundOutput()->deviceUsable());

        ASSERT_TRUE(server.startRecording());
        QElapsedTimer played;
        played.start();
        ASSERT_NE(sound.sndPlaySoundA(card, kAsync), 0);
        QTest::qWait(1000);
        c.make(platform);
        const qint64 playedMs = played.elapsed();
        QTest::qWait(500);
        const long heardMs = testsupport::loudSamples(server.stopRecording()) * 1000 / kRate;
        EXPECT_GE(heardMs, playedMs - 150) << "the sound did not play until the cut";
        EXPECT_LE(heardMs, playedMs + 100) << "the sound went on after the cut";
    }
}

// A card's sound cut by the next card's: what the server still holds of the first is
// dropped even while its stream stays connected (a busy server takes the request to close
// it later), so the two are never heard together, nor the first after the second began.
TEST_P(SoundCut, NextSoundNeverMeetsWhatTheServerHeldOfTheCutOne)
{
    NullSinkServer server(GetParam(), kRate, 1);
    if (const QString why = server.whyNoRecording(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    server.useInThisProcess();
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.wav"));
    const QString second = dir.filePath(QStringLiteral("second.wav"));
    const QString warmUp = dir.filePath(QStringLiteral("warm_up.wav"));
    ASSERT_TRUE(testsupport::writeLoudWav(first, 3 * kRate, kRate)); // +-8000
    std::vector<short> quieter(static_cast<size_t>(kRate));
    for (size_t i = 0; i < quieter.size(); ++i)
        quieter[i] = (i / 20) % 2 ? 3000 : -3000;
    ASSERT_TRUE(testsupport::writePcm16Wav(second, kRate, 1, quieter));
    ASSERT_TRUE(testsupport::writeWav(warmUp, 50, kRate));

    auto platform = std::make_unique<RealPlatform>();
    ASSERT_TRUE(platform->soundOutput());
    SoundService& sound = platform->services().sound;
    sound.sndPlaySoundA(warmUp, kAsync);
    QTest::qWait(2100);
    ASSERT_TRUE(platform->soundOutput()->deviceUsable());

    interposed::keepStreamsConnected(true);
    const auto restore = qScopeGuard([] { interposed::keepStreamsConnected(false); });
    ASSERT_TRUE(server.startRecording());
    ASSERT_NE(sound.sndPlaySoundA(first, kAsync), 0);
    QTest::qWait(600);
    ASSERT_NE(sound.sndPlaySoundA(second, kAsync), 0);
    QElapsedTimer waited;
    waited.start();
    while (sound.isPlaying() && waited.elapsed() < 5000)
        QTest::qWait(5);
    QTest::qWait(300);
    const std::vector<std::int16_t> recorded = server.stopRecording();

    // Where the second sound begins: the first sample that is neither silence nor the first
    // sound alone.
    const auto begins = std::find_if(recorded.begin(), recorded.end(),
                                     [](std::int16_t s) { return s != 0 && std::abs(int(s)) != 8000; });
    ASSERT_NE(begins, recorded.end()) << "the second sound was not heard";
    EXPECT_GT(testsupport::loudSamples({recorded.begin(), begins}), kRate / 4) << "the first sound was not heard";
    const long heardWithOrAfter = testsupport::loudSamples({begins, recorded.end()});
    EXPECT_EQ(heardWithOrAfter, 0) << heardWithOrAfter * 1000 / kRate
                                   << " ms of the cut sound came with or after the next one";
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundCut, ::testing::ValuesIn(testsupport::kServerKinds),
                         [](const auto& info) { return testsupport::serverName(info.param); });

} // namespace
