// The installer and the game start each other as real programs, in a copy of the build's
// game folder.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "installer/frm_card_install.h"
#include "installer/sound_install.h"
#include "platform/folder_widgets.h"
#include "platform/real_platform.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"
#include "tests/support/fixtures.h"

#include "tests/support/virtual_desktop.h"

namespace {

const QString kGame = QStringLiteral("belltrove game");
const QString kInstaller = QStringLiteral("belltrove sound install");

bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            return false;
        } else {
            QFile::setPermissions(target, QFile(path).permissions());
        }
    }
    return true;
}

// The processes whose program is `program`, by id.
std::set<pid_t> processesOf(const QString& program)
{
    std::set<pid_t> found;
    const QString wanted = QFileInfo(program).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number &&
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == wanted)
            found.insert(pid);
    }
    return found;
}

// The processes of `program` still running after it has had up to `ms` to end. A program's
// exit may take a moment: in the sanitizer build the leak check runs at the exit, for long
// on a busy machine.
std::set<pid_t> stillRunningAfter(const QString& program, int ms)
{
    std::set<pid_t> running = processesOf(program);
    QElapsedTimer ending;
    ending.start();
    while (!running.empty() && ending.elapsed() < ms) {
        QThread::msleep(100);
        running = processesOf(program);
    }
    return running;
}

void endProcesses(const std::set<pid_t>& pids)
{
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
}

// Ends every process whose program lies in `folder`, also one that a program started just
// before it was ended; a test leaves nothing of its own running behind.
void endProcessesIn(const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 1000) {
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number)
                continue;
            const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
            if (exe.startsWith(root)) {
                kill(pid, SIGKILL);
                quiet.restart();
            }
        }
        QThread::msleep(50);
    }
}

// Starts a program on its own, holding none of the test's output streams open.
bool startOnItsOwn(QProcess& process, qint64* pid)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(pid);
}

// An install disc below `root` with one soundset, "Test Bells" (prefix TBL, 21 sounds) unless
// named otherwise; the path of its soundset folder.
QString makeSoundsetDisc(const QString& root, const QString& name = QStringLiteral("Test Bells"),
                         const QString& prefix = QStringLiteral("TBL"))
{
    const QString cd = QDir(root).filePath("Belltrove Install/Soundset");
    QDir().mkpath(cd);
    testsupport::writeText(QDir(cd).filePath("bells.kxq"),
                           QStringLiteral("name: %1\r\nprefix: %2\r\n").arg(name, prefix));
    for (int i = 1; i <= 21; ++i)
        testsupport::writeWav(
            QDir(cd).filePath(QStringLiteral("%1%2.wav").arg(prefix).arg(i, 2, 10, QLatin1Char('0'))),
            100 + i * 10);
    return cd;
}

// Watches a folder for files being opened.
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenWatch() { close(m_fd); }
    // Waits until `name` (without regard to case) is opened; false after `ms`.
    bool waitForOpen(const QString& name, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 &&
                    QString::fromLocal8Bit(event->name).compare(name, Qt::CaseInsensitive) == 0)
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int m_fd = -1;
};

// A person at an X display, for programs whose message boxes wait for an answer: a
// virtual display of its own (Xvfb), and keys pressed on windows by title.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        if (m_x.load())
            m_screen = std::make_unique<testsupport::VirtualDisplay>(m_x);
    }
    bool ok() const { return m_screen && m_screen->ok(); }
    QString name() const { return m_screen ? m_screen->name() : QString(); }

    // The titles of the windows shown on the display, as a desktop shows them.
    QStringList titles() { return shownWindows().keys(); }

    // Presses Return on the shown window titled `title`; false when there is none.
    bool pressReturnOn(const QString& title) { return pressKey(title, 0xff0d); }

    // Presses a key (an X key symbol) on the shown window titled `title`, with Shift held
    // when asked; false when there is no such window.
    bool pressKey(const QString& title, unsigned long keysym, bool shift = false)
    {
        const QMap<QString, Window> windows = shownWindows();
        if (!windows.contains(title))
            return false;
        testsupport::pressKey(m_x, m_screen->display(), windows.value(title), keysym,
                              shift ? ShiftMask : 0);
        return true;
    }

    // Presses a key on the shown window titled `title` of the process `pid` (two programs
    // may show windows of the same title); false when it shows none.
    bool pressKeyOn(qint64 pid, const QString& title, unsigned long keysym, bool shift = false)
    {
        const std::optional<Window> window = windowOf(pid, title);
        if (window)
            testsupport::pressKey(m_x, m_screen->display(), *window, keysym, shift ? ShiftMask : 0);
        return window.has_value();
    }
    bool waitForWindowOf(qint64 pid, const QString& title, int ms)
    {
        return testsupport::waitFor([&] { return windowOf(pid, title).has_value(); }, ms);
    }

    // Waits until a window titled `title` is shown; false after `ms`.
    bool waitForWindow(const QString& title, int ms)
    {
        return testsupport::waitFor([&] { return shownWindows().contains(title); }, ms);
    }

    // Sends the window titled `title` of the process `pid` a ping, as a window manager does to
    // learn whether a program is alive; the milliseconds its answer took, nothing when it did
    // not answer within `limitMs` or shows no such window.
    std::optional<int> pingTime(qint64 pid, const QString& title, int limitMs)
    {
        const std::optional<Window> window = windowOf(pid, title);
        if (!window)
            return std::nullopt;
        if (!m_watchingRoot)
            testsupport::watchRoot(m_x, m_screen->display());
        m_watchingRoot = true;
        return testsupport::pingTime(m_x, m_screen->display(), *window, limitMs);
    }

private:
    std::optional<Window> windowOf(qint64 pid, const QString& title)
    {
        Display* display = m_screen->display();
        std::optional<Window> found;
        for (Window window : shownWindowsTitled(title)) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (m_x.property(display, window, m_x.atom(display, "_NET_WM_PID", False), 0, 1, False,
                             AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
                data) {
                if (format == 32 && items == 1 &&
                    qint64(*reinterpret_cast<unsigned long*>(data)) == pid)
                    found = window;
                m_x.free(data);
            }
        }
        return found;
    }

    std::vector<Window> shownWindowsTitled(const QString& wanted)
    {
        std::vector<Window> shown;
        Display* display = m_screen->display();
        m_x.sync(display, False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!m_x.queryTree(display, m_x.root(display), &root, &parent, &children, &count))
            return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (m_x.attributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable &&
                testsupport::desktopTitle(m_x, display, children[i]) == wanted)
                shown.push_back(children[i]);
        }
        if (children)
            m_x.free(children);
        return shown;
    }

    QMap<QString, Window> shownWindows()
    {
        QMap<QString, Window> shown;
        Display* display = m_screen->display();
        m_x.sync(display, False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!m_x.queryTree(display, m_x.root(display), &root, &parent, &children, &count))
            return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!m_x.attributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            if (const std::optional<QString> title = testsupport::desktopTitle(m_x, display, children[i]))
                shown.insert(*title, children[i]);
        }
        if (children)
            m_x.free(children);
        return shown;
    }

    testsupport::Xlib m_x;
    std::unique_ptr<testsupport::VirtualDisplay> m_screen;
    bool m_watchingRoot = false;
};

const QString kInstallerWindow = QStringLiteral("Belltrove! Card Install - Version 1.00");
const QString kInstallErrorWindow = QStringLiteral("Belltrove! Sound Install Error!");

// Starts the installer of the game folder `folder` in `cd`, a soundset folder of an install
// disc, and goes to its install button as a user does with the keys: into the folder list,
// open the folder, back to the first tick, tick it, on to the button (Space then presses it).
// With `ownNamespace` (unshare's arguments) it is the first process of a PID namespace of its
// own, and `pid` receives the number its window carries there: 1.
bool startInstallerAtInstallButton(VirtualDisplay& display, QProcess& process,
                                   const QProcessEnvironment& environment, const QString& folder,
                                   const QString& cd, qint64* pid, const QStringList& ownNamespace = {})
{
    const std::pair<unsigned long, bool> toInstallButton[] = {
        {0xff09, false}, {0xff09, false}, {0xff0d, false}, {0xff09, true},
        {0xff09, true},  {0x20, false},   {0xff09, false}};
    process.setProcessEnvironment(environment);
    const QString installer = QDir(folder).filePath(kInstaller);
    process.setProgram(ownNamespace.isEmpty() ? installer : QStringLiteral("unshare"));
    if (!ownNamespace.isEmpty())
        process.setArguments(ownNamespace + QStringList{installer});
    process.setWorkingDirectory(cd);
    if (!startOnItsOwn(process, pid))
        return false;
    if (!ownNamespace.isEmpty())
        *pid = 1;
    if (!display.waitForWindowOf(*pid, kInstallerWindow, 20000))
        return false;
    for (const auto& [keysym, shift] : toInstallButton) {
        display.pressKeyOn(*pid, kInstallerWindow, keysym, shift);
        QThread::msleep(300);
    }
    return true;
}

} // namespace

TEST(Programs, AGameWithoutValidCategoriesStartsTheRealInstaller)
{
    ASSERT_TRUE(QFileInfo::exists(QDir(BELLTROVE_GAME_DIR).filePath(kGame)))
        << "build the game first";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP()
            << "Xvfb is not installed: the game's message boxes need a display to be answered";
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "the virtual display did not start";
    QTemporaryDir work;
    const QString folder = work.filePath("Belltrove");
    ASSERT_TRUE(copyFolder(BELLTROVE_GAME_DIR, folder));
    testsupport::writeText(QDir(folder).filePath("chimlet.ini"),
                           "[Belltrove]\r\n; no category yet\r\n");

    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    game.setProcessEnvironment(environment);
    game.setProgram(QDir(folder).filePath(kGame));
    game.setWorkingDirectory(work.path());
    qint64 gamePid = 0;
    ASSERT_TRUE(startOnItsOwn(game, &gamePid));

    // The user answers the game's two messages; the game then starts the installer.
    const QString installerProgram = QDir(folder).filePath(kInstaller);
    QStringList answered;
    bool installerShown = false;
    QElapsedTimer timer;
    timer.start();
    while (!installerShown && timer.elapsed() < 30000) {
        QThread::msleep(100);
        for (const QString& title :
             {QStringLiteral("Belltrove! Error!"), QStringLiteral("Belltrove!")})
            if (display.pressReturnOn(title))
                answered << title;
        installerShown = display.titles().contains("Belltrove! Card Install - Version 1.00");
    }
    const std::set<pid_t> installers = processesOf(installerProgram);
    // The game ends on its own once the installer runs.
    const std::set<pid_t> games = stillRunningAfter(QDir(folder).filePath(kGame), 10000);
    endProcesses(installers);
    endProcesses(games);
    endProcessesIn(folder);
    answered.removeDuplicates();
    EXPECT_EQ(answered, (QStringList{"Belltrove! Error!", "Belltrove!"}));
    EXPECT_TRUE(installerShown) << "windows on the display: "
                                << display.titles().join(" | ").toStdString();
    EXPECT_EQ(installers.size(), 1u);
    EXPECT_TRUE(games.empty()) << "the game ends once it has started the installer";
}

TEST(Programs, ReturnToBelltroveStartsTheRealGameWhichReadsTheNewCategoryFile)
{
    ASSERT_TRUE(QFileInfo::exists(QDir(BELLTROVE_GAME_DIR).filePath(kGame)))
        << "build the game first";
    QTemporaryDir work;
    const QString folder = work.filePath("Belltrove");
    ASSERT_TRUE(copyFolder(BELLTROVE_GAME_DIR, folder));
    // A category file without any valid category: a game that read it would not stay on
    // its setup screen.
    testsupport::writeText(QDir(folder).filePath("chimlet.ini"), "[Belltrove]\r\n");
    const QString cd = makeSoundsetDisc(work.filePath("cd"));

    // The installer's window with the machine's real way of starting programs.
    platform::RealPlatform real;
    platform::testing::FakePlatform fake(folder);
    platform::Services services{fake.clock,  fake.sound,  fake.messages, real.services().launcher,
                                fake.screen, fake.random, fake.drives,   fake.processors, folder};
    installer::SoundInstall program(services);
    installer::Main(program);
    auto& form = program.cardInstall();
    ASSERT_TRUE(form.Dir1->setPath(cd));
    form.Check1[1]->click();
    form.cmdInstall->click();
    ASSERT_TRUE(form.cmdPlay->isVisible()) << form.StatusBar1->text().toStdString();
    EXPECT_TRUE(testsupport::readText(QDir(folder).filePath("chimlet.ini"))
                    .contains("\"category=Test Bells.TBL\""));

    OpenWatch watch(folder);
    const QString game = QDir(folder).filePath(kGame);
    ASSERT_TRUE(processesOf(game).empty());
    form.cmdPlay->click();
    EXPECT_TRUE(program.registry().programEnded());
    const bool readCategories = watch.waitForOpen("chimlet.ini", 20000);
    // Given the new file's valid category, the game stays on its setup screen instead of
    // ending or starting the installer.
    QThread::msleep(1500);
    const std::set<pid_t> running = processesOf(game);
    const std::set<pid_t> installers = processesOf(QDir(folder).filePath(kInstaller));
    endProcesses(running);
    endProcesses(installers);
    endProcessesIn(folder);
    EXPECT_TRUE(readCategories) << "the started game never opened its category file";
    EXPECT_EQ(running.size(), 1u) << "the game is not running";
    EXPECT_TRUE(installers.empty()) << "the game found no valid category and started the installer";
}

TEST(Programs, TheRealInstallerInstallsFromTheKeyboardAndReturnsToTheRealGame)
{
    ASSERT_TRUE(QFileInfo::exists(QDir(BELLTROVE_GAME_DIR).filePath(kInstaller)))
        << "build the installer first";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed: the installer needs a display to be used";
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "the virtual display did not start";
    QTemporaryDir work;
    const QString folder = work.filePath("Belltrove");
    ASSERT_TRUE(copyFolder(BELLTROVE_GAME_DIR, folder));
    // Until the install, the category file names no category the game could use.
    testsupport::writeText(QDir(folder).filePath("chimlet.ini"), "[Belltrove]\r\n");
    const QString cd = makeSoundsetDisc(work.filePath("cd"));

    // The installer opens in the folder it was started in: the soundset folder.
    QProcess installer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    installer.setProcessEnvironment(environment);
    installer.setProgram(QDir(folder).filePath(kInstaller));
    installer.setWorkingDirectory(cd);
    qint64 installerPid = 0;
    ASSERT_TRUE(startOnItsOwn(installer, &installerPid));
    const QString window = QStringLiteral("Belltrove! Card Install - Version 1.00");
    const bool opened = display.waitForWindow(window, 20000);

    // The keys a user would press: into the folder list (the ticks and page buttons are
    // passed over while disabled or hidden) and open the folder, back to the first tick,
    // tick it, on to the install button, press it, then "Return to Belltrove!".
    struct Key {
        unsigned long keysym;
        bool shift;
    };
    const Key keys[] = {{0xff09, false}, {0xff09, false}, {0xff0d, false}, {0xff09, true},
                        {0xff09, true},  {0x20, false},   {0xff09, false}, {0x20, false}};
    for (const Key& key : keys) {
        if (!opened)
            break;
        display.pressKey(window, key.keysym, key.shift);
        QThread::msleep(300);
    }
    const QString ini = QDir(folder).filePath("chimlet.ini");
    QElapsedTimer timer;
    timer.start();
    while (opened && !testsupport::readText(ini).contains("category=") && timer.elapsed() < 10000)
        QThread::msleep(100);
    const QString installed = testsupport::readText(ini);
    if (opened)
        display.pressKey(window, 0x20); // the final view gives "Return to Belltrove!" the focus
    const bool gameShown = display.waitForWindow("Belltrove!", 20000);
    QThread::msleep(500);
    const QStringList titles = display.titles();
    const std::set<pid_t> installers = stillRunningAfter(QDir(folder).filePath(kInstaller), 10000);
    const std::set<pid_t> games = processesOf(QDir(folder).filePath(kGame));
    endProcesses(games);
    endProcesses(installers);
    endProcessesIn(folder);

    ASSERT_TRUE(opened) << "the installer's window never showed";
    EXPECT_EQ(installed, "\"[Belltrove]\"\r\n\"category=Test Bells.TBL\"\r\n");
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("TBL21.wav")));
    EXPECT_TRUE(gameShown) << "windows on the display: " << titles.join(" | ").toStdString();
    EXPECT_FALSE(titles.contains("Belltrove! Error!"))
        << "the game did not find the installed category";
    EXPECT_EQ(games.size(), 1u);
    EXPECT_TRUE(installers.empty()) << "the installer ends once it has started the game";
}

// Two real installers in one game folder: the second one's Install is pressed while the first
// copies a large soundset over older copies of its files. Neither takes the other's files in
// progress, both installs complete, and both categories are in the category file. The second
// one runs beside the first, or in a PID namespace of its own (a sandboxed program, a
// container sharing the folder), where none of the first one's process numbers is a process.
class TwoRealInstallers : public ::testing::TestWithParam<bool> { };

TEST_P(TwoRealInstallers, InOneFolderBothCompleteAndBothCategoriesAreKept)
{
    const bool secondInItsOwnNamespace = GetParam();
    ASSERT_TRUE(QFileInfo::exists(QDir(BELLTROVE_GAME_DIR).filePath(kInstaller)))
        << "build the installer first";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed: the installers need a display to be used";
    // unshare -p -f --mount-proc: the program is the first process of a new PID namespace,
    // with a /proc of that namespace.
    const QStringList ownNamespace = {"-p", "-f", "--mount-proc"};
    if (secondInItsOwnNamespace && QProcess::execute("unshare", ownNamespace + QStringList{"true"}) != 0)
        GTEST_SKIP() << "unshare cannot make a PID namespace here (it needs root or user namespaces)";
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "the virtual display did not start";
    QTemporaryDir work;
    const QString folder = work.filePath("Belltrove");
    ASSERT_TRUE(copyFolder(BELLTROVE_GAME_DIR, folder));
    const QString ini = QDir(folder).filePath("chimlet.ini");
    testsupport::writeText(ini, "[Belltrove]\r\n");
    // The first installer's soundset: files of 2 MB, each over an older copy in the game
    // folder, so that it copies for a while under hidden names of its own.
    const QString large = QDir(work.filePath("large")).filePath("Belltrove Install/Soundset");
    QDir().mkpath(large);
    testsupport::writeText(QDir(large).filePath("big.kxq"), "name: Big Bells\r\nprefix: BIG\r\n");
    constexpr int kLargeFiles = 150;
    QByteArray body(2 * 1024 * 1024, 'n');
    for (int i = 0; i < kLargeFiles; ++i) {
        const QString name = QStringLiteral("BIG%1.wav").arg(i, 3, 10, QLatin1Char('0'));
        body[0] = char(i);
        QFile file(QDir(large).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(body) == body.size());
        testsupport::writeText(QDir(folder).filePath(name), "old");
    }
    const QString small = makeSoundsetDisc(work.filePath("small"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // The first one reads its soundset from a slow medium (every open there waits 40 ms,
    // tests/preload/slow_open.cpp): its copies are still in progress seconds after its
    // Install, however busy the machine is and however fast its disk.
    QProcessEnvironment slowed = environment;
    slowed.insert("LD_PRELOAD", BELLTROVE_SLOW_OPEN_LIBRARY);
    slowed.insert("BELLTROVE_SLOW_FOLDER", large);
    slowed.insert("BELLTROVE_SLOW_OPEN_MS", "40");
    // The sanitizer build's runtime wants to be loaded first; the slowing library goes first.
    slowed.insert("ASAN_OPTIONS", slowed.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    auto startAtInstallButton = [&](QProcess& process, const QString& cd, qint64* pid) {
        return startInstallerAtInstallButton(display, process, cd == large ? slowed : environment,
                                             folder, cd, pid,
                                             secondInItsOwnNamespace && cd != large ? ownNamespace
                                                                                    : QStringList{});
    };
    QProcess first;
    QProcess second;
    qint64 firstPid = 0;
    qint64 secondPid = 0;
    const bool ready = startAtInstallButton(first, large, &firstPid) &&
                       startAtInstallButton(second, small, &secondPid);

    // The first one's Install. Once it copies under hidden names it is held still (as a busy
    // machine may hold it) with copies in progress, while the second one installs from start
    // to end; then it goes on.
    bool secondDoneWhileFirstCopied = false;
    QStringList firstCopiesAtStop;
    QStringList firstCopiesAfterSecond;
    if (ready) {
        const QString ownCopies = QStringLiteral(".belltrove-copy-%1-*").arg(firstPid);
        // Its copies in progress that carry a name (a copy mostly has none until it is done;
        // the second installer must leave those that have one). An old file that a copy
        // replaced waits under such a name too, to be removed: no writer's, which anyone may
        // remove.
        const auto copiesInProgress = [&] {
            QStringList found;
            for (const QString& name : QDir(folder).entryList({ownCopies}, QDir::Files | QDir::Hidden)) {
                QFile file(QDir(folder).filePath(name));
                if (file.open(QIODevice::ReadOnly) && file.read(4) != "old")
                    found << name;
            }
            return found;
        };
        display.pressKeyOn(firstPid, kInstallerWindow, 0x20);
        const bool copying = testsupport::waitFor(
            [&] {
                return QDir(folder).entryList({ownCopies}, QDir::Files | QDir::Hidden).size() >= 2;
            },
            20000, 2);
        kill(pid_t(firstPid), SIGSTOP);
        // Every thread of it stopped: none makes a file after the look below.
        const bool stopped = testsupport::waitFor(
            [&] {
                const QString tasks = QStringLiteral("/proc/%1/task").arg(firstPid);
                for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
                    if (!stat.open(QIODevice::ReadOnly))
                        continue;
                    const QByteArray line = stat.readAll();
                    const qsizetype end = line.lastIndexOf(')');
                    if (end < 0 || line.mid(end + 2, 1) != "T")
                        return false;
                }
                return true;
            },
            10000, 5);
        // Stopped while some of its files are still the old ones: its copies were in progress.
        bool someStillOld = false;
        for (int i = 0; i < kLargeFiles && !someStillOld; ++i) {
            const QString name = QStringLiteral("BIG%1.wav").arg(i, 3, 10, QLatin1Char('0'));
            someStillOld = QFileInfo(QDir(folder).filePath(name)).size() == 3;
        }
        const bool firstUnfinished = copying && stopped && someStillOld &&
                                     !testsupport::readText(ini).contains(QStringLiteral("Big Bells"));
        firstCopiesAtStop = copiesInProgress();
        display.pressKeyOn(secondPid, kInstallerWindow, 0x20);
        secondDoneWhileFirstCopied =
            firstUnfinished &&
            testsupport::waitFor(
                [&] { return testsupport::readText(ini).contains(QStringLiteral("Test Bells")); },
                30000);
        firstCopiesAfterSecond = copiesInProgress();
        kill(pid_t(firstPid), SIGCONT);
    }
    // Both end on their final view, the first one's replaced files removed.
    const bool bothDone = testsupport::waitFor(
        [&] {
            const QString text = testsupport::readText(ini);
            return text.contains("Big Bells") && text.contains("Test Bells") &&
                   QDir(folder).entryList({".belltrove-*"}, QDir::Files | QDir::Hidden).isEmpty();
        },
        60000);
    const QStringList shown = display.titles();
    const std::set<pid_t> running = processesOf(QDir(folder).filePath(kInstaller));
    endProcessesIn(folder);

    ASSERT_TRUE(ready) << "an installer's window never showed";
    EXPECT_TRUE(secondDoneWhileFirstCopied)
        << "the second installer did not install while the first one's copies were in progress";
    EXPECT_EQ(firstCopiesAfterSecond, firstCopiesAtStop)
        << "the second installer took files of the first one, which was still running";
    EXPECT_TRUE(bothDone) << testsupport::readText(ini).toStdString();
    QStringList lines = testsupport::readText(ini).split("\r\n");
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, QStringList({"", "\"[Belltrove]\"", "\"category=Big Bells.BIG\"",
                                  "\"category=Test Bells.TBL\""}));
    EXPECT_FALSE(shown.contains("Belltrove! Sound Install Error!"));
    EXPECT_EQ(running.size(), 2u) << "both installers stay on their final view";
    for (int i = 0; i < kLargeFiles; ++i) {
        const QString name = QStringLiteral("BIG%1.wav").arg(i, 3, 10, QLatin1Char('0'));
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        body[0] = char(i);
        EXPECT_TRUE(file.readAll() == body) << name.toStdString() << " is not the new file";
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("TBL21.wav")));
}

INSTANTIATE_TEST_SUITE_P(Programs, TwoRealInstallers, ::testing::Values(false, true), [](const auto& info) {
    return std::string(info.param ? "SecondInItsOwnPidNamespace" : "SideBySide");
});

// Two real installers in one folder, the category file's lock between them. The first one
// cannot replace the file (made read-only) and asks its user to acknowledge the error; while
// the question is on the screen the file is made writable again and the second one installs.
// The first holds no lock across its question, and while another program holds the lock the
// second waits for it answering its desktop, then adds its category.
TEST(Programs, AnInstallerWaitingForTheCategoryFileAnswersItsDesktopAndNoneWaitsForAQuestion)
{
    ASSERT_TRUE(QFileInfo::exists(QDir(BELLTROVE_GAME_DIR).filePath(kInstaller)))
        << "build the installer first";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed: the installers need a display to be used";
    VirtualDisplay display;
    ASSERT_TRUE(display.ok()) << "the virtual display did not start";
    QTemporaryDir work;
    const QString folder = work.filePath("Belltrove");
    ASSERT_TRUE(copyFolder(BELLTROVE_GAME_DIR, folder));
    const QString ini = QDir(folder).filePath("chimlet.ini");
    testsupport::writeText(ini, "[Belltrove]\r\n");
    ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString early = makeSoundsetDisc(work.filePath("early"), "Early Bells", "EBL");
    const QString late = makeSoundsetDisc(work.filePath("late"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");

    QProcess first;
    QProcess second;
    qint64 firstPid = 0;
    qint64 secondPid = 0;
    const bool ready =
        startInstallerAtInstallButton(display, first, environment, folder, early, &firstPid) &&
        startInstallerAtInstallButton(display, second, environment, folder, late, &secondPid);
    bool firstAsks = false;
    bool lockFreeDuringQuestion = false;
    int pings = 0;
    int unanswered = 0;
    int slowestPing = 0;
    bool secondWaitedForTheLock = false;
    bool secondDoneDuringQuestion = false;
    if (ready) {
        display.pressKeyOn(firstPid, kInstallerWindow, 0x20);
        firstAsks = display.waitForWindowOf(firstPid, kInstallErrorWindow, 30000);
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                       QFile::ReadOther);
        // Another program's update of the file holds its lock for a while.
        const int held = open(QFile::encodeName(ini).constData(), O_RDONLY | O_CLOEXEC);
        lockFreeDuringQuestion = held >= 0 && flock(held, LOCK_EX | LOCK_NB) == 0;
        display.pressKeyOn(secondPid, kInstallerWindow, 0x20);
        QElapsedTimer holding;
        holding.start();
        while (holding.elapsed() < 3000) {
            const std::optional<int> answer = display.pingTime(secondPid, kInstallerWindow, 2000);
            ++pings;
            if (answer)
                slowestPing = std::max(slowestPing, *answer);
            else
                ++unanswered;
            QThread::msleep(100);
        }
        secondWaitedForTheLock = !testsupport::readText(ini).contains("Test Bells");
        if (held >= 0)
            close(held);
        secondDoneDuringQuestion =
            testsupport::waitFor([&] { return testsupport::readText(ini).contains("Test Bells"); },
                                 20000) &&
            display.waitForWindowOf(firstPid, kInstallErrorWindow, 0);
        display.pressKeyOn(firstPid, kInstallErrorWindow, 0xff0d);
    }
    endProcessesIn(folder);

    ASSERT_TRUE(ready) << "an installer's window never showed";
    ASSERT_TRUE(firstAsks) << "the first installer did not show its error";
    EXPECT_TRUE(lockFreeDuringQuestion) << "the first installer holds the lock during its question";
    EXPECT_TRUE(secondWaitedForTheLock) << "the second installer did not wait for the lock";
    EXPECT_GE(pings, 3);
    EXPECT_EQ(unanswered, 0) << "pings left unanswered while the lock was held";
    EXPECT_LT(slowestPing, 1000);
    EXPECT_TRUE(secondDoneDuringQuestion) << testsupport::readText(ini).toStdString();
    EXPECT_EQ(testsupport::readText(ini), "\"[Belltrove]\"\r\n\"category=Test Bells.TBL\"\r\n");
}
