// Card sounds on a busy machine: the game's sound output against `paplay --latency-msec=80`,
// side by side in one run, on a PulseAudio server of the benchmark's own with a null sink.
//
// A 2 s test sound (44.1 kHz, 16-bit stereo, the sink's own format, so nothing is resampled
// and the sink's monitor gives back the exact samples: a steady 440 Hz sine on the left, and
// on the right a slow rise that marks which frame of the file each frame is) is played N
// times through the game's output and N times by paplay, in turn (game, paplay, game, ...), each sound
// waited for to its end and followed by half a second of quiet. This is done twice: on the
// machine as it is, and with every processor taken by a busy loop (one process per
// processor, started and ended here).
//
// The game's output runs in a child process of its own (this program started again with
// --game-output): the sound module's DeviceOutput, loaded as the programs load it, plays the
// file; the child's main thread only asks the parent what to do and polls the output every
// 10 ms, as the board's timer does. So that both sides are measured as whole programs of the
// same kind, the game's figures are the child's processor time and context switches over
// every thread but its main thread (getrusage of the process less that of the main thread,
// which also counts threads that have ended), from just before each sound is asked for to
// the moment the output reports its end; paplay's are its whole process (wait4), from its
// start to its end, so they include its start-up and its connection to the server, which the
// game's output makes once.
//
// Gaps: the sink's monitor is recorded the whole time (parec). The recording is cut into
// one piece per sound at the moments the sounds were asked for; in each piece the sound runs
// from its first to its last frame that is not silence, and a gap is a run of at least 5 ms
// of frames that are exactly zero inside it (no frame of the test sound is zero on both
// channels, and a null sink adds nothing: the stream running dry is the only source of
// zeros). The mark tells besides which samples never reached the sink (skipped inside or cut
// at the end); samples missing at the very start are counted apart: the first milliseconds
// of a new stream can be lost on the way to the sink (paplay's too), which is the start's
// matter, not a gap.
//
// Usage: bench_sound_load [sounds] [seconds per sound]   (defaults 20 and 2)
#include "bench_process.h"
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kGapMs = 5;
constexpr int kQuietBetweenMs = 500;
constexpr char kChildFlag[] = "--game-output";

volatile sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// Processor time in microseconds and context switches.
struct Usage {
    long long cpuUs = 0;
    long long voluntary = 0;
    long long involuntary = 0;
    Usage& operator+=(const Usage& o)
    {
        cpuUs += o.cpuUs;
        voluntary += o.voluntary;
        involuntary += o.involuntary;
        return *this;
    }
};

Usage usageOf(const rusage& r)
{
    return {(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000LL + r.ru_utime.tv_usec + r.ru_stime.tv_usec,
            r.ru_nvcsw, r.ru_nivcsw};
}

// Every thread of this process but the calling one (the process's figures count threads
// that have ended too).
Usage otherThreads()
{
    rusage self{}, thread{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_THREAD, &thread);
    const Usage all = usageOf(self), mine = usageOf(thread);
    return {all.cpuUs - mine.cpuUs, all.voluntary - mine.voluntary, all.involuntary - mine.involuntary};
}

// The child: the game's sound output, playing the file whenever the parent writes "play".
int gameOutputChild(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    platform::SoundModule* module = nullptr;
    const std::unique_ptr<platform::DeviceOutput> output = preparedOutput(module);
    if (!output)
        return 1;
    const QByteArray file = argv[2];
    writeLine(1, "ready");
    for (std::string command = readLine(0); command == "play"; command = readLine(0)) {
        std::shared_ptr<platform::SoundStream> sound = module->openWav(file);
        if (!sound) {
            writeLine(1, "error cannot open the sound");
            return 1;
        }
        const auto longest = Steady::now() + std::chrono::milliseconds(sound->durationMs() + 10000);
        const Usage before = otherThreads();
        bool played = output->play(sound, false);
        while (played && output->isActive() && Steady::now() < longest) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const Usage after = otherThreads();
        const bool late = Steady::now() >= longest;
        if (late)
            output->stop();
        writeLine(1, std::string(!played ? "silent" : late ? "late" : "ended") + " " +
                         std::to_string(after.cpuUs - before.cpuUs) + " " +
                         std::to_string(after.voluntary - before.voluntary) + " " +
                         std::to_string(after.involuntary - before.involuntary));
    }
    return 0;
}

// One busy loop per processor, as processes of their own.
class BusyLoops {
public:
    void start(int count)
    {
        const pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                signal(SIGINT, SIG_DFL);
                signal(SIGTERM, SIG_DFL);
                if (getppid() != parent)
                    _exit(1);
                for (;;)
                    asm volatile("" ::: "memory");
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    void end()
    {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
        m_pids.clear();
    }
    ~BusyLoops() { end(); }

private:
    std::vector<pid_t> m_pids;
};

// The sink's monitor, recorded by parec the whole time; each piece counted as it arrives.
class Recorder {
public:
    bool start(const QString& server)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        m_pid = spawn({"parec", "--server=" + server.toStdString(), "--device=belltrove.monitor", "--raw",
                       "--format=s16le", "--rate=" + std::to_string(kRate),
                       "--channels=" + std::to_string(kChannels), "--latency-msec=10"},
                      -1, fds[1]);
        close(fds[1]);
        m_fd = fds[0];
        m_reader = std::thread([this] {
            std::vector<char> piece(65536);
            std::vector<char> odd;
            for (;;) {
                const ssize_t got = read(m_fd, piece.data(), piece.size());
                if (got <= 0)
                    break;
                const std::lock_guard lock(m_mutex);
                odd.insert(odd.end(), piece.begin(), piece.begin() + got);
                const size_t whole = odd.size() / 2 * 2;
                const size_t at = m_samples.size();
                m_samples.resize(at + whole / 2);
                std::memcpy(m_samples.data() + at, odd.data(), whole);
                odd.erase(odd.begin(), odd.begin() + long(whole));
            }
        });
        return m_pid > 0;
    }
    // Frames recorded so far.
    size_t frames()
    {
        const std::lock_guard lock(m_mutex);
        return m_samples.size() / kChannels;
    }
    std::vector<std::int16_t> stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        const std::lock_guard lock(m_mutex);
        return m_samples;
    }
    ~Recorder() { stop(); }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::vector<std::int16_t> m_samples;
};

// The game's output in its child process.
class GameOutputChild {
public:
    bool start(const std::string& self, const std::string& file, const QString& server)
    {
        m_self = self;
        m_file = file;
        m_server = server;
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return false;
        setenv("PULSE_SERVER", server.toLocal8Bit().constData(), 1);
        m_pid = spawn({self, kChildFlag, file}, toChild[0], fromChild[1]);
        close(toChild[0]);
        close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        const std::string said = readLine(m_out);
        if (said != "ready")
            std::fprintf(stderr, "the game's output did not start: %s\n", said.c_str());
        return said == "ready";
    }
    // Plays the sound once; false when it did not end as a sound should.
    bool play(Usage* usage, std::string* how)
    {
        if (!writeLine(m_in, "play"))
            return false;
        const std::string said = readLine(m_out);
        char word[16] = {};
        Usage u;
        if (std::sscanf(said.c_str(), "%15s %lld %lld %lld", word, &u.cpuUs, &u.voluntary, &u.involuntary) != 4) {
            *how = said.empty() ? "no answer" : said;
            int status = 0;
            // Nothing said: asked to stop (the read was interrupted), or the child is gone.
            if (said.empty() && !g_stop && waitpid(m_pid, &status, 0) == m_pid) {
                m_pid = -1;
                *how = WIFSIGNALED(status) ? "the process died of signal " + std::to_string(WTERMSIG(status))
                                           : "the process ended with " + std::to_string(WEXITSTATUS(status));
            }
            return false;
        }
        *usage = u;
        *how = word;
        return *how == "ended";
    }
    bool running() const { return m_pid > 0; }
    void end()
    {
        if (m_in >= 0) {
            writeLine(m_in, "quit");
            close(m_in);
            m_in = -1;
        }
        if (m_pid > 0) {
            const auto until = Steady::now() + std::chrono::seconds(5);
            while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
                if (Steady::now() > until) {
                    kill(m_pid, SIGKILL);
                    waitpid(m_pid, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            m_pid = -1;
        }
        if (m_out >= 0)
            close(m_out);
        m_out = -1;
    }
    ~GameOutputChild() { end(); }

    // Started again after it died: the sounds after go on being measured.
    bool restart()
    {
        end();
        return start(m_self, m_file, m_server);
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_self, m_file;
    QString m_server;
};

// paplay of the file, waited for to its end; false when it failed.
bool paplay(const std::string& file, const QString& server, Usage* usage)
{
    const pid_t pid = spawn({"paplay", "--server=" + server.toStdString(), "--latency-msec=80", file});
    if (pid <= 0)
        return false;
    int status = 0;
    rusage r{};
    while (wait4(pid, &status, 0, &r) < 0 && errno == EINTR)
        if (g_stop)
            kill(pid, SIGTERM);
    *usage = usageOf(r);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The test sound: a steady 440 Hz sine at +-8000 on the left, and on the right a slow rise
// from kMarkLow to kMarkHigh that tells which frame of the file a frame at the sink is (to
// a few frames), so lost samples are found wherever they were lost. No frame of it is
// silence.
constexpr int kMarkLow = 1000, kMarkHigh = 30000;

bool writeTestSound(const QString& path, long long frames)
{
    std::vector<short> samples;
    for (long long i = 0; i < frames; ++i) {
        samples.push_back(short(std::lround(8000 * std::sin(2 * M_PI * 440.0 * double(i) / kRate))));
        samples.push_back(short(kMarkLow + (kMarkHigh - kMarkLow) * i / frames));
    }
    return testsupport::writePcm16Wav(path, kRate, kChannels, samples);
}

struct Heard {
    bool found = false;
    int gaps = 0;
    double worstGapMs = 0;
    double lostInsideMs = 0; // samples of the middle that never came, gaps left out
    double lostAtStartMs = 0;
    double lostAtEndMs = 0;
};

// The sound in frames [from, to) of the recording.
Heard listen(const std::vector<std::int16_t>& recording, size_t from, size_t to, long long fileFrames)
{
    const size_t frames = recording.size() / kChannels;
    to = std::min(to, frames);
    const auto silent = [&](size_t f) {
        return recording[f * kChannels] == 0 && recording[f * kChannels + 1] == 0;
    };
    const auto fileFrame = [&](size_t f) {
        return double(recording[f * kChannels + 1] - kMarkLow) * double(fileFrames) / (kMarkHigh - kMarkLow);
    };
    const auto ms = [](double frames) { return std::max(0.0, 1000.0 * frames / kRate); };
    Heard heard;
    size_t first = from;
    while (first < to && silent(first))
        ++first;
    size_t last = to;
    while (last > first && silent(last - 1))
        --last;
    if (first >= last)
        return heard;
    heard.found = true;
    const size_t gapFrames = size_t(kRate) * kGapMs / 1000;
    size_t sounding = 0;
    for (size_t f = first; f < last;) {
        if (!silent(f)) {
            ++sounding;
            ++f;
            continue;
        }
        size_t end = f;
        while (end < last && silent(end))
            ++end;
        if (end - f >= gapFrames) {
            ++heard.gaps;
            heard.worstGapMs = std::max(heard.worstGapMs, ms(double(end - f)));
        }
        f = end;
    }
    // The mark is exact to (kMarkHigh - kMarkLow) / fileFrames of a frame: allow 1 ms.
    const double span = fileFrame(last - 1) - fileFrame(first) + 1;
    heard.lostInsideMs = ms(span - double(sounding)) > 1.0 ? ms(span - double(sounding)) : 0.0;
    heard.lostAtStartMs = ms(fileFrame(first));
    heard.lostAtEndMs = ms(double(fileFrames - 1) - fileFrame(last - 1));
    return heard;
}

struct Side {
    int sounds = 0;
    int failed = 0;   // not played, or not ended as a sound ends
    int notFound = 0; // nothing reached the sink
    int died = 0;     // the game's output process died while playing
    int gaps = 0;
    int withGaps = 0;
    double worstGapMs = 0;
    int withLoss = 0; // samples lost inside or at the end, without a gap
    double worstLossMs = 0;
    double worstStartLostMs = 0;
    Usage usage;
};

struct Phase {
    const char* name = "";
    Side game, paplay;
    Usage paplayStart; // paplay of a file of 10 ms, as many times as the sounds
    double loadBefore = 0, loadAfter = 0;
};

// The benchmark's sound server as a desktop runs it: its threads at a real-time priority
// (desktops give it one through rtkit; PulseAudio asks for 5), so that what is measured is
// how the players feed it, not the server waiting for a processor. False when this process
// may not give it (not root, no CAP_SYS_NICE): then the server's own stalls count for both.
bool serverInRealTime()
{
    bool all = false;
    QDir processes(QStringLiteral("/proc"));
    for (const QString& entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid ...
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (!line.contains("(pulseaudio)") || fields.size() < 2 || fields[1].toInt() != getpid())
            continue;
        all = true;
        const sched_param priority{5};
        for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            all = sched_setscheduler(task.toInt(), SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) == 0 && all;
    }
    return all;
}

double loadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

// Sleeps `ms`, or less once asked to stop.
void rest(int ms)
{
    const auto until = Steady::now() + std::chrono::milliseconds(ms);
    while (!g_stop && Steady::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void runPhase(Phase& phase, int sounds, long long fileFrames, const std::string& file,
              const std::string& shortFile, const QString& server, GameOutputChild& game)
{
    Recorder recorder;
    if (!recorder.start(server)) {
        std::fprintf(stderr, "parec did not start\n");
        g_stop = 1;
        return;
    }
    rest(300);
    phase.loadBefore = loadAverage();
    std::vector<std::pair<bool, size_t>> marks; // game or paplay, the recording's frame
    std::vector<bool> played;
    for (int i = 0; i < 2 * sounds && !g_stop; ++i) {
        const bool ofGame = i % 2 == 0;
        Side& side = ofGame ? phase.game : phase.paplay;
        marks.push_back({ofGame, recorder.frames()});
        Usage usage;
        bool ok = false;
        if (ofGame) {
            std::string how;
            ok = game.play(&usage, &how);
            if (!ok)
                std::fprintf(stderr, "game output, sound %d: %s\n", i / 2 + 1, how.c_str());
            if (!game.running()) {
                ++side.died;
                if (!game.restart())
                    g_stop = 1;
            }
        } else {
            ok = paplay(file, server, &usage);
            if (!ok)
                std::fprintf(stderr, "paplay, sound %d: failed\n", i / 2 + 1);
        }
        ++side.sounds;
        side.failed += ok ? 0 : 1;
        if (ok)
            side.usage += usage;
        played.push_back(ok);
        rest(kQuietBetweenMs);
    }
    phase.loadAfter = loadAverage();
    const std::vector<std::int16_t> recording = recorder.stop();
    // What paplay's start costs (the program, its libraries, the connection, the file's
    // header), which the game's output pays once per run of the program: paplay of a file
    // of 10 ms, once per sound.
    for (int i = 0; i < sounds && !g_stop; ++i) {
        Usage usage;
        if (paplay(shortFile, server, &usage))
            phase.paplayStart += usage;
        rest(50);
    }
    for (size_t k = 0; k < marks.size(); ++k) {
        const size_t to = k + 1 < marks.size() ? marks[k + 1].second : recording.size() / kChannels;
        const Heard heard = listen(recording, marks[k].second, to, fileFrames);
        Side& side = marks[k].first ? phase.game : phase.paplay;
        if (!heard.found) {
            ++side.notFound;
            continue;
        }
        side.gaps += heard.gaps;
        side.withGaps += heard.gaps > 0 ? 1 : 0;
        side.worstGapMs = std::max(side.worstGapMs, heard.worstGapMs);
        const double lost = heard.lostInsideMs + (heard.lostAtEndMs > 1.0 ? heard.lostAtEndMs : 0.0);
        side.withLoss += lost > 0 ? 1 : 0;
        side.worstLossMs = std::max(side.worstLossMs, lost);
        side.worstStartLostMs = std::max(side.worstStartLostMs, heard.lostAtStartMs);
        if (heard.gaps > 0 || lost > 0)
            std::printf("  %s, %s, sound %zu: %d gap(s), worst %.1f ms; %.1f ms lost inside, %.1f ms at the end\n",
                        phase.name, marks[k].first ? "game output" : "paplay", k / 2 + 1, heard.gaps,
                        heard.worstGapMs, heard.lostInsideMs, heard.lostAtEndMs);
    }
}

void printSide(const char* phase, const char* name, const Side& s, double soundSeconds)
{
    // Processor time and wakeups per second of the sounds that played to their end.
    const double seconds = soundSeconds * std::max(1, s.sounds - s.failed);
    const double cpuMs = double(s.usage.cpuUs) / 1000.0;
    std::printf("| %s | %s | %d / %d | %.1f ms | %d / %.1f ms | %.1f ms | %.1f ms | %.2f %% | %.0f (%.0f + %.0f) | "
                "%d / %d / %d |\n",
                phase, name, s.gaps, s.withGaps, s.worstGapMs, s.withLoss, s.worstLossMs, s.worstStartLostMs,
                cpuMs / seconds * 8.0, cpuMs / seconds / 10.0, double(s.usage.voluntary + s.usage.involuntary) / seconds,
                double(s.usage.voluntary) / seconds, double(s.usage.involuntary) / seconds, s.failed, s.notFound, s.died);
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : (a > 0 ? INFINITY : 1.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], kChildFlag) == 0)
        return gameOutputChild(argc, argv);

    const int sounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const double soundSeconds = argc > 2 ? std::max(0.1, std::atof(argv[2])) : 2.0;
    QCoreApplication application(argc, argv);
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A child that died must not end the benchmark at its next command.
    signal(SIGPIPE, SIG_IGN);

    for (const char* tool : {"paplay", "parec"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("%s is not installed\n", tool);
            return 1;
        }
    testsupport::NullSinkServer server(kRate, kChannels);
    if (!server.whyNot().isEmpty()) {
        std::printf("no sound server: %s\n", qPrintable(server.whyNot()));
        return 1;
    }
    const bool realTime = serverInRealTime();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    const long long fileFrames = std::llround(soundSeconds * kRate);
    if (!writeTestSound(path, fileFrames))
        return 1;
    const std::string file = QFile::encodeName(path).toStdString();
    const QString shortPath = dir.filePath(QStringLiteral("short.wav"));
    if (!writeTestSound(shortPath, kRate / 100))
        return 1;
    const std::string shortFile = QFile::encodeName(shortPath).toStdString();

    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    GameOutputChild game;
    if (!game.start(self, file, server.address()))
        return 1;
    // One sound of each first, not counted: the output connects, and an idle null sink
    // first plays out a block of up to 2 s.
    {
        Usage unused;
        std::string how;
        game.play(&unused, &how);
        paplay(file, server.address(), &unused);
    }

    const int processors = int(sysconf(_SC_NPROCESSORS_ONLN));
    Phase quiet, loaded;
    quiet.name = "quiet";
    loaded.name = "loaded";
    std::printf("%d sounds of %.1f s each way (44.1 kHz, 16-bit stereo: a 440 Hz sine and a rising mark); gaps: "
                ">= %d ms of exact silence inside a sound\n",
                sounds, soundSeconds, kGapMs);
    std::fflush(stdout);
    runPhase(quiet, sounds, fileFrames, file, shortFile, server.address(), game);
    BusyLoops busy;
    if (!g_stop) {
        busy.start(processors);
        rest(1000);
        runPhase(loaded, sounds, fileFrames, file, shortFile, server.address(), game);
        busy.end();
    }
    game.end();
    if (g_stop) {
        std::printf("stopped\n");
        return 1;
    }

    std::printf("\nthe sound server's threads: %s\n", realTime ? "real-time priority (SCHED_FIFO 5)"
                                                                : "normal priority (a real-time one was refused)");
    std::printf("quiet: load average %.1f to %.1f; loaded: %d busy loops, load average %.1f to %.1f\n\n",
                quiet.loadBefore, quiet.loadAfter, processors, loaded.loadBefore, loaded.loadAfter);
    std::printf("| machine | output | gaps / sounds with gaps | worst gap | sounds with samples lost / worst | "
                "start lost at the monitor, worst | CPU per 8 s of sound | of a core | "
                "wakeups/s (voluntary + preempted) | failed / not heard / died |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Phase* p : {&quiet, &loaded}) {
        printSide(p->name, "game output", p->game, soundSeconds);
        printSide(p->name, "paplay --latency-msec=80", p->paplay, soundSeconds);
    }
    std::printf("\npaplay's start (paplay of a 10 ms file), per start:\n");
    for (const Phase* p : {&quiet, &loaded}) {
        const double starts = std::max(1, p->paplay.sounds);
        std::printf("  %s: %.1f ms of processor time, %.0f wakeups\n", p->name,
                    double(p->paplayStart.cpuUs) / 1000.0 / starts,
                    double(p->paplayStart.voluntary + p->paplayStart.involuntary) / starts);
    }
    std::printf("\n| machine | gaps game / paplay | CPU game/paplay | wakeups game/paplay | CPU game/paplay less its "
                "start | wakeups game/paplay less its start |\n|---|---|---|---|---|---|\n");
    for (const Phase* p : {&quiet, &loaded}) {
        // Per sound that played to its end, on each side.
        const double gameSounds = std::max(1, p->game.sounds - p->game.failed);
        const double paplaySounds = std::max(1, p->paplay.sounds - p->paplay.failed);
        const double starts = std::max(1, p->paplay.sounds);
        const Usage& g = p->game.usage;
        const Usage& a = p->paplay.usage;
        const Usage& st = p->paplayStart;
        const double gameCpu = double(g.cpuUs) / gameSounds, paplayCpu = double(a.cpuUs) / paplaySounds;
        const double gameWake = double(g.voluntary + g.involuntary) / gameSounds;
        const double paplayWake = double(a.voluntary + a.involuntary) / paplaySounds;
        const double startCpu = double(st.cpuUs) / starts, startWake = double(st.voluntary + st.involuntary) / starts;
        std::printf("| %s | %d / %d | %.2f | %.2f | %.2f | %.2f |\n", p->name, p->game.gaps, p->paplay.gaps,
                    ratio(gameCpu, paplayCpu), ratio(gameWake, paplayWake), ratio(gameCpu, paplayCpu - startCpu),
                    ratio(gameWake, paplayWake - startWake));
    }
    return 0;
}
