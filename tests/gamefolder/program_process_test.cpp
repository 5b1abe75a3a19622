#include "ready_folder.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>
#define BELLTROVE_HAVE_XLIB 1
#endif

namespace {

#ifdef BELLTROVE_HAVE_XLIB

// The few Xlib calls the test needs, loaded at run time so the test program does not link
// against X11 (the programs themselves reach the display only through Qt).
struct Xlib {
    void* handle = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    Status (*fetchName)(Display*, Window, char**) = nullptr;
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*free)(void*) = nullptr;

    bool load()
    {
        handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            return fn != nullptr;
        };
        return get(openDisplay, "XOpenDisplay") && get(closeDisplay, "XCloseDisplay") &&
               get(defaultRootWindow, "XDefaultRootWindow") && get(queryTree, "XQueryTree") &&
               get(fetchName, "XFetchName") && get(getWindowAttributes, "XGetWindowAttributes") &&
               get(internAtom, "XInternAtom") && get(sendEvent, "XSendEvent") && get(flush, "XFlush") &&
               get(free, "XFree");
    }
};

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
    if (!x.queryTree(display, x.defaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (x.fetchName(display, children[i], &name) && name) {
            if (QByteArray(name) == title && x.getWindowAttributes(display, children[i], &attributes) &&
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
    event.xclient.message_type = x.internAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(x.internAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    x.sendEvent(display, window, False, NoEventMask, &event);
    x.flush(display);
}

bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A virtual X display of our own for the length of one test.
class VirtualDisplay {
public:
    VirtualDisplay(const Xlib& x) : m_x(x)
    {
        const QString name = testsupport::startVirtualDisplay(m_server);
        if (name.isEmpty())
            return;
        waitFor([&] {
            m_display = m_x.openDisplay(name.toLocal8Bit().constData());
            return m_display != nullptr || m_server.state() == QProcess::NotRunning;
        }, 5000);
        if (m_display)
            m_name = name;
        else
            stopServer();
    }
    ~VirtualDisplay()
    {
        if (m_display)
            m_x.closeDisplay(m_display);
        stopServer();
    }
    Display* display() const { return m_display; }
    QString name() const { return m_name; }

private:
    void stopServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000))
                m_server.kill();
            m_server.waitForFinished(3000);
        }
    }

    const Xlib& m_x;
    QProcess m_server;
    Display* m_display = nullptr;
    QString m_name;
};

TEST(GameProgram, StartedFromTheReadyFolderShowsItsSetupScreenAndEndsWhenItIsClosed)
{
    Xlib x;
    if (!x.load())
        GTEST_SKIP() << "libX11 is not available";
    VirtualDisplay screen(x);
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

} // namespace
