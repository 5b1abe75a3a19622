// A WAV header is outside input: whatever rate, channel count, length or block size it
// claims, a program that plays the file through the real output takes little memory, gives
// the result any sound or any unplayable file gives, and ends in time. Each header is played
// by a program of its own (probe/play_one_sound.cpp), measured from outside.
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

using testsupport::NullSinkServer;
using testsupport::WavHeaderFields;

constexpr double kEndsWithinMs = testsupport::kProgramEndsWithinMs;
// The most a header may add to the program's peak memory over an ordinary file's.
constexpr long kMoreMemoryKbAtMost = 64 * 1024;
// A program that takes more than this is stopped rather than let fill the machine.
constexpr long kMemoryKbStoppedAt = 1024 * 1024;

double monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The resident memory of a process now and at its peak (VmRSS, VmHWM), in kB. Read from
// its own account: a child's rusage would count its parent's memory shared until its exec.
std::pair<long, long> residentKb(pid_t pid)
{
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status)
        return {0, 0};
    char line[256];
    long now = 0;
    long peak = 0;
    while (std::fgets(line, sizeof line, status)) {
        std::sscanf(line, "VmRSS: %ld kB", &now);
        std::sscanf(line, "VmHWM: %ld kB", &peak);
    }
    std::fclose(status);
    return {now, peak};
}

struct Played {
    bool exited = false; // on its own, with status 0
    std::string why;     // else why not
    int result = -1;
    bool playing = false;
    long peakKb = 0;
    double endMs = -1; // from the end's beginning to the process gone
};

Played playInItsOwnProgram(const QString& file, const QString& outputFile)
{
    Played played;
    const QByteArray path = QFile::encodeName(file);
    const QByteArray output = QFile::encodeName(outputFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char program[] = BELLTROVE_PLAY_ONE_SOUND_PROGRAM;
    char playMs[] = "300";
    char* arguments[] = {program, const_cast<char*>(path.constData()), playMs, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        played.why = "could not start it";
        return played;
    }
    const double started = monotonicMs();
    int status = 0;
    rusage usage{};
    double gone = 0;
    for (;;) {
        const pid_t reaped = ::wait4(pid, &status, WNOHANG, &usage);
        if (reaped == pid) {
            gone = monotonicMs();
            break;
        }
        const auto [now, peak] = residentKb(pid);
        played.peakKb = std::max(played.peakKb, peak);
        if (now > kMemoryKbStoppedAt || monotonicMs() - started > 20000) {
            played.why = "stopped: it took more than 1 GB or 20 s";
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return played;
        }
        ::usleep(1000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        played.why = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                         : "exit status " + std::to_string(WEXITSTATUS(status));
        return played;
    }
    FILE* printed = std::fopen(output.constData(), "r");
    long long ending = 0;
    int playing = 0;
    if (!printed || std::fscanf(printed, "result %d playing %d ending %lld", &played.result, &playing, &ending) != 3) {
        if (printed)
            std::fclose(printed);
        played.why = "printed nothing readable";
        return played;
    }
    std::fclose(printed);
    played.exited = true;
    played.playing = playing != 0;
    played.endMs = gone - double(ending) / 1e6;
    return played;
}

struct Header {
    std::string name;
    WavHeaderFields fields;
    std::optional<int> result; // what sndPlaySound gives; nothing: either, as libsndfile takes it
};

// A card sound of 200 ms at 8 kHz, mono 16-bit (3 200 bytes of samples), its header then
// changed. A channel count is given with a block size that matches it, so that only the
// count is outside what the output takes.
const Header kHeaders[] = {
    {"Ordinary", {}, 1},
    {"RateZero", {.sampleRate = 0}, 0},
    {"RateOneHertz", {.sampleRate = 1}, 1}, // libpulse takes any rate from 1 Hz
    {"RateTheMostTheServerIsSaidToTake", {.sampleRate = 384000}, 1},
    {"RateBeyondWhatTheServerTakes", {.sampleRate = 400000}, 0}, // libpulse: 1 % above at most
    {"RateHuge", {.sampleRate = 2147483647}, 0},
    {"RateHugeWith255Channels", {.channels = 255, .sampleRate = 2147483647, .blockAlign = 510}, 0},
    {"ChannelsZero", {.channels = 0, .blockAlign = 0}, 0},
    {"ChannelsTheMostTheServerTakes", {.channels = 32, .blockAlign = 64}, 1},
    {"ChannelsOneAboveThat", {.channels = 33, .blockAlign = 66}, 0},
    {"Channels1024", {.channels = 1024, .blockAlign = 2048}, 0},
    {"Channels65535", {.channels = 65535, .blockAlign = 65534}, 0},
    {"TheMostRateAndChannels", {.channels = 32, .sampleRate = 384000, .blockAlign = 64}, 1},
    {"FramesHuge", {.dataBytes = 0xFFFFFFF0}, 1}, // the file breaks off after its real samples
    {"BlockSizeZero", {.blockAlign = 0}, std::nullopt},
    {"BlockSizeOdd", {.blockAlign = 3}, std::nullopt},
    {"BlockSizeHuge", {.blockAlign = 65535}, std::nullopt},
    {"BitsOdd", {.bitsPerSample = 13}, std::nullopt},
};

TEST(HostileWavHeaders, CostLittleMemoryGiveTheResultOfTheirFormatAndLetTheProgramEndInTime)
{
    NullSinkServer server(22050, 1);
    if (!server.whyNot().isEmpty())
        GTEST_SKIP() << server.whyNot().toStdString();
    server.useInThisProcess();
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.txt"));
    long ordinaryKb = 0;
    for (const Header& header : kHeaders) {
        SCOPED_TRACE(header.name);
        const QString file = dir.filePath(QString::fromStdString(header.name) + QStringLiteral(".wav"));
        ASSERT_TRUE(testsupport::writeWav(file, 200));
        ASSERT_TRUE(testsupport::rewriteWavHeader(file, header.fields));
        const Played played = playInItsOwnProgram(file, printed);
        std::cout << header.name << ": result " << played.result << ", peak " << played.peakKb / 1024
                  << " MB, ended in " << played.endMs << " ms" << std::endl;
        ASSERT_TRUE(played.exited) << played.why;
        if (header.result)
            EXPECT_EQ(played.result, *header.result);
        if (played.result != 1)
            EXPECT_FALSE(played.playing) << "an unplayable file is silence at once";
        if (ordinaryKb == 0)
            ordinaryKb = played.peakKb;
        EXPECT_LT(played.peakKb - ordinaryKb, kMoreMemoryKbAtMost);
        EXPECT_LT(played.endMs, kEndsWithinMs);
    }
}

} // namespace
