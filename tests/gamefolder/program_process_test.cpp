#include "ready_folder.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "tests/support/virtual_desktop.h"

namespace {

#ifdef BELLTROVE_HAVE_XLIB

using testsupport::waitFor;
using testsupport::Xlib;

struct ShownWindow {
    Window id;
    int width;
    int height;
};

// The viewable top-level windows of the display with the given title. Without a window
// manager, Qt's top-level windows are children of the root window.
QList<ShownWindow> windowsTitled(const Xlib& x, Display* display, const char* title)
{
    QList<ShownWindow> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!x.queryTree(display, x.root(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (x.fetchName(display, children[i], &name) && name) {
            if (QByteArray(name) == title && x.attributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found.append({children[i], attributes.width, attributes.height});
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

TEST(GameProgram, StartedFromTheReadyFolderShowsItsSetupScreenAndEndsWhenItIsClosed)
{
    Xlib x;
    if (!x.load())
        GTEST_SKIP() << "libX11 is not available";
    testsupport::VirtualDisplay screen(x, 5000);
    if (!screen.display())
        GTEST_SKIP() << "Xvfb is not available";
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());

    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), screen.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    game.setProcessEnvironment(environment);
    // Started from elsewhere: the program finds its files in its own folder.
    game.setWorkingDirectory(QDir::tempPath());
    game.start(folder.file(QStringLiteral("belltrove game")), {});
    ASSERT_TRUE(game.waitForStarted(5000));

    QList<ShownWindow> shown;
    const bool appeared = waitFor([&] {
        shown = windowsTitled(x, screen.display(), "Belltrove!");
        return !shown.isEmpty() || game.state() == QProcess::NotRunning;
    }, 15000);
    if (!appeared || shown.isEmpty()) {
        game.kill();
        game.waitForFinished(3000);
        FAIL() << "no window titled Belltrove! appeared; the program said: "
               << game.readAllStandardError().toStdString();
    }
    ASSERT_EQ(shown.size(), 1);
    // The setup screen's client area is its background picture's width.
    EXPECT_EQ(shown.front().width, 453);

    askToClose(x, screen.display(), shown.front().id);
    const bool ended = game.waitForFinished(10000);
    if (!ended) {
        game.kill();
        game.waitForFinished(3000);
    }
    EXPECT_TRUE(ended) << "the program did not end when its setup screen was closed";
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0);
}

#else

TEST(GameProgram, StartedFromTheReadyFolderShowsItsSetupScreenAndEndsWhenItIsClosed)
{
    GTEST_SKIP() << "built without the X11 headers";
}

#endif

// A game folder whose sound module is missing still gives a game that runs, silently, and
// says why.
TEST(GameProgram, WithoutItsSoundModuleRunsSilentlyAndSaysWhy)
{
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("libbelltrove_sound.so"))));
    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    game.setProcessEnvironment(environment);
    game.setReadChannel(QProcess::StandardError);
    game.start(folder.file(QStringLiteral("belltrove game")), {});
    ASSERT_TRUE(game.waitForStarted(5000));
    QByteArray said;
    // The module is looked for once the setup screen is on the screen.
    const bool told = testsupport::waitFor([&] {
        game.waitForReadyRead(50);
        said += game.readAllStandardError();
        return said.contains("Belltrove: no sound: ") || game.state() == QProcess::NotRunning;
    }, 15000);
    const bool running = game.state() == QProcess::Running;
    game.terminate();
    if (!game.waitForFinished(5000))
        game.kill();
    EXPECT_TRUE(told && running) << said.toStdString();
    EXPECT_TRUE(said.contains("libbelltrove_sound.so")) << said.toStdString();
}

} // namespace
