// The real game program on a stalled sound server ends as soon as its last window closes.
#include "tests/gamefolder/ready_folder.h"
#include "tests/support/sound_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/virtual_desktop.h"

namespace {

using testsupport::NullSinkServer;

#ifdef __SANITIZE_ADDRESS__
// The sanitizer build's leak check runs as the program ends: 0.3 to 0.8 s of its own on a
// busy machine. What is proved here is that the program does not wait for its output.
constexpr qint64 kEndsWithinMs = 3000;
#else
constexpr qint64 kEndsWithinMs = 1000;
#endif

#ifdef BELLTROVE_HAVE_XLIB

using testsupport::waitFor;
using testsupport::Xlib;

// The viewable top-level window of the display with the given title (without a window
// manager, Qt's top-level windows are children of the root window); 0 when there is none.
Window windowTitled(const Xlib& x, Display* display, const char* title)
{
    Window found = 0, root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!x.queryTree(display, x.root(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (x.fetchName(display, children[i], &name) && name) {
            if (QByteArray(name) == title && x.attributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            x.free(name);
        }
    }
    if (children)
        x.free(children);
    return found;
}

// What a click on a window's close box sends.
void askToClose(const Xlib& x, Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.atom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(x.atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    x.send(display, window, False, NoEventMask, &event);
    x.flush(display);
}

// The server stops before the game starts (the game's first sound is asked for during the
// stall, its connection never answered) or once the game is connected: either way the
// program ends within a second of its setup screen's closing.
TEST(GameProgramOnAStalledServer, EndsWithinASecondOfItsLastWindowClosing)
{
    Xlib x;
    if (!x.load())
        GTEST_SKIP() << "libX11 is not available";
    testsupport::VirtualDisplay screen(x, 5000);
    if (!screen.display())
        GTEST_SKIP() << "Xvfb is not available";
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());

    for (const bool stoppedBeforeStart : {true, false}) {
        SCOPED_TRACE(stoppedBeforeStart ? "stopped before the game started" : "stopped once the game was connected");
        NullSinkServer server(22050, 1);
        if (!server.whyNot().isEmpty())
            GTEST_SKIP() << server.whyNot().toStdString();
        if (stoppedBeforeStart)
            server.pause(true);

        QProcess game;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), screen.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("PULSE_SERVER"), server.address());
        game.setProcessEnvironment(environment);
        game.setWorkingDirectory(QDir::tempPath());
        game.start(folder.file(QStringLiteral("belltrove game")), {});
        ASSERT_TRUE(game.waitForStarted(5000));
        const auto cleanUp = qScopeGuard([&] {
            if (game.state() != QProcess::NotRunning) {
                game.kill();
                game.waitForFinished(3000);
            }
        });

        Window window = 0;
        waitFor([&] {
            window = windowTitled(x, screen.display(), "Belltrove!");
            return window != 0 || game.state() == QProcess::NotRunning;
        }, 15000);
        ASSERT_NE(window, Window(0)) << "no setup screen; the program said: "
                                     << game.readAllStandardError().toStdString();
        if (!stoppedBeforeStart) {
            ASSERT_TRUE(waitFor([&] { return server.clientPrograms().contains(QStringLiteral("belltrove game")); },
                                10000))
                << "the game did not connect";
            server.pause(true);
        }
        // The setup screen's sound is asked for, and the output meets the stalled server.
        QTest::qWait(1000);

        QElapsedTimer closing;
        closing.start();
        askToClose(x, screen.display(), window);
        const bool ended = game.waitForFinished(5000);
        const qint64 took = closing.elapsed();
        EXPECT_TRUE(ended) << "the program did not end with its last window";
        EXPECT_LT(took, kEndsWithinMs);
        EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(game.exitCode(), 0) << game.readAllStandardError().toStdString();
    }
}

#else

TEST(GameProgramOnAStalledServer, EndsWithinASecondOfItsLastWindowClosing)
{
    GTEST_SKIP() << "built without the X11 headers";
}

#endif

} // namespace
