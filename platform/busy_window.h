#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QPointer>

namespace platform {

class Clock;
class FormWindow;

// A long piece of work that a handler of `window` does on the window thread (an install
// that copies for a minute). While it lives the window takes no input and cannot be closed,
// as the work's window is designed, yet it stays alive for the desktop: between pieces of
// the work keepAlive() lets it answer the window manager (which otherwise marks it as not
// responding) and repaint. Input made meanwhile is dropped, not handled once the work ends,
// and a close request is refused, not carried out later. Its controls' and menus' handlers,
// which only input starts, do not run in keepAlive(); a timer of the window would tick there,
// so a window that has timers stops them before such work (the installer's has none).
class BusyWindow : public QObject {
public:
    BusyWindow(FormWindow& window, Clock& clock);
    // Drops the input that the window system sent while the work went on, then lets the
    // window take input again.
    ~BusyWindow() override;
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    // Called between two pieces of the work, as often as is handy: handles the events that
    // are pending, other than input, when kAliveMs have passed since it last did.
    void keepAlive();
    static constexpr std::uint32_t kAliveMs = 20;

    // Runs `work` on a thread of its own and keeps the window alive until it has returned:
    // for a piece that may wait long (for another program's lock, or on a slow disc). When
    // no thread can be started it runs here, as one piece.
    void waitFor(const std::function<void()>& work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ofWindow(const QObject* object) const;

    QPointer<FormWindow> m_window;
    Clock& m_clock;
    std::uint32_t m_lastAlive = 0;
};

} // namespace platform
