// The real sound output with its feeding thread held inside a call to the sound library (a
// write that does not return, as on a system in trouble): the window side keeps its own
// account of when the sound ends, and the program's end does not wait for the thread.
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

#include <memory>

namespace {

using namespace platform;
using testsupport::NullSinkServer;
using testsupport::ServerKind;

constexpr int kRate = 22050;
constexpr unsigned kAsync = SND_ASYNC | SND_NODEFAULT;
constexpr qint64 kStallLimitMs = DeviceOutput::kStallLimit.count();
// What a busy machine may add to a time limit.
constexpr qint64 kSlackMs = 500;

class HeldFeeder : public ::testing::TestWithParam<ServerKind> {};

// A 300 ms sound whose samples the feeding thread is writing when it is held: the sound
// counts as ended its length plus the stall limit after it was asked for, and the output
// then goes within its limit at the program's end, the thread still held.
TEST_P(HeldFeeder, SoundEndsByTheWindowSidesOwnAccountAndTheProgramsEndDoesNotWait)
{
    NullSinkServer server(GetParam(), kRate, 1);
    if (!server.whyNot().isEmpty())
        GTEST_SKIP() << server.whyNot().toStdString();
    server.useInThisProcess();
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card.wav"));
    const QString warmUp = dir.filePath(QStringLiteral("warm_up.wav"));
    ASSERT_TRUE(testsupport::writeLoudWav(card, kRate * 3 / 10, kRate));
    ASSERT_TRUE(testsupport::writeWav(warmUp, 50, kRate));

    auto platform = std::make_unique<RealPlatform>();
    ASSERT_TRUE(platform->soundOutput());
    SoundService& sound = platform->services().sound;
    const auto waitWhilePlaying = [&](qint64 atMost) {
        QElapsedTimer waited;
        waited.start();
        while (sound.isPlaying() && waited.elapsed() < atMost)
            QTest::qWait(5);
    };
    sound.sndPlaySoundA(warmUp, kAsync);
    waitWhilePlaying(5000);
    ASSERT_TRUE(platform->soundOutput()->deviceUsable()) << "the output did not connect";

    // Held for longer than the test waits: a wait for the thread shows as this long.
    interposed::holdWrites(std::chrono::seconds(10));
    const auto release = qScopeGuard([] { interposed::holdWrites(std::chrono::milliseconds(0)); });
    QElapsedTimer asked;
    asked.start();
    ASSERT_NE(sound.sndPlaySoundA(card, kAsync), 0);
    while (!interposed::writeHeld() && asked.elapsed() < 3000)
        QTest::qWait(5);
    ASSERT_TRUE(interposed::writeHeld()) << "the feeding thread wrote no samples";
    waitWhilePlaying(8000);
    EXPECT_GE(asked.elapsed(), 300 + kStallLimitMs - 50) << "the sound ended before its time was up";
    EXPECT_LE(asked.elapsed(), 300 + kStallLimitMs + kSlackMs) << "the sound did not end by its deadline";
    ASSERT_TRUE(interposed::writeHeld());

    QElapsedTimer ending;
    ending.start();
    platform.reset();
    EXPECT_LT(ending.elapsed(), 250 + kSlackMs) << "the program's end waited for the held thread";
}

INSTANTIATE_TEST_SUITE_P(Servers, HeldFeeder, ::testing::ValuesIn(testsupport::kServerKinds),
                         [](const auto& info) { return testsupport::serverName(info.param); });

} // namespace
