// The processor cost of a playing sound, run after run: the game's sound output against
// `paplay --latency-msec=80` (the same buffering) of the same file on the same server, in one
// run of this program, on a PulseAudio server of its own with a null sink (44.1 kHz stereo).
//
// Each run plays a 12 s tone (22.05 kHz mono, as the cards' files are) once through a game's
// output and once by paplay, and measures each from 1 s to 9 s after the sound was asked for
// (paplay: after it was started, so its start-up is left out as the game's connection is):
// - processor time: the sum over the threads (`/proc/PID/task/TID/schedstat`), for the game
//   every thread but its main thread (which only waits for the benchmark's commands), so the
//   output's feeding and decoding threads; for paplay its whole process;
// - wakeups: context switches (voluntary + preempted, `/proc/PID/task/TID/status`) of the
//   game's feeding thread ("sound output") against paplay's.
// The game's output runs in a child process (this program started with --cost-child): the
// sound module loaded as the programs load it, its DeviceOutput made and prepared.
//
// The runs take turns among what came before them on the server, as a player's desktop may
// have had it:
//   steady     nothing;
//   stopped    the server stopped for 5 s (SIGSTOP) and resumed, then a new game;
//   restarted  the server killed and started again, then a new game;
//   sequence   a game whose output exists before the server starts; the server started, a
//              sound heard; killed during a sound and started again, a sound heard; stopped
//              for 5 s during a sound (its time runs out) and resumed; then this same game
//              plays the measured tone;
//   after      the same sequence with another game, which then ends, and a new game.
//
// Usage: bench_sound_cost [runs] [kinds]   (defaults 25 and all; kinds: a comma-separated
// list of the names above)
#include "bench_process.h"
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kSinkRate = 44100;
constexpr int kSinkChannels = 2;
constexpr int kToneRate = 22050;
constexpr int kToneSeconds = 12;
constexpr auto kFrom = std::chrono::seconds(1);
constexpr auto kTo = std::chrono::seconds(9);
constexpr char kChildFlag[] = "--cost-child";

// The child: a game's sound output. "play FILE" plays a file, "stop" cuts it; every command
// is answered once it was handed to the output.
int costChild(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    platform::SoundModule* module = nullptr;
    const std::unique_ptr<platform::DeviceOutput> output = preparedOutput(module);
    if (!output)
        return 1;
    writeLine(1, "ready");
    for (;;) {
        const std::string command = readLine(0);
        if (command.rfind("play ", 0) == 0) {
            std::shared_ptr<platform::SoundStream> sound = module->openWav(QByteArray::fromStdString(command.substr(5)));
            writeLine(1, sound && output->play(sound, false) ? "playing" : "silent");
        } else if (command == "stop") {
            output->stop();
            writeLine(1, "stopped");
        } else {
            return 0;
        }
    }
}

void endProcess(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// One thread's figures at a moment.
struct ThreadFigures {
    std::string name;
    long long cpuNs = 0;
    long long switches = 0;
};

std::map<int, ThreadFigures> threadsOf(pid_t pid)
{
    std::map<int, ThreadFigures> threads;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return threads;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = base + "/" + entry->d_name;
        ThreadFigures figures;
        std::ifstream(task + "/schedstat") >> figures.cpuNs;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Name:", 0) == 0)
                figures.name = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                     line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                figures.switches += std::atoll(line.c_str() + line.find(':') + 1);
        }
        threads[std::atoi(entry->d_name)] = figures;
    }
    closedir(dir);
    return threads;
}

// What a process's threads spent between two moments: processor time of all of them but
// `leaveOut`, and the wakeups of those named `wakeName` (all when empty).
struct Span {
    double cpuMs = 0;
    long long wakeups = 0;
    double feederMs = 0;
};

Span spanBetween(const std::map<int, ThreadFigures>& before, const std::map<int, ThreadFigures>& after, int leaveOut,
                 const std::string& wakeName)
{
    Span span;
    for (const auto& [tid, end] : after) {
        if (tid == leaveOut)
            continue;
        const auto start = before.find(tid);
        const long long cpu = end.cpuNs - (start == before.end() ? 0 : start->second.cpuNs);
        const long long switches = end.switches - (start == before.end() ? 0 : start->second.switches);
        span.cpuMs += double(cpu) / 1e6;
        if (wakeName.empty() || end.name == wakeName) {
            span.wakeups += switches;
            if (!wakeName.empty())
                span.feederMs += double(cpu) / 1e6;
        }
    }
    return span;
}

class GameChild {
public:
    bool start(const std::string& self, const QString& server)
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return false;
        setenv("PULSE_SERVER", server.toLocal8Bit().constData(), 1);
        m_pid = spawn({self, kChildFlag}, toChild[0], fromChild[1]);
        close(toChild[0]);
        close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        return readLine(m_out) == "ready";
    }
    bool ask(const std::string& command)
    {
        return writeLine(m_in, command) && !readLine(m_out).empty();
    }
    pid_t pid() const { return m_pid; }
    ~GameChild()
    {
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
        if (m_pid > 0)
            endProcess(m_pid);
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

void sleepUntil(Steady::time_point when)
{
    std::this_thread::sleep_until(when);
}

// The game plays the tone; its span from 1 s to 9 s.
Span measureGame(GameChild& game, const std::string& tone)
{
    const auto asked = Steady::now();
    game.ask("play " + tone);
    sleepUntil(asked + kFrom);
    const auto before = threadsOf(game.pid());
    sleepUntil(asked + kTo);
    const auto after = threadsOf(game.pid());
    game.ask("stop");
    return spanBetween(before, after, game.pid(), "sound output");
}

Span measurePaplay(const std::string& tone, const QString& server)
{
    const auto started = Steady::now();
    const pid_t pid = spawn({"paplay", "--latency-msec=80", "--server=" + server.toStdString(), tone});
    sleepUntil(started + kFrom);
    const auto before = threadsOf(pid);
    sleepUntil(started + kTo);
    const auto after = threadsOf(pid);
    endProcess(pid);
    return spanBetween(before, after, -1, "");
}

// A sound heard (or not) for a while, then cut.
void playFor(GameChild& game, const std::string& file, std::chrono::milliseconds length)
{
    game.ask("play " + file);
    std::this_thread::sleep_for(length);
}

// What the stalled-server tests put a server and a game through, the game's output made
// before the server is there.
bool troubleSequence(testsupport::NullSinkServer& server, GameChild& game, const std::string& self,
                     const std::string& second)
{
    server.kill();
    if (!game.start(self, server.address()))
        return false;
    playFor(game, second, std::chrono::milliseconds(1200)); // silent: no server
    if (!server.start())
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    playFor(game, second, std::chrono::milliseconds(1200));
    playFor(game, second, std::chrono::milliseconds(300));
    server.kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    if (!server.start())
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    playFor(game, second, std::chrono::milliseconds(1200));
    playFor(game, second, std::chrono::milliseconds(300));
    server.pause(true);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    server.pause(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    return true;
}

bool writeTone(const QString& path, int seconds)
{
    return testsupport::writeToneWav(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kToneRate, 1, seconds * kToneRate);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0)
        return costChild(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    std::vector<std::string> kinds = {"steady", "stopped", "restarted", "sequence", "after"};
    if (argc > 2) {
        kinds.clear();
        std::stringstream list(argv[2]);
        for (std::string kind; std::getline(list, kind, ',');)
            kinds.push_back(kind);
    }
    QCoreApplication application(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    if (QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty()) {
        std::printf("paplay is not installed\n");
        return 1;
    }
    testsupport::NullSinkServer server(kSinkRate, kSinkChannels);
    if (!server.whyNot().isEmpty()) {
        std::printf("no sound server: %s\n", qPrintable(server.whyNot()));
        return 1;
    }
    QTemporaryDir dir;
    const QString tonePath = dir.filePath(QStringLiteral("tone.wav"));
    const QString secondPath = dir.filePath(QStringLiteral("second.wav"));
    if (!writeTone(tonePath, kToneSeconds) || !writeTone(secondPath, 1))
        return 1;
    const std::string tone = QFile::encodeName(tonePath).toStdString();
    const std::string second = QFile::encodeName(secondPath).toStdString();
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;

    std::printf("%d runs; a %d s tone, measured from %lld to %lld s; load average at the start: ", runs, kToneSeconds,
                (long long)kFrom.count(), (long long)kTo.count());
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    std::printf("| run | before it | game ms (feeding thread) | paplay ms | ratio | wakeups game / paplay |\n"
                "|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    std::vector<double> ratios, gameMs, paplayMs, wakeRatios;
    std::map<std::string, std::vector<double>> byKind;
    for (int run = 0; run < runs; ++run) {
        const std::string& kind = kinds[size_t(run) % kinds.size()];
        GameChild game;
        if (kind == "stopped") {
            server.pause(true);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            server.pause(false);
        } else if (kind == "restarted") {
            server.kill();
            if (!server.start())
                break;
        } else if (kind == "sequence" || kind == "after") {
            GameChild first;
            if (!troubleSequence(server, kind == "sequence" ? game : first, self, second))
                break;
        }
        if (kind != "sequence" && !game.start(self, server.address()))
            break;
        Span g, p;
        // Both go first in turn.
        if (run % 2 == 0) {
            g = measureGame(game, tone);
            p = measurePaplay(tone, server.address());
        } else {
            p = measurePaplay(tone, server.address());
            g = measureGame(game, tone);
        }
        const double r = p.cpuMs > 0 ? g.cpuMs / p.cpuMs : 0;
        ratios.push_back(r);
        gameMs.push_back(g.cpuMs);
        paplayMs.push_back(p.cpuMs);
        wakeRatios.push_back(p.wakeups > 0 ? double(g.wakeups) / double(p.wakeups) : 0);
        byKind[kind].push_back(r);
        std::printf("| %d | %s | %.1f (%.1f) | %.1f | %s%.2f%s | %lld / %lld |\n", run + 1, kind.c_str(), g.cpuMs,
                    g.feederMs, p.cpuMs, r > 2 ? "**" : "", r, r > 2 ? "**" : "", g.wakeups, p.wakeups);
        std::fflush(stdout);
    }
    if (ratios.empty())
        return 1;
    std::printf("\nratio game/paplay: median %.2f, worst %.2f; medians: game %.1f ms, paplay %.1f ms (%.2f); "
                "wakeups game/paplay: median %.2f, worst %.2f\n",
                median(ratios), *std::max_element(ratios.begin(), ratios.end()), median(gameMs), median(paplayMs),
                median(gameMs) / median(paplayMs), median(wakeRatios),
                *std::max_element(wakeRatios.begin(), wakeRatios.end()));
    for (const auto& [kind, values] : byKind)
        std::printf("  %s: median %.2f, worst %.2f\n", kind.c_str(), median(values),
                    *std::max_element(values.begin(), values.end()));
    std::printf("load average at the end: ");
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    return 0;
}
