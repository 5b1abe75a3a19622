/*
 * When BELLTROVE_STARTUP_PROBE is set, an application-wide event filter waits for the first expose
 * event that leaves a window shown, prints the monotonic time in nanoseconds and the window's
 * title, and ends the process at once.
 */
#include "platform/startup_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace platform {

namespace {

class StartupProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        if (!window->isExposed())
            return false;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("shown %lld %s\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                    window->title().toLocal8Bit().constData());
        // Flushed by hand because _exit skips the stdio flush of a normal exit, so the line would
        // be lost on a pipe.
        std::fflush(stdout);
        // The measurement ends here: nothing else of the program matters for it.
        _exit(0);
    }
};

} // namespace

void installStartupProbe(QObject& application)
{
    if (qEnvironmentVariableIsEmpty("BELLTROVE_STARTUP_PROBE"))
        return;
    application.installEventFilter(new StartupProbe(&application));
}

} // namespace platform
