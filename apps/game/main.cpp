#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QProxyStyle>

#include <fontconfig/fontconfig.h>

#include <future>
#include <thread>

#include "game/game.h"
#include "platform/picture_preload.h"
#include "platform/real_platform.h"
#ifdef BELLTROVE_STARTUP_PROBE_BUILD
#include "bench/probe/startup_probe.h"
#endif
#include "platform/widgets.h"

namespace {

// The menu bar's overflow button asks the style for an icon when the bar is made, and
// reading that icon file makes Qt probe every image plugin it has: a good part of the
// start-up time. Our menu bars hold two or three menus and never overflow, so the button
// is never seen.
class GameStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return {};
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

// Fontconfig reads its configuration (some sixty files) and the caches of every font folder,
// and Qt then lists every font of the machine, the first time a text is measured: on the setup
// screen, when its menu bar is made. A thread of its own does that reading while this one
// connects to the display and makes the game: fontconfig's part at once (it needs nothing of
// Qt), Qt's list once the application object is made. The window is made only once the
// reading is done, so it is never done twice.
class FontReading {
public:
    FontReading()
        : m_thread([made = m_applicationMade.get_future()]() mutable {
              FcInit();
              if (made.get())
                  QFontDatabase::families();
          })
    {
    }
    ~FontReading()
    {
        if (!m_told)
            m_applicationMade.set_value(false);
        waitUntilDone();
    }
    void applicationMade()
    {
        m_told = true;
        m_applicationMade.set_value(true);
    }
    void waitUntilDone()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::promise<bool> m_applicationMade;
    bool m_told = false;
    std::thread m_thread;
};

} // namespace

int main(int argc, char* argv[])
{
    FontReading fontReading;
    QApplication app(argc, argv);
    fontReading.applicationMade();
    // Qt's image plugins may be looked for only once the application object is made.
    const platform::PicturePreload pictures(game::setupScreenPictures());
    QApplication::setStyle(new GameStyle);
    platform::useDesignLook();
    // The title of message boxes shown without one. Set as the name, not as the display
    // name, which X11 would append to every window's title.
    QApplication::setApplicationName(QStringLiteral("Belltrove!"));
    QApplication::setQuitOnLastWindowClosed(false);
#ifdef BELLTROVE_STARTUP_PROBE_BUILD
    // Only the start-up benchmark's own build of the game reports its start.
    bench::installStartupProbe(app);
#endif
    platform::RealPlatform platform;
    game::Game game(platform.services(), [] { QCoreApplication::exit(0); });
    fontReading.waitUntilDone();
    game::Main(game);
    if (game.registry().programEnded())
        return 0;
    return QApplication::exec();
}
