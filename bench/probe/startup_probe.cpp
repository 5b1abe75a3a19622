#include "bench/probe/startup_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace bench {

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class StartupProbe : public QObject {
public:
    StartupProbe(QObject* parent, QString screenshot)
        : QObject(parent), m_screenshot(std::move(screenshot))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_shownAt || event->type() != QEvent::Expose || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        if (!window->isExposed())
            return false;
        m_shownAt = monotonicNs();
        // The window draws its first frame while it handles this very event; what is posted
        // now runs once that is done.
        QMetaObject::invokeMethod(this, [this, window] { firstFrameDone(window); },
                                  Qt::QueuedConnection);
        return false;
    }

private:
    void firstFrameDone(QWindow* window)
    {
        const long long paintedAt = monotonicNs();
        if (!m_screenshot.isEmpty() && window->screen()) {
            // Read back from the window system: what the screen shows, not what we meant to draw.
            const QRect area = window->frameGeometry();
            window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(m_screenshot);
        }
        std::printf("shown %lld painted %lld %s\n", m_shownAt, paintedAt,
                    window->title().toLocal8Bit().constData());
        std::fflush(stdout);
        // The measurement ends here: nothing else of the program matters for it.
        _exit(0);
    }

    QString m_screenshot;
    long long m_shownAt = 0;
};

} // namespace

void installStartupProbe(QObject& application)
{
    const QString value = qEnvironmentVariable("BELLTROVE_STARTUP_PROBE");
    if (value.isEmpty())
        return;
    const QString screenshot = value.endsWith(QLatin1String(".png")) ? value : QString();
    application.installEventFilter(new StartupProbe(&application, screenshot));
}

} // namespace bench
