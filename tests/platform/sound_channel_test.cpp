/*
 * Checks the timing rules of the fake sound channel against a fake clock, where time moves only
 * when a test advances it. SoundFolder writes real WAV files of known lengths into a temporary
 * folder, so each sound's length is read from its file. The parameterised cases replay a table of
 * timed requests and check each answer and what plays afterwards. Separate tests cover synchronous
 * requests, synchronous loops, what the fake records, and a file name that is not UTF-8.
 */
#include "platform/files.h"
#include "platform/sound.h"
#include "platform/testing/fakes.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <cstdio>
#include <vector>

namespace {

using namespace platform;
using platform::testing::FakeClock;
using platform::testing::FakeSound;

constexpr unsigned kAsync = SND_ASYNC | SND_NODEFAULT;             // 3: ForcePlay
// Refused with zero while another sound plays, and accepted once that sound has reached its end.
constexpr unsigned kNoStop = SND_ASYNC | SND_NODEFAULT | SND_NOSTOP; // 19: the poll
constexpr unsigned kLoop = SND_ASYNC | SND_NODEFAULT | SND_LOOP;    // 11

// A folder of sounds: long.wav 1000 ms, short.wav 300 ms, text.wav (not a WAV file),
// folder.wav (a folder), and no missing.wav.
class SoundFolder {
public:
    // The QTemporaryDir member gives each SoundFolder its own folder, which is removed with it, so
    // no case sees files left by another.
    SoundFolder()
    {
        testsupport::writeWav(file("long.wav"), 1000);
        testsupport::writeWav(file("short.wav"), 300);
        // The text begins with the letters RIFF, so a reader must look past the first four bytes
        // to reject it.
        testsupport::writeText(file("text.wav"), QStringLiteral("RIFF? not really"));
        QDir(m_dir.path()).mkdir(QStringLiteral("folder.wav"));
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

struct Request {
    // The time is counted from the start of the case, not from the previous request.
    std::uint32_t at;     // ms after the case began
    const char* file;     // name in the sound folder; "" for the empty name
    unsigned flags;
    int result;           // 0 or non-zero (given as 1)
    const char* playing;  // what plays right after the request; "" for nothing
};

struct ChannelCase {
    std::string name;
    std::vector<Request> requests;
};

class SoundChannelRules : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(SoundChannelRules, AnswersAndPlaysAsTheRulesSay)
{
    SoundFolder folder;
    FakeClock clock;
    FakeSound sound(clock);
    const std::uint32_t begin = clock.tickCount();
    for (const Request& r : GetParam().requests) {
        // Advances by the gap from the time already passed. Requests at 500 and then 999 advance
        // the clock by 500 and then by 499. Times must not go down, because the difference is
        // unsigned.
        clock.advance(r.at - (clock.tickCount() - begin));
        // An empty name in the table becomes a null QString, not a path to the folder itself.
        const QString file = *r.file ? folder.file(QString::fromLatin1(r.file)) : QString();
        const int result = sound.sndPlaySoundA(file, r.flags);
        SCOPED_TRACE(::testing::Message() << "request for '" << r.file << "' at " << r.at);
        EXPECT_EQ(result != 0, r.result != 0);
        // Only the file name is compared, because the folder's path differs on each run.
        EXPECT_EQ(QFileInfo(sound.playing()).fileName().toStdString(), std::string(r.playing));
        EXPECT_EQ(sound.isPlaying(), *r.playing != 0);
    }
}

// Each case takes its test name from ChannelCase::name, so names must be unique identifiers. In
// the first case, long.wav lasts 1000 ms: it still plays at 999 and refuses short.wav, then ends
// exactly at 1000, where the NoStop request is accepted.
INSTANTIATE_TEST_SUITE_P(
    FakeSound, SoundChannelRules,
    ::testing::Values(
        ChannelCase{"NoStopRequestIsRefusedWhileASoundPlaysAndAcceptedAfter",
                    {{0, "long.wav", kAsync, 1, "long.wav"},
                     {500, "short.wav", kNoStop, 0, "long.wav"},
                     {999, "short.wav", kNoStop, 0, "long.wav"},
                     {1000, "short.wav", kNoStop, 1, "short.wav"}}},
        ChannelCase{"RequestWithoutNoStopCutsThePlayingSoundOff",
                    {{0, "long.wav", kAsync, 1, "long.wav"}, {100, "short.wav", kAsync, 1, "short.wav"},
                     {400, "", kAsync, 0, ""}}},
        ChannelCase{"UnplayableFileStillStopsThePlayingSound",
                    {{0, "long.wav", kAsync, 1, "long.wav"}, {100, "missing.wav", kAsync, 0, ""},
                     {110, "long.wav", kAsync, 1, "long.wav"}, {120, "text.wav", kAsync, 0, ""},
                     {130, "long.wav", kAsync, 1, "long.wav"}, {140, "folder.wav", kAsync, 0, ""}}},
        ChannelCase{"EmptyNameStopsAndPlaysNothing",
                    {{0, "long.wav", kAsync, 1, "long.wav"}, {10, "", kAsync, 0, ""}, {20, "", kAsync, 0, ""}}},
        ChannelCase{"NoStopRequestForAnUnplayableFileGivesSilenceAndZero",
                    {{0, "missing.wav", kNoStop, 0, ""}, {10, "text.wav", kNoStop, 0, ""}}},
        ChannelCase{"RefusedNoStopRequestForAnUnplayableFileLeavesTheSoundPlaying",
                    {{0, "long.wav", kAsync, 1, "long.wav"}, {10, "missing.wav", kNoStop, 0, "long.wav"}}},
        ChannelCase{"LoopRepeatsUntilReplaced",
                    {{0, "short.wav", kLoop, 1, "short.wav"}, {5000, "long.wav", kNoStop, 0, "short.wav"},
                     {6000, "long.wav", kAsync, 1, "long.wav"}, {7000, "long.wav", kNoStop, 1, "long.wav"}}},
        ChannelCase{"LoopRepeatsUntilStopped",
                    {{0, "short.wav", kLoop, 1, "short.wav"}, {60000, "", kAsync, 0, ""},
                     {60001, "short.wav", kNoStop, 1, "short.wav"}}}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return info.param.name; });

TEST(FakeSound, SynchronousRequestReturnsAtTheSoundsEndWithoutFiringTimers)
{
    SoundFolder folder;
    FakeClock clock;
    FakeSound sound(clock);
    // The 10 ms timer is due about a hundred times during the 1000 ms sound, yet it must not fire
    // inside the call.
    auto timer = clock.createTimer();
    int ticks = 0;
    timer->setInterval(10);
    timer->setOnTick([&] { ++ticks; });
    timer->start();
    const std::uint32_t begin = clock.tickCount();

    EXPECT_NE(sound.sndPlaySoundA(folder.file(QStringLiteral("long.wav")), SND_NODEFAULT), 0);

    EXPECT_EQ(clock.tickCount() - begin, 1000u);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(clock.pauses.empty()); // not one of the program's own pauses
    clock.advance(0);
    EXPECT_EQ(ticks, 1); // the missed ticks come as one
}

TEST(FakeSound, SynchronousLoopPlaysOnceInsteadOfBlockingForever)
{
    SoundFolder folder;
    FakeClock clock;
    FakeSound sound(clock);
    const std::uint32_t begin = clock.tickCount();
    // A synchronous loop would never return, so the clock moves once by the 300 ms of short.wav.
    EXPECT_NE(sound.sndPlaySoundA(folder.file(QStringLiteral("short.wav")), SND_NODEFAULT | SND_LOOP), 0);
    EXPECT_EQ(clock.tickCount() - begin, 300u);
    EXPECT_FALSE(sound.isPlaying());
}

TEST(FakeSound, RecordsRequestsAndWhatWasHeard)
{
    SoundFolder folder;
    testsupport::writeWav(folder.file(QStringLiteral("_silent.wav")), 50);
    FakeClock clock;
    FakeSound sound(clock);
    // The name is given in capitals, yet it still sets the length of long.wav. The accepted
    // request at 20 ms shows that long.wav ended after 20 ms and not after its 1000 ms.
    sound.setDuration(QStringLiteral("LONG.WAV"), 20);
    sound.sndPlaySoundA(folder.file(QStringLiteral("long.wav")), kAsync);
    sound.sndPlaySoundA(folder.file(QStringLiteral("_silent.wav")), kNoStop); // refused
    clock.advance(20);
    sound.sndPlaySoundA(folder.file(QStringLiteral("_silent.wav")), kNoStop); // accepted
    sound.sndPlaySoundA(folder.file(QStringLiteral("missing.wav")), kAsync);

    ASSERT_EQ(sound.requests.size(), 4u);
    EXPECT_EQ(sound.requests[1].result, 0);
    EXPECT_EQ(sound.requests[2].time - sound.requests[0].time, 20u);
    EXPECT_EQ(sound.requests[3].flags, kAsync);
    // started() holds only the accepted requests: neither the refused request nor missing.wav
    // appears.
    EXPECT_EQ(sound.started(), (QStringList{"long.wav", "_silent.wav"}));
    EXPECT_EQ(sound.heard(), (QStringList{"long.wav"}));
}

TEST(FakeSound, AFileWhoseNameIsNotUtf8PlaysUnderItsOwnBytes)
{
    SoundFolder folder;
    const QString carrier = folder.file(QStringLiteral("short.wav"));
    // The name as a listing gives it: "TST" + byte 0xE9 + ".wav".
    const QString path = platform::joinPath(QFileInfo(carrier).path(),
                                            platform::pathFromNative("TST\xE9.wav"));
    // Both sides use native bytes, so the file on disk carries byte 0xE9 as it is. The path built
    // by pathFromNative must lead back to those same bytes for the sound to play.
    ASSERT_EQ(rename(QFile::encodeName(carrier).constData(), platform::nativePath(path).constData()), 0);
    FakeClock clock;
    FakeSound sound(clock);
    const std::uint32_t begin = clock.tickCount();
    EXPECT_NE(sound.sndPlaySoundA(path, SND_NODEFAULT), 0);
    EXPECT_EQ(clock.tickCount() - begin, 300u) << "played for the sound's length, not refused";
}

} // namespace
