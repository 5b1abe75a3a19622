// The real programs' windows under a window manager (openbox on a virtual display of the
// test's own): a long install keeps the installer alive for the desktop, and a window larger
// than the screen keeps its title bar on it.

#include "ready_folder.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "tests/support/virtual_desktop.h"

#ifdef BELLTROVE_HAVE_XLIB

namespace {

const QString kInstallerTitle = QStringLiteral("Belltrove! Card Install - Version 1.00");

// A virtual display with openbox managing its windows, and one program at a time on it.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb and openbox are needed to use the programs as on a desktop";
        ASSERT_TRUE(m_x.load()) << "libX11 is missing";
        m_screen = std::make_unique<testsupport::VirtualDisplay>(m_x);
        ASSERT_TRUE(m_screen->ok()) << "the virtual display did not start";
        ASSERT_TRUE(testsupport::startWindowManager(m_x, display(), m_screen->name(), m_manager))
            << "openbox did not take over the display";
        ASSERT_TRUE(m_folder.ok());
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), m_screen->name());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No sound server: the programs run silently.
        m_environment.insert(QStringLiteral("PULSE_SERVER"),
                             QStringLiteral("unix:/nonexistent/belltrove-test"));
    }

    void TearDown() override
    {
        for (QProcess* process : {&m_program, &m_manager}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }

    Display* display() const { return m_screen->display(); }

    void start(const QString& program, const QString& workingFolder)
    {
        m_program.setProcessEnvironment(m_environment);
        m_program.setWorkingDirectory(workingFolder);
        m_program.start(m_folder.file(program), {});
        ASSERT_TRUE(m_program.waitForStarted(5000));
    }

    // Started on the first processor only, as on a machine with one.
    void startOnProcessorZero(const QString& program, const QString& workingFolder)
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
            << "taskset (util-linux) runs a program on one processor";
        m_program.setProcessEnvironment(m_environment);
        m_program.setWorkingDirectory(workingFolder);
        m_program.start(QStringLiteral("taskset"), {QStringLiteral("-c"), QStringLiteral("0"), m_folder.file(program)});
        ASSERT_TRUE(m_program.waitForStarted(5000));
    }

    // The managed window titled `title`; 0 when there is none.
    Window windowTitled(const QString& title)
    {
        for (Window window : testsupport::managedWindows(m_x, display()))
            if (testsupport::desktopTitle(m_x, display(), window) == title)
                return window;
        return 0;
    }

    QStringList titles()
    {
        QStringList all;
        for (Window window : testsupport::managedWindows(m_x, display()))
            all << testsupport::desktopTitle(m_x, display(), window).value_or(QStringLiteral("?"));
        return all;
    }

    Window waitForWindow(const QString& title, int ms)
    {
        Window found = 0;
        testsupport::waitFor([&] { return (found = windowTitled(title)) != 0; }, ms);
        return found;
    }

    testsupport::Xlib m_x;
    std::unique_ptr<testsupport::VirtualDisplay> m_screen;
    QProcess m_manager;
    QProcess m_program;
    QProcessEnvironment m_environment;
    gamefolder::ReadyFolderCopy m_folder{true};
};

// A soundset on a slow medium (tests/preload/slow_open.cpp, loaded into the real installer):
// many small files whose every open waits, as on a scratched disc or a busy network share,
// or a few large files read at the speed of a 4x CD drive (more than the copying threads
// on all processors, 2 MB each on one). The install then takes seconds on any machine,
// however many threads copy.
struct SlowMedium {
    const char* what;
    int files;
    std::uint32_t soundMs; // each file's length at 8 kHz: 16 000 bytes a second
    const char* openMs;
    const char* readKbps;  // empty: reads as fast as the file system makes them
    bool oneProcessor;
    friend void PrintTo(const SlowMedium& c, std::ostream* os) { *os << c.what; }
};

class SlowInstall : public Desktop, public ::testing::WithParamInterface<SlowMedium> { };

// While the installer copies, the window manager is asked to close the window (Alt+F4),
// Return is pressed (after the copy it would press "Return to Belltrove!", which has the
// focus then) and the window is pinged: every ping is answered, the window manager never
// marks it as not responding, and neither the close nor the key acts.
TEST_P(SlowInstall, TheInstallAnswersTheDesktopAndDropsACloseAndKeysMadeMeanwhile)
{
    const SlowMedium& c = GetParam();
    QTemporaryDir work;
    const QString cd = work.filePath(QStringLiteral("cd"));
    ASSERT_TRUE(QDir().mkpath(cd));
    ASSERT_TRUE(testsupport::writeText(QDir(cd).filePath(QStringLiteral("slow.kxq")),
                                       QStringLiteral("name: Slow Bells\r\nprefix: SLB\r\n")));
    for (int i = 1; i <= c.files; ++i)
        testsupport::writeWav(QDir(cd).filePath(QStringLiteral("SLB%1.wav").arg(i, 3, 10, QLatin1Char('0'))), c.soundMs);
    const QString ini = m_folder.file(QStringLiteral("chimlet.ini"));
    ASSERT_TRUE(testsupport::writeText(ini, QStringLiteral("[Belltrove]\r\n")));
    // A "Return to Belltrove!" pressed by mistake shows an error instead of leaving a game
    // running after the test.
    QFile::remove(m_folder.file(QStringLiteral("belltrove game")));

    m_environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(BELLTROVE_SLOW_OPEN_LIBRARY));
    m_environment.insert(QStringLiteral("BELLTROVE_SLOW_FOLDER"), cd);
    m_environment.insert(QStringLiteral("BELLTROVE_SLOW_OPEN_MS"), QString::fromLatin1(c.openMs));
    m_environment.insert(QStringLiteral("BELLTROVE_SLOW_READ_KBPS"), QString::fromLatin1(c.readKbps));
    // The sanitizer build's runtime wants to be loaded first; the slowing library goes first.
    m_environment.insert(QStringLiteral("ASAN_OPTIONS"),
                         m_environment.value(QStringLiteral("ASAN_OPTIONS")) +
                             QStringLiteral(":verify_asan_link_order=0"));
    if (c.oneProcessor)
        startOnProcessorZero(QStringLiteral("belltrove sound install"), cd);
    else
        start(QStringLiteral("belltrove sound install"), cd);
    ASSERT_FALSE(HasFatalFailure());
    const Window window = waitForWindow(kInstallerTitle, 20000);
    ASSERT_NE(window, 0u) << "the installer's window never showed";
    testsupport::watchRoot(m_x, display());
    ASSERT_TRUE(testsupport::pingTime(m_x, display(), window, 5000)) << "an idle window answers";

    // Into the folder list, open the folder, back to the first tick, tick it, on to the
    // install button and press it, as a user would with the keyboard.
    struct Key {
        unsigned long keysym;
        unsigned state;
    };
    const Key keys[] = {{0xff09, 0}, {0xff09, 0},         {0xff0d, 0}, {0xff09, ShiftMask},
                        {0xff09, ShiftMask}, {0x20, 0}, {0xff09, 0}, {0x20, 0}};
    for (const Key& key : keys) {
        testsupport::pressKey(m_x, display(), window, key.keysym, key.state);
        QThread::msleep(300);
    }
    auto installed = [&] { return gamefolder::entriesMatching(m_folder.path(), QStringLiteral("SLB*.wav")).size(); };
    // Copying: the installer has a sound file of the medium open.
    auto readingTheMedium = [&] {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(m_program.processId());
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget().startsWith(cd) && fd.symLinkTarget().endsWith(QStringLiteral(".wav")))
                return true;
        return false;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return installed() > 0 || readingTheMedium(); }, 20000, 10))
        << "the install did not start";

    testsupport::requestClose(m_x, display(), window);
    testsupport::pressKey(m_x, display(), window, 0xff0d);
    int pings = 0, slowestPing = 0, unanswered = 0;
    QStringList markedTitles;
    QElapsedTimer copying;
    copying.start();
    while (!testsupport::readText(ini).contains(QStringLiteral("category=")) &&
           copying.elapsed() < 120000 && m_program.state() == QProcess::Running) {
        const std::optional<int> answer = testsupport::pingTime(m_x, display(), window, 3000);
        ++pings;
        if (answer)
            slowestPing = std::max(slowestPing, *answer);
        else
            ++unanswered;
        // openbox marks a window that does not answer its pings in the title it shows.
        const QString shown = testsupport::textProperty(m_x, display(), window, "_NET_WM_VISIBLE_NAME").value_or(QString());
        if (shown.contains(QStringLiteral("Not Responding")))
            markedTitles << shown;
        QThread::msleep(100);
    }
    const qint64 copyMs = copying.elapsed();
    RecordProperty("copy_ms", int(copyMs));
    RecordProperty("pings", pings);
    RecordProperty("slowest_ping_ms", slowestPing);
    // What was queued during the copy would act now.
    QThread::msleep(1500);
    const bool stillOpen = m_program.state() == QProcess::Running && windowTitled(kInstallerTitle) != 0;
    const QStringList shownAfter = titles();

    EXPECT_TRUE(testsupport::readText(ini).contains(QStringLiteral("\"category=Slow Bells.SLB\"")))
        << "the install did not end in time";
    EXPECT_EQ(installed(), c.files);
    EXPECT_GE(copyMs, 3000) << "the copy was too short to show anything";
    EXPECT_GE(pings, 3);
    EXPECT_EQ(unanswered, 0) << "pings left unanswered for 3 s during a copy of " << copyMs << " ms";
    EXPECT_LT(slowestPing, 1500);
    EXPECT_TRUE(markedTitles.isEmpty()) << markedTitles.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(stillOpen) << "the close or the key made during the copy acted after it";
    EXPECT_EQ(shownAfter.join(QLatin1Char('|')).toStdString(), kInstallerTitle.toStdString())
        << "a window came from what was done during the copy";

    // Now the window takes a close again.
    testsupport::requestClose(m_x, display(), window);
    EXPECT_TRUE(m_program.waitForFinished(10000)) << "the finished installer did not close";
}

INSTANTIATE_TEST_SUITE_P(
    Media, SlowInstall,
    ::testing::Values(SlowMedium{"ManySmallFilesWhoseOpensWait", 300, 50, "25", "", false},
                      SlowMedium{"LargeFilesReadAtCdSpeed", 6, 65500, "0", "600", false},
                      SlowMedium{"LargeFilesReadAtCdSpeedOnOneProcessor", 3, 131000, "0", "600", true}),
    [](const auto& info) { return std::string(info.param.what); });

// At twice the scale on a 1024 x 768 screen, both programs' first windows are larger than the
// screen: their frames start at the screen's top, where the title bar can be taken (the
// installer's, wider than the screen too, at its left edge).
TEST_F(Desktop, AWindowLargerThanTheScreenKeepsItsFramesTopLeftCornerOnIt)
{
    struct Case {
        QString program;
        QString title;
    };
    const Case cases[] = {{QStringLiteral("belltrove sound install"), kInstallerTitle},
                          {QStringLiteral("belltrove game"), QStringLiteral("Belltrove!")}};
    m_environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        start(c.program, m_folder.path());
        const Window window = waitForWindow(c.title, 20000);
        ASSERT_NE(window, 0u) << "no window; shown: " << titles().join('|').toStdString();
        XWindowAttributes inside{};
        ASSERT_TRUE(m_x.attributes(display(), window, &inside));
        EXPECT_GT(inside.height, 768) << "the window fits the screen: nothing to show";
        // Placed again once the window manager has told the frame: waited for.
        std::optional<QPoint> frame;
        testsupport::waitFor([&] {
            frame = testsupport::frameTopLeft(m_x, display(), window);
            return frame && frame->y() == 0;
        }, 15000);
        // And it stays there.
        QThread::msleep(500);
        frame = testsupport::frameTopLeft(m_x, display(), window);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->y(), 0) << "centred, the frame would start above the screen";
        EXPECT_GE(frame->x(), 0);
        EXPECT_LT(frame->x(), 1024);
        m_program.kill();
        m_program.waitForFinished(5000);
        testsupport::waitFor([&] { return windowTitled(c.title) == 0; }, 5000);
    }
}

} // namespace

#endif
