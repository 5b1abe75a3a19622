// A cut sound ends at the sink at once: what the server still holds of it is dropped, not
// played out.
#include "platform/real_platform.h"
#include "platform/sound.h"
#include "platform/sound_module/sound_module.h"
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace platform;
using testsupport::NullSinkServer;

constexpr int kRate = 22050;
constexpr unsigned kAsync = SND_ASYNC | SND_NODEFAULT;

// An 8 s card sound is cut after a second by a stop request (Esc, the stop sign and the
// board's closing all make it) or by the program's end (the platform goes); the sink's
// monitor holds no more of it than was played until the cut, plus 100 ms.
TEST(SoundCut, EndsAtTheSinkWithinATenthOfASecond)
{
    NullSinkServer server(kRate, 1);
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

} // namespace
