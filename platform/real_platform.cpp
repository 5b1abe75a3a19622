#include "platform/real_platform.h"

#include "platform/sound_loader.h"
#include "platform/sound_module/sound_module.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/message_box.h"
#include "platform/processors.h"
#include "platform/sound_channel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStorageInfo>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kMinimumTimerInterval = 10;
// How long the desktop's opener may take to say that nothing can open a file (about 1 s
// seen without a desktop environment, on a busy machine); ending later with a failure, it
// was the program that showed the file.
constexpr int kOpenerAnswerMs = 1500;

class QtTimer : public Timer {
public:
    QtTimer() : m_timer(new QTimer) { m_timer->setTimerType(Qt::PreciseTimer); }
    ~QtTimer() override
    {
        m_timer->stop();
        // The timer may be destroyed from inside its own tick.
        m_timer->deleteLater();
    }
    void setInterval(int milliseconds) override
    {
        m_interval = milliseconds;
        m_timer->setInterval(std::max(milliseconds, kMinimumTimerInterval));
        if (milliseconds <= 0)
            m_timer->stop();
    }
    int interval() const override { return m_interval; }
    void start() override
    {
        // Starting a running timer keeps its interval going, as a window timer does.
        if (m_interval > 0 && !m_timer->isActive())
            m_timer->start();
    }
    void stop() override { m_timer->stop(); }
    bool isRunning() const override { return m_timer->isActive(); }
    void setOnTick(std::function<void()> onTick) override
    {
        QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
        QObject::connect(m_timer, &QTimer::timeout, m_timer,
                         boundToRunningWindow(std::move(onTick)));
    }

private:
    QTimer* m_timer;
    int m_interval = 0;
};

class QtClock : public Clock {
public:
    QtClock() { m_elapsed.start(); }
    std::uint32_t tickCount() const override
    {
        return static_cast<std::uint32_t>(m_elapsed.elapsed());
    }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<QtTimer>(); }
    void pause(std::uint32_t milliseconds) override
    {
        // The thread sleeps rather than spins: a pause handles no event either way (input
        // made meanwhile waits in the queue as before), and a spinning wait kept a processor
        // busy for every synchronous sound and Begin Game's pause. A sleep lasts at least as
        // long as asked, so once it has passed the whole milliseconds left the tick count
        // is past the end.
        const std::uint32_t start = tickCount();
        for (;;) {
            const std::uint32_t passed = ticksBetween(start, tickCount());
            if (passed > milliseconds)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds - passed + 1));
        }
    }
    void processPendingEvents() override { QCoreApplication::processEvents(); }

private:
    QElapsedTimer m_elapsed;
};

class QtMessageBoxes : public MessageBoxService {
public:
    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override
    {
        // The box belongs to the window whose handler asks it, and sits on the innermost
        // such window that is on the screen, modal to that window alone: a window opened
        // meanwhile (a result screen) stays usable. Either window's closing ends the box,
        // declined.
        FormWindow* asker = HandlerScope::innermost();
        FormWindow* shownOn = HandlerScope::innermostShown();
        std::unique_ptr<QMessageBox> owned = makeMessageBox(text, title, icon, buttons, shownOn);
        const QPointer<QMessageBox> box = owned.get();
        if (shownOn)
            box->setWindowModality(Qt::WindowModal);
        std::vector<QPointer<FormWindow>> openWindows;
        for (FormWindow* window : {asker, shownOn}) {
            if (window && !window->released()) {
                window->endsWithWindow(box);
                openWindows.emplace_back(window);
            }
        }
        const int answer = box->exec();
        if (!box)
            owned.release(); // gone with its window
        const bool windowClosed =
            std::any_of(openWindows.begin(), openWindows.end(),
                        [](const QPointer<FormWindow>& window) { return !window || window->released(); });
        if (buttons == MessageButtons::YesNo)
            return answer == QMessageBox::Yes && !windowClosed ? MessageAnswer::Yes
                                                               : MessageAnswer::No;
        return MessageAnswer::Ok;
    }
};

// Run in a started program's process before it runs the program: what this process set for
// itself alone does not pass on. Its writers ignore SIGXFSZ (ignoreFileSizeSignal); a
// started program gets the usual disposition, which an ignored signal would otherwise keep
// across exec.
void asStartedProgram()
{
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(SIGXFSZ, &usual, nullptr);
}

class QtLauncher : public ProgramLauncher {
public:
    bool startProgram(const QString& programPath, const QStringList& arguments) override
    {
        return startOnItsOwn(programPath, arguments);
    }
    void openDocument(const QString& filePath, std::function<void()> cannotOpen) override
    {
        if (runOpener(filePath, cannotOpen))
            return;
        // Without the desktop's opener: what Qt knows of the desktop (its own tools). It
        // can only tell whether one of them started.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(filePath)) && cannotOpen)
            cannotOpen();
    }

private:
    // The desktop's opener, the path one argument; false when there is none. On a desktop
    // it hands the file to the chosen program and ends at once; without one it runs that
    // program itself until it ends. Either way it ends quickly, with a failure status, when
    // no program can show the file: that answer is awaited without holding the window up,
    // and `cannotOpen` runs when it comes. Still running after it, it is showing the file:
    // it lives on, also after the game, and is never killed.
    static bool runOpener(const QString& filePath, const std::function<void()>& cannotOpen)
    {
        auto* opener = new QProcess;
        opener->setProgram(QStringLiteral("xdg-open"));
        opener->setArguments({filePath});
        opener->setStandardInputFile(QProcess::nullDevice());
        opener->setStandardOutputFile(QProcess::nullDevice());
        opener->setStandardErrorFile(QProcess::nullDevice());
        // Its own session, as a detached program: a terminal's hang-up or Ctrl+C that ends
        // the game leaves the editor open.
        opener->setChildProcessModifier([] {
            asStartedProgram();
            ::setsid();
        });
        opener->start();
        if (!opener->waitForStarted()) {
            delete opener;
            return false;
        }
        QElapsedTimer started;
        started.start();
        QObject::connect(opener, &QProcess::finished, opener,
                         [opener, cannotOpen, started](int code, QProcess::ExitStatus status) {
                             const bool failed = status != QProcess::NormalExit || code != 0;
                             if (failed && started.elapsed() <= kOpenerAnswerMs && cannotOpen)
                                 cannotOpen();
                             opener->deleteLater();
                         });
        return true;
    }

    // The started program lives on its own: it holds none of our standard streams open,
    // so whoever reads our output (a terminal, a pipe) is not kept waiting for it; it is in a
    // session of its own and no child of ours (started through a process that ends at once,
    // it is never left for us to collect). It gets the usual signal dispositions and mask
    // (asStartedProgram), which Qt's detached start would not pass on. False when it cannot
    // be run.
    static bool startOnItsOwn(const QString& programPath, const QStringList& arguments)
    {
        std::vector<QByteArray> words{nativePath(programPath)};
        for (const QString& argument : arguments)
            words.push_back(nativePath(argument));
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawnattr_t attributes;
        posix_spawn_file_actions_t actions;
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
        sigset_t none;
        sigset_t usual;
        sigemptyset(&none);
        sigemptyset(&usual);
        sigaddset(&usual, SIGXFSZ);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &usual);
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

        int error = ECHILD;
        int answer[2];
        if (pipe2(answer, O_CLOEXEC) == 0) {
            const pid_t middle = fork();
            if (middle == 0) {
                pid_t started = 0;
                const int spawned =
                    posix_spawnp(&started, argv[0], &actions, &attributes, argv.data(), environ);
                (void)!write(answer[1], &spawned, sizeof spawned);
                _exit(0);
            }
            close(answer[1]);
            if (middle > 0) {
                while (read(answer[0], &error, sizeof error) < 0 && errno == EINTR) {
                }
                while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            close(answer[0]);
        }
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return error == 0;
    }
};

class QtScreen : public ScreenService {
public:
    int widthTwips() const override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().width() * 15 : 0;
    }
};

class SystemRandom : public RandomService {
public:
    void seedFromSecondsSinceMidnight() override
    {
        const int seconds = QTime::currentTime().msecsSinceStartOfDay() / 1000;
        // Mixing the current state in keeps a reseeding within the same second from
        // restarting the sequence.
        m_engine.seed(static_cast<std::uint64_t>(seconds) * 0x9E3779B97F4A7C15ull ^ m_engine());
    }
    // 53 random bits: never 1.0, which a draw of n would turn into n + 1.
    double fraction() override { return double(m_engine() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 m_engine{0};
};

class MountedDrives : public DriveService {
public:
    QStringList drives() const override
    {
        QStringList list;
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
            if (!volume.isValid() || !volume.isReady())
                continue;
            const QString root = volume.rootPath();
            if (root == QLatin1String("/") || root.startsWith(QLatin1String("/media/")) ||
                root.startsWith(QLatin1String("/mnt/")) ||
                root.startsWith(QLatin1String("/run/media/")))
                list << root;
        }
        list.removeDuplicates();
        return list;
    }
    QString driveOf(const QString& folder) const override
    {
        QString best = QStringLiteral("/");
        for (const QString& drive : drives())
            if ((folder == drive || folder.startsWith(drive + QLatin1Char('/'))) &&
                drive.size() > best.size())
                best = drive;
        return best;
    }
};

// The copying threads follow the processors that this process may run on (its affinity, as
// taskset or a container sets it, and a cgroup's share of processor time), not the
// machine's load: other programs' load on processors this one cannot use says nothing, and
// on processors that it shares with busy programs, threads of its own still get their share
// of them, where copying one file after the other would get one thread's share.
class AffinityProcessors : public ProcessorService {
public:
    unsigned copyingThreads() const override
    {
        const unsigned usable = usableProcessors();
        return usable <= 1 ? 0 : std::min(usable, kMostThreads);
    }

private:
    // More gains nothing: the copies then wait for the disk and for each other.
    static constexpr unsigned kMostThreads = 4;

    static unsigned usableProcessors()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        long usable = sched_getaffinity(0, sizeof set, &set) == 0
                          ? CPU_COUNT(&set)
                          : std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        // A cgroup's quota of processor time counts as that many processors, rounded up.
        if (const std::optional<unsigned> limit = cgroupProcessorLimit())
            usable = std::min<long>(usable, long(*limit));
        return unsigned(std::max(1L, usable));
    }
};

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, const QString& title,
                                            MessageIcon icon, MessageButtons buttons,
                                            QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    // Outside text (a player's name, a file name) is never read as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
    box->setIcon(icon == MessageIcon::Critical      ? QMessageBox::Critical
                 : icon == MessageIcon::Information ? QMessageBox::Information
                                                    : QMessageBox::NoIcon);
    if (buttons == MessageButtons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    return box;
}

// Loads the sound module once the program's first window is on the screen: its libraries
// and the sound server's connection are not needed for the first frame, and loaded beside
// it they would slow it down. A sound asked for earlier waits for it (see DeferredSound).
class LoadAfterFirstFrame : public QObject {
public:
    explicit LoadAfterFirstFrame(DeferredSound& sound) : m_sound(sound)
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
        else
            m_sound.load();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued: the window draws its first frame as it handles this event.
            QMetaObject::invokeMethod(this, [this] { m_sound.load(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    DeferredSound& m_sound;
};

struct RealPlatform::Impl {
    QtClock clock;
    DeferredSound output;
    std::unique_ptr<LoadAfterFirstFrame> loader;
    SoundChannel sound{clock, [this](const QString& path) { return output.open(path); }, &output};
    QtMessageBoxes messages;
    QtLauncher launcher;
    QtScreen screen;
    SystemRandom random;
    MountedDrives drives;
    AffinityProcessors processors;
};

RealPlatform::RealPlatform(SoundLoading loading) : m_impl(std::make_unique<Impl>())
{
    if (loading == SoundLoading::AfterFirstFrame)
        m_impl->loader = std::make_unique<LoadAfterFirstFrame>(m_impl->output);
    m_services = std::make_unique<Services>(Services{
        m_impl->clock, m_impl->sound, m_impl->messages, m_impl->launcher, m_impl->screen,
        m_impl->random, m_impl->drives, m_impl->processors,
        QCoreApplication::applicationDirPath()});
}

RealPlatform::~RealPlatform() = default;

DeviceOutput* RealPlatform::soundOutput()
{
    return m_impl->output.output();
}

} // namespace platform
