#pragma once

// A virtual X display for tests of the real programs, and the few Xlib calls the tests
// make on it. libX11 is loaded at run time, so that no test program links against X11
// (the programs themselves reach the display only through Qt). Include it after Qt's
// headers: Xlib's macros (Status, Bool) break them.

#include <QPoint>
#include <QProcess>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

// Asks `condition` every `pollMilliseconds` until it holds; false once `milliseconds` have
// passed without it.
bool waitFor(const std::function<bool()>& condition, int milliseconds, int pollMilliseconds = 50);

} // namespace testsupport

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define BELLTROVE_HAVE_XLIB 1

namespace testsupport {

// The Xlib calls the tests use, taken from libX11 at run time.
struct Xlib {
    decltype(&XOpenDisplay) open = nullptr;
    decltype(&XCloseDisplay) close = nullptr;
    decltype(&XDefaultRootWindow) root = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XFetchName) fetchName = nullptr;
    decltype(&XGetWindowAttributes) attributes = nullptr;
    decltype(&XTranslateCoordinates) translate = nullptr;
    decltype(&XGetWindowProperty) property = nullptr;
    decltype(&XInternAtom) atom = nullptr;
    decltype(&XGetImage) getImage = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XFlush) flush = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSendEvent) send = nullptr;
    decltype(&XSetInputFocus) setFocus = nullptr;
    decltype(&XKeysymToKeycode) keycode = nullptr;
    decltype(&XResizeWindow) resize = nullptr;
    decltype(&XSelectInput) selectInput = nullptr;
    decltype(&XPending) pending = nullptr;
    decltype(&XNextEvent) nextEvent = nullptr;

    // False when libX11 or one of the calls is missing.
    bool load();
};

// A virtual X display (Xvfb) of its own for one test, opened through `x`. Failed requests
// (a window gone meanwhile) are ignored rather than ending the test process.
class VirtualDisplay {
public:
    // Waits up to `openMilliseconds` for the new server to take the connection.
    explicit VirtualDisplay(const Xlib& x, int openMilliseconds = 10000);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return m_display != nullptr; }
    Display* display() const { return m_display; }
    // The display's name (":93"); empty when it did not open.
    QString name() const { return m_name; }
    // This process's environment for a Qt program that shows its windows on this display.
    QProcessEnvironment programEnvironment() const;

private:
    void stopServer();

    const Xlib& m_x;
    QProcess m_server;
    Display* m_display = nullptr;
    QString m_name;
};

// The title that a desktop shows for `window`: _NET_WM_NAME where the window has one (Qt
// may add to it what WM_NAME lacks), else WM_NAME; nothing when it has neither.
std::optional<QString> desktopTitle(const Xlib& x, Display* display, Window window);

// A top-level window on the screen, and the size of its inside.
struct ShownWindow {
    Window id = 0;
    int width = 0;
    int height = 0;
};

// The viewable top-level windows of `display` whose desktop title is `title`, for a display
// without a window manager (there Qt's top-level windows are children of the root window).
std::vector<ShownWindow> shownWindowsTitled(const Xlib& x, Display* display, const QString& title);

// A window manager (openbox) on `display`, started through `manager`; true once it manages
// the display's windows (it has named itself on the root window).
bool startWindowManager(const Xlib& x, Display* display, const QString& displayName,
                        QProcess& manager);

// The windows that the window manager manages (_NET_CLIENT_LIST), oldest first.
std::vector<Window> managedWindows(const Xlib& x, Display* display);

// A text property of `window` (UTF8_STRING), such as _NET_WM_VISIBLE_NAME, the title that the
// window manager shows (openbox adds " - [Not Responding]" there).
std::optional<QString> textProperty(const Xlib& x, Display* display, Window window,
                                    const char* name);

// The screen position of the top-left corner of the frame that the window manager put
// around `window` (the window itself without a window manager).
std::optional<QPoint> frameTopLeft(const Xlib& x, Display* display, Window window);

// Asks the window manager to close `window`, as its close button or Alt+F4 does.
void requestClose(const Xlib& x, Display* display, Window window);

// Sends `window` itself what a click on its close box sends (WM_DELETE_WINDOW), with no
// window manager in between.
void askToClose(const Xlib& x, Display* display, Window window);

// Sends `window` a _NET_WM_PING, as a window manager does to learn whether the program is
// alive, and waits for its answer; the milliseconds it took, nothing after `limitMs`.
// `display` must watch the root window's substructure (see watchRoot).
std::optional<int> pingTime(const Xlib& x, Display* display, Window window, int limitMs);
void watchRoot(const Xlib& x, Display* display);

// Gives `window` the focus and presses and releases a key (an X key symbol) on it, with the
// modifiers `state` held.
void pressKey(const Xlib& x, Display* display, Window window, unsigned long keysym,
              unsigned int state = 0);

// The mouse, moved and pressed through the X server's test extension, as a real one is
// (libXtst, which the set-up installs).
class Mouse {
public:
    Mouse(const Xlib& x, Display* display);
    bool ok() const { return m_move && m_button; }

    // Clicks at (x, y) of the window's client area, which lies `clientHeight` pixels high at
    // the bottom of the window (its menu bar above).
    void click(const ShownWindow& window, int clientHeight, int x, int y);

private:
    using Move = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned int, Bool, unsigned long);
    const Xlib& m_x;
    Display* m_display;
    Move m_move = nullptr;
    Button m_button = nullptr;
};

} // namespace testsupport

#endif
