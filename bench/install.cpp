// Installing a soundset (by default 2 000 WAV files of 100 kB each) with the real installer
// under X, as a user does, against `cp -r` of the same tree in the same run, rounds
// interleaved. The benchmark starts an X server (Xvfb) and a window manager (openbox) of its
// own, starts the installer of a copy of the ready game folder from the soundset's folder,
// goes to "Install These SoundSets" with the keys and presses it; the install is timed from
// the press to the category file replaced (the installer shows its final view then), and the
// removal of the files that the install replaced, which goes on after it, is timed apart.
// Run: build/bench/bench_install [files] [rounds] [bytes per file]
// (on two processors: taskset -c 0,1 build/bench/bench_install ...)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "tests/support/virtual_desktop.h"

namespace {

constexpr qint64 kDefaultFileBytes = 100 * 1024;
const QString kInstaller = QStringLiteral("belltrove sound install");
const QString kInstallerTitle = QStringLiteral("Belltrove! Card Install - Version 1.00");

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_install: %s\n", what);
    std::exit(1);
}

void makeSource(const QString& dir, int files, qint64 fileBytes)
{
    QDir().mkpath(dir);
    QFile kxq(QDir(dir).filePath("bench.kxq"));
    kxq.open(QIODevice::WriteOnly);
    kxq.write("name: Bench Sounds\r\nprefix: BEN\r\n");
    QByteArray body(fileBytes, '\0');
    for (qint64 i = 0; i < fileBytes; ++i)
        body[i] = static_cast<char>((i * 7919) & 0xff);
    for (int i = 0; i < files; ++i) {
        QFile f(QDir(dir).filePath(QStringLiteral("BEN%1.wav").arg(i, 5, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
        body[0] = static_cast<char>(i); // every file its own content
        f.write(body);
    }
}

void run(const QString& program, const QStringList& arguments)
{
    if (QProcess::execute(program, arguments) != 0)
        fail(qPrintable(program + QStringLiteral(" failed")));
}

// The game folder as shipped, with only the sounds of the benchmark taken out when `empty`.
void resetGameFolder(const QString& game, bool empty)
{
    if (empty) {
        for (const QString& name : QDir(game).entryList({"BEN*.wav"}, QDir::Files))
            QFile::remove(QDir(game).filePath(name));
    }
    QFile ini(QDir(game).filePath("chimlet.ini"));
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ini.write("[Belltrove]\r\ncategory=Farm Animals.FRM\r\n");
}

// Each timed step starts with nothing waiting to be written: a step that followed one that
// left a gigabyte to be written would otherwise pay for that writing.
void settleDisk()
{
    ::sync();
}

// The events of one folder: the category file taking its new contents, the replaced files'
// hidden names going.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder)
    {
        m_fd = inotify_init1(IN_CLOEXEC);
        if (m_fd < 0 ||
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_DELETE) < 0)
            fail("cannot watch the game folder");
    }
    ~FolderWatch() { close(m_fd); }

    // Waits for the next event, for at most `ms`; false after that.
    bool next(int ms, bool* categoryFile, bool* removal)
    {
        *categoryFile = *removal = false;
        if (m_at >= m_got) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0)
                return false;
            m_got = read(m_fd, m_buffer, sizeof m_buffer);
            m_at = 0;
            if (m_got <= 0)
                return false;
        }
        const auto* event = reinterpret_cast<const inotify_event*>(m_buffer + m_at);
        m_at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
        *categoryFile = (event->mask & IN_MOVED_TO) && name.compare("chimlet.ini", Qt::CaseInsensitive) == 0;
        *removal = (event->mask & IN_DELETE) && name.startsWith(".belltrove-");
        return true;
    }

private:
    int m_fd = -1;
    alignas(inotify_event) char m_buffer[1 << 16];
    ssize_t m_got = 0;
    ssize_t m_at = 0;
};

class Desktop {
public:
    Desktop()
    {
        if (!m_x.load())
            fail("libX11 is missing");
        m_screen = std::make_unique<testsupport::VirtualDisplay>(m_x);
        if (!m_screen->ok())
            fail("Xvfb did not start");
        if (!testsupport::startWindowManager(m_x, m_screen->display(), m_screen->name(), m_manager))
            fail("openbox did not take over the display");
    }
    ~Desktop()
    {
        m_manager.kill();
        m_manager.waitForFinished(3000);
    }
    QString name() const { return m_screen->name(); }

    // The installer's window once it shows; 0 after `ms`.
    Window waitForInstaller(int ms)
    {
        Window found = 0;
        testsupport::waitFor(
            [&] {
                for (Window window : testsupport::managedWindows(m_x, m_screen->display()))
                    if (testsupport::desktopTitle(m_x, m_screen->display(), window) == kInstallerTitle)
                        found = window;
                return found != 0;
            },
            ms, 10);
        return found;
    }
    void press(Window window, unsigned long keysym, unsigned state = 0)
    {
        testsupport::pressKey(m_x, m_screen->display(), window, keysym, state);
    }

private:
    testsupport::Xlib m_x;
    std::unique_ptr<testsupport::VirtualDisplay> m_screen;
    QProcess m_manager;
};

struct Install {
    double seconds = 0; // the press of Install to the category file replaced
    double removalSeconds = 0; // then until the replaced files are gone
};

Install installOnce(Desktop& desktop, const QString& source, const QString& game, int replaced)
{
    QProcess installer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", desktop.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // No sound server: the installer plays nothing.
    environment.insert("PULSE_SERVER", "unix:/nonexistent/belltrove-bench");
    installer.setProcessEnvironment(environment);
    installer.setWorkingDirectory(source);
    installer.setStandardOutputFile(QProcess::nullDevice());
    installer.setStandardErrorFile(QProcess::nullDevice());
    installer.start(QDir(game).filePath(kInstaller), {});
    if (!installer.waitForStarted(10000))
        fail("the installer did not start");
    const Window window = desktop.waitForInstaller(20000);
    if (!window)
        fail("the installer's window did not show");
    // Into the folder list, open the folder, back to the first tick, tick it, on to the
    // install button, as a user does with the keyboard.
    struct Key {
        unsigned long keysym;
        unsigned state;
    };
    const Key keys[] = {{0xff09, 0}, {0xff09, 0}, {0xff0d, 0},  {0xff09, ShiftMask},
                        {0xff09, ShiftMask}, {0x20, 0}, {0xff09, 0}};
    for (const Key& key : keys) {
        desktop.press(window, key.keysym, key.state);
        QThread::msleep(250);
    }
    settleDisk();
    FolderWatch watch(game);
    QElapsedTimer timer;
    timer.start();
    desktop.press(window, 0x20);
    Install result;
    bool categoryFile = false;
    bool removal = false;
    int removed = 0;
    while (!categoryFile) {
        if (!watch.next(120000, &categoryFile, &removal))
            fail("the install did not end within two minutes");
        removed += removal ? 1 : 0;
    }
    result.seconds = timer.nsecsElapsed() / 1e9;
    while (removed < replaced) {
        if (!watch.next(120000, &categoryFile, &removal))
            fail("the replaced files were not removed within two minutes");
        removed += removal ? 1 : 0;
    }
    result.removalSeconds = timer.nsecsElapsed() / 1e9 - result.seconds;
    installer.kill();
    installer.waitForFinished(5000);
    return result;
}

double cpOnce(const QString& source, const QString& target)
{
    settleDisk();
    QElapsedTimer timer;
    timer.start();
    run("cp", {"-r", source + "/.", target});
    return timer.nsecsElapsed() / 1e9;
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

void report(const char* what, const std::vector<double>& install, const std::vector<double>& cp)
{
    std::vector<double> speed;
    for (size_t i = 0; i < install.size(); ++i)
        speed.push_back(cp[i] / install[i]);
    const Spread in = spread(install), c = spread(cp), s = spread(speed);
    std::printf("%s\n  install s  min %.3f  median %.3f  max %.3f\n"
                "  cp -r s    min %.3f  median %.3f  max %.3f\n"
                "  install/cp speed, per round: min %.2f  median %.2f  max %.2f;"
                " of the medians: %.2f\n",
                what, in.min, in.median, in.max, c.min, c.median, c.max, s.min, s.median, s.max,
                c.median / in.median);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const qint64 fileBytes = argc > 3 ? std::atoll(argv[3]) : kDefaultFileBytes;
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("openbox").isEmpty())
        fail("Xvfb and openbox are needed");
    QTemporaryDir work;
    const QString source = work.filePath("cd");
    makeSource(source, files, fileBytes);
    const QString game = work.filePath("game");
    run("cp", {"-r", QStringLiteral(BELLTROVE_GAME_DIR), game});
    const QString cpGame = work.filePath("cp-game");
    Desktop desktop;
    std::vector<double> installFresh, cpFresh, installOver, cpOver, removalOver, installOverAll;
    for (int round = 0; round < rounds; ++round) {
        // Each round both ways, the one that goes first alternating.
        const bool installFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == installFirst) {
                resetGameFolder(game, true);
                installFresh.push_back(installOnce(desktop, source, game, 0).seconds);
                resetGameFolder(game, false);
                const Install over = installOnce(desktop, source, game, files);
                installOver.push_back(over.seconds);
                removalOver.push_back(over.removalSeconds);
                installOverAll.push_back(over.seconds + over.removalSeconds);
            } else {
                QDir(cpGame).removeRecursively();
                QDir().mkpath(cpGame);
                cpFresh.push_back(cpOnce(source, cpGame));
                cpOver.push_back(cpOnce(source, cpGame));
            }
        }
    }
    std::printf("%d files of %lld bytes (%.0f MB), %d rounds, %ld processors usable\n", files,
                static_cast<long long>(fileBytes), double(files) * double(fileBytes) / 1e6, rounds,
                QThread::idealThreadCount() > 0 ? long(QThread::idealThreadCount()) : 0L);
    report("into an empty game folder", installFresh, cpFresh);
    report("over the same files, to the final view", installOver, cpOver);
    report("over the same files, the removal of the old files counted in", installOverAll, cpOver);
    const Spread removal = spread(removalOver);
    std::printf("  removal of the replaced files after the final view s  min %.3f  median %.3f  max %.3f\n",
                removal.min, removal.median, removal.max);
    return 0;
}
