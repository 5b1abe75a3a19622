// Qt's headers go before Xlib's, whose macros (Status, Bool) would break them.
#include "fixtures.h"

#include <QElapsedTimer>
#include <QThread>

#include "virtual_desktop.h"

#include <type_traits>

#ifdef BELLTROVE_HAVE_XLIB
#include <dlfcn.h>
#endif

namespace testsupport {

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
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    auto get = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
        return fn != nullptr;
    };
    return get(open, "XOpenDisplay") && get(close, "XCloseDisplay") &&
           get(root, "XDefaultRootWindow") && get(queryTree, "XQueryTree") &&
           get(fetchName, "XFetchName") && get(attributes, "XGetWindowAttributes") &&
           get(translate, "XTranslateCoordinates") && get(property, "XGetWindowProperty") &&
           get(atom, "XInternAtom") && get(getImage, "XGetImage") && get(free, "XFree") &&
           get(flush, "XFlush") && get(sync, "XSync") &&
           get(setErrorHandler, "XSetErrorHandler") && get(send, "XSendEvent") &&
           get(setFocus, "XSetInputFocus") && get(keycode, "XKeysymToKeycode") &&
           get(resize, "XResizeWindow");
}

VirtualDisplay::VirtualDisplay(const Xlib& x, int openMilliseconds) : m_x(x)
{
    // A window may vanish while it is looked at (a window being closed, a message box being
    // answered): the request then fails, which must not end the test process as Xlib's
    // default does.
    m_x.setErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const QString name = startVirtualDisplay(m_server);
    if (name.isEmpty())
        return;
    waitFor([&] {
        m_display = m_x.open(name.toLocal8Bit().constData());
        return m_display != nullptr || m_server.state() == QProcess::NotRunning;
    }, openMilliseconds);
    if (m_display)
        m_name = name;
    else
        stopServer();
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_display)
        m_x.close(m_display);
    stopServer();
}

void VirtualDisplay::stopServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
        m_server.waitForFinished(3000);
    }
}

std::optional<QString> desktopTitle(const Xlib& x, Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (x.property(display, window, x.atom(display, "_NET_WM_NAME", False), 0, 1024, False,
                   x.atom(display, "UTF8_STRING", False), &type, &format, &items, &after,
                   &data) == Success && data) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), int(items));
        x.free(data);
        return name;
    }
    char* fetched = nullptr;
    if (!x.fetchName(display, window, &fetched) || !fetched)
        return std::nullopt;
    const QString name = QString::fromLocal8Bit(fetched);
    x.free(fetched);
    return name;
}

void pressKey(const Xlib& x, Display* display, Window window, unsigned long keysym,
              unsigned int state)
{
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
        event.xkey.keycode = x.keycode(display, keysym);
        x.send(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    x.sync(display, False);
}

#endif

} // namespace testsupport
