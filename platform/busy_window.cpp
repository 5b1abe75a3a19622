#include "platform/busy_window.h"

#include "platform/clock.h"
#include "platform/forms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

BusyWindow::BusyWindow(FormWindow& window, Clock& clock)
    : m_window(&window), m_clock(clock), m_lastAlive(clock.tickCount())
{
    // Installed last, so it sees every event before the filters of the widgets (a menu bar
    // watches the window's keys for Alt).
    QCoreApplication::instance()->installEventFilter(this);
}

BusyWindow::~BusyWindow()
{
    // Input that the window system had sent when the work ended may still wait in the
    // queue (keepAlive() leaves it there): fetched to the last event sent before this
    // moment and handled here, where the filter drops it.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::sync();
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(this);
}

void BusyWindow::keepAlive()
{
    const std::uint32_t now = m_clock.tickCount();
    if (ticksBetween(m_lastAlive, now) < kAliveMs)
        return;
    m_lastAlive = now;
    // The window manager's ping and close requests, exposures and repaints come through;
    // input stays queued for the filter to drop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BusyWindow::waitFor(const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            work();
            const std::lock_guard lock(mutex);
            done = true;
            returned.notify_one();
        });
    } catch (const std::system_error&) {
        work(); // out of threads: the window waits, as the work is short in most cases
        return;
    }
    std::unique_lock lock(mutex);
    while (!returned.wait_for(lock, std::chrono::milliseconds(kAliveMs), [&] { return done; })) {
        lock.unlock();
        keepAlive();
        lock.lock();
    }
    lock.unlock();
    worker.join();
}

bool BusyWindow::ofWindow(const QObject* object) const
{
    if (!m_window)
        return false;
    const QWindow* handle = m_window->windowHandle();
    // The window system's events reach the window's QWindow first, then its widgets. A
    // menu's actions hang below the menu, a window of its own below the window's menu bar;
    // a message box asked meanwhile is a window of its own too, and takes its input.
    for (; object; object = object->parent()) {
        if (object == handle)
            return true;
        if (!object->isWidgetType())
            continue;
        const auto* widget = static_cast<const QWidget*>(object);
        if (qobject_cast<const QMenu*>(widget))
            continue;
        return widget->window() == m_window;
    }
    return false;
}

bool BusyWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        if (watched == m_window) {
            event->ignore();
            return true;
        }
        return false;
    case QEvent::ShortcutOverride:
        // Taken by the focused control, as a text box takes its keys: no shortcut acts.
        if (!ofWindow(watched))
            return false;
        event->accept();
        return true;
    case QEvent::Shortcut:
    case QEvent::InputMethod:
        return ofWindow(watched);
    default:
        return event->isInputEvent() && ofWindow(watched);
    }
}

} // namespace platform
