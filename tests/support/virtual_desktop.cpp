// Qt's headers go before Xlib's, whose macros (Status, Bool) would break them.
#include "fixtures.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "virtual_desktop.h"

#include <type_traits>

#ifdef BELLTROVE_HAVE_XLIB
#include <X11/Xatom.h>
#include <dlfcn.h>
#endif

namespace testsupport {

// Asks the condition before any sleep, so one that already holds returns at once; the deadline is
// checked only after a failed ask. With 50 ms polls and a 120 ms limit it is asked at about 0, 50,
// 100 and 150 ms before giving false.
bool waitFor(const std::function<bool()>& condition, int milliseconds, int pollMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(static_cast<unsigned long>(pollMilliseconds));
    }
    return true;
}

#ifdef BELLTROVE_HAVE_XLIB

bool Xlib::load()
{
    // RTLD_LOCAL keeps libX11's symbols out of the process's global namespace, so they are reached
    // only through the pointers below; RTLD_NOW resolves them all at open.
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    // Casts each dlsym result to the member's own pointer type (decltype of the reference,
    // reference removed), so one lambda serves every signature.
    auto get = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
        return fn != nullptr;
    };
    // The && chain stops at the first name not found: the members before it stay set, those after
    // it stay null, and load gives false.
    return get(open, "XOpenDisplay") && get(close, "XCloseDisplay") &&
           get(root, "XDefaultRootWindow") && get(queryTree, "XQueryTree") &&
           get(fetchName, "XFetchName") && get(attributes, "XGetWindowAttributes") &&
           get(translate, "XTranslateCoordinates") && get(property, "XGetWindowProperty") &&
           get(atom, "XInternAtom") && get(getImage, "XGetImage") && get(free, "XFree") &&
           get(flush, "XFlush") && get(sync, "XSync") &&
           get(setErrorHandler, "XSetErrorHandler") && get(send, "XSendEvent") &&
           get(setFocus, "XSetInputFocus") && get(keycode, "XKeysymToKeycode") &&
           get(resize, "XResizeWindow") && get(selectInput, "XSelectInput") &&
           get(pending, "XPending") && get(nextEvent, "XNextEvent");
}

VirtualDisplay::VirtualDisplay(const Xlib& x, int openMilliseconds) : m_x(x)
{
    // A window may vanish while it is looked at (a window being closed, a message box being
    // answered): the request then fails, which must not end the test process as Xlib's
    // default does.
    m_x.setErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // An empty name leaves m_display null, so ok() is false and name() empty.
    const QString name = startVirtualDisplay(m_server);
    if (name.isEmpty())
        return;
    // Opening is retried because the new server may not accept connections yet; the wait also ends
    // as soon as the server process has exited, so a server that failed to start does not cost the
    // whole openMilliseconds.
    waitFor([&] {
        m_display = m_x.open(name.toLocal8Bit().constData());
        return m_display != nullptr || m_server.state() == QProcess::NotRunning;
    }, openMilliseconds);
    // m_name is set only when the connection opened; a failed open stops the server here rather
    // than leaving it running until the destructor.
    if (m_display)
        m_name = name;
    else
        stopServer();
}

VirtualDisplay::~VirtualDisplay()
{
    // The connection is closed before its server is stopped.
    if (m_display)
        m_x.close(m_display);
    stopServer();
}

void VirtualDisplay::stopServer()
{
    // Asks the server to end (terminate), kills it if it has not ended within 3 s, then waits
    // again so the process has finished before the QProcess is destroyed.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
        m_server.waitForFinished(3000);
    }
}

// Starting from the whole system environment keeps PATH and the rest; QT_QPA_PLATFORM forces Qt's
// X11 platform, so the program opens its windows on DISPLAY rather than on another platform Qt
// might pick.
QProcessEnvironment VirtualDisplay::programEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

std::optional<QString> desktopTitle(const Xlib& x, Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so at most 4096 bytes of title are read; for this 8-bit text,
    // items counts bytes and serves as the length.
    if (x.property(display, window, x.atom(display, "_NET_WM_NAME", False), 0, 1024, False,
                   x.atom(display, "UTF8_STRING", False), &type, &format, &items, &after,
                   &data) == Success && data) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), int(items));
        x.free(data);
        return name;
    }
    // WM_NAME is the fallback when _NET_WM_NAME is missing; its text is in the locale's encoding,
    // hence fromLocal8Bit.
    char* fetched = nullptr;
    if (!x.fetchName(display, window, &fetched) || !fetched)
        return std::nullopt;
    const QString name = QString::fromLocal8Bit(fetched);
    x.free(fetched);
    return name;
}

std::vector<ShownWindow> shownWindowsTitled(const Xlib& x, Display* display, const QString& title)
{
    std::vector<ShownWindow> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the root window's direct children are looked at; under a window manager the program's
    // windows sit inside frames and are not found here.
    if (!x.queryTree(display, x.root(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // Attributes are fetched only for windows whose title matches; unmapped or unviewable ones
        // are left out.
        if (desktopTitle(x, display, children[i]) == title &&
            x.attributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found.push_back({children[i], attributes.width, attributes.height});
    }
    // The child list belongs to Xlib and must be released with XFree.
    if (children)
        x.free(children);
    return found;
}

namespace {

// The 32-bit items of a property of `window` of type `type`.
std::vector<unsigned long> longProperty(const Xlib& x, Display* display, Window window,
                                        const char* name, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (x.property(display, window, x.atom(display, name, False), 0, 4096, False, type, &actual,
                   &format, &items, &after, &data) == Success && data) {
        // Items of any other format are dropped, giving an empty list; Xlib hands 32-bit items
        // back as C longs, so the buffer is read as unsigned long.
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + items);
        }
        x.free(data);
    }
    return values;
}

} // namespace

bool startWindowManager(const Xlib& x, Display* display, const QString& displayName,
                        QProcess& manager)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), displayName);
    manager.setProcessEnvironment(environment);
    // openbox is looked up on PATH and shows on `displayName` through DISPLAY.
    manager.start(QStringLiteral("openbox"), {});
    if (!manager.waitForStarted(5000))
        return false;
    // EWMH window managers set _NET_SUPPORTING_WM_CHECK on the root window once they run, so its
    // appearance marks readiness; the sync flushes our requests each round. An early exit of
    // openbox ends the wait, and the final state check turns that into false.
    return waitFor([&] {
        x.sync(display, False);
        return !longProperty(x, display, x.root(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty() ||
               manager.state() == QProcess::NotRunning;
    }, 20000) && manager.state() == QProcess::Running;
}

std::vector<Window> managedWindows(const Xlib& x, Display* display)
{
    x.sync(display, False);
    // No window manager or no property gives an empty list.
    const std::vector<unsigned long> list =
        longProperty(x, display, x.root(display), "_NET_CLIENT_LIST", XA_WINDOW);
    return std::vector<Window>(list.begin(), list.end());
}

std::optional<QString> textProperty(const Xlib& x, Display* display, Window window,
                                    const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (x.property(display, window, x.atom(display, name, False), 0, 1024, False,
                   x.atom(display, "UTF8_STRING", False), &type, &format, &items, &after,
                   &data) != Success || !data)
        return std::nullopt;
    // Unlike desktopTitle, there is no WM_NAME fallback here.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(items));
    x.free(data);
    return text;
}

std::optional<QPoint> frameTopLeft(const Xlib& x, Display* display, Window window)
{
    // The window's inside on the screen, less the frame that the window manager says it put
    // around it (left, right, top, bottom; none without a window manager).
    int rootX = 0, rootY = 0;
    Window child = 0;
    // Translating the window's own (0, 0) gives the screen position of its inside.
    if (!x.translate(display, window, x.root(display), 0, 0, &rootX, &rootY, &child))
        return std::nullopt;
    const std::vector<unsigned long> extents =
        longProperty(x, display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // The extents come as left, right, top, bottom: an inside at (105, 130) with extents 5, 5, 25,
    // 5 gives a frame corner at (100, 105).
    if (extents.size() == 4)
        return QPoint(rootX - int(extents[0]), rootY - int(extents[2]));
    return QPoint(rootX, rootY);
}

void requestClose(const Xlib& x, Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.atom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager: a user's request
    // EWMH asks for client messages to the window manager to go to the root window with these
    // masks, where the manager's substructure redirect receives them.
    x.send(display, x.root(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
           &event);
    x.sync(display, False);
}

void askToClose(const Xlib& x, Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.atom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(x.atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the window itself with no mask, which delivers it to the program that made the
    // window; flush sends it without waiting for a reply.
    x.send(display, window, False, NoEventMask, &event);
    x.flush(display);
}

void watchRoot(const Xlib& x, Display* display)
{
    // Programs send their answers to pings to the root window for its structure's watchers
    // (Qt) or its substructure's (the protocol's own wording).
    x.selectInput(display, x.root(display), StructureNotifyMask | SubstructureNotifyMask);
    x.sync(display, False);
}

std::optional<int> pingTime(const Xlib& x, Display* display, Window window, int limitMs)
{
    // The counter goes up across calls, so each ping's stamp differs and a late answer to an
    // earlier timed-out ping is not taken for this one.
    static long serial = 0x5000;
    const long stamp = ++serial;
    const Atom protocols = x.atom(display, "WM_PROTOCOLS", False);
    const Atom ping = x.atom(display, "_NET_WM_PING", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = stamp;
    // The window itself goes in the third item, as _NET_WM_PING carries it.
    event.xclient.data.l[2] = long(window);
    QElapsedTimer timer;
    // Timing starts before the send, so the result includes the whole round trip.
    timer.start();
    x.send(display, window, False, NoEventMask, &event);
    x.sync(display, False);
    // The program answers with the same message sent to the root window.
    while (timer.elapsed() <= limitMs) {
        // Every queued event is read; those that are not this ping's answer are thrown away.
        while (x.pending(display) > 0) {
            XEvent answer{};
            x.nextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                Atom(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == stamp)
                return int(timer.elapsed());
        }
        // The 2 ms pause between polls sets how finely the time is measured.
        QThread::msleep(2);
    }
    return std::nullopt;
}

void pressKey(const Xlib& x, Display* display, Window window, unsigned long keysym,
              unsigned int state)
{
    // Focus comes first so the program treats the window as the one receiving keys.
    x.setFocus(display, window, RevertToParent, CurrentTime);
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = x.root(display);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.state = state;
        // A key symbol with no key on the keymap gives keycode 0.
        event.xkey.keycode = x.keycode(display, keysym);
        x.send(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    x.sync(display, False);
}

Mouse::Mouse(const Xlib& x, Display* display) : m_x(x), m_display(display)
{
    // A missing libXtst or call leaves the pointers null, so ok() is false and click must not be
    // used.
    void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    m_move = reinterpret_cast<Move>(dlsym(library, "XTestFakeMotionEvent"));
    m_button = reinterpret_cast<Button>(dlsym(library, "XTestFakeButtonEvent"));
}

void Mouse::click(const ShownWindow& window, int clientHeight, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The client area starts window.height - clientHeight pixels below the window's top: with a
    // 480-pixel window and a 450-pixel client area, y 10 becomes 40, then is translated to screen
    // coordinates.
    m_x.translate(m_display, window.id, m_x.root(m_display), x, window.height - clientHeight + y, &rootX, &rootY,
                  &child);
    // Screen -1 is XTest's current screen.
    m_move(m_display, -1, rootX, rootY, CurrentTime);
    m_x.sync(m_display, False);
    // The pause, which keeps Qt's event loop running, lets the move arrive before button 1 is
    // pressed and released.
    QTest::qWait(30);
    m_button(m_display, 1, True, CurrentTime);
    m_button(m_display, 1, False, CurrentTime);
    m_x.sync(m_display, False);
}

#endif

} // namespace testsupport
