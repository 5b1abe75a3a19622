#include <QApplication>
#include <QIcon>
#include <QProxyStyle>

#include "game/game.h"
#include "platform/real_platform.h"
#include "platform/startup_probe.h"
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

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(new GameStyle);
    platform::useDesignLook();
    // The title of message boxes shown without one. Set as the name, not as the display
    // name, which X11 would append to every window's title.
    QApplication::setApplicationName(QStringLiteral("Belltrove!"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::installStartupProbe(app);
    platform::RealPlatform platform;
    game::Game game(platform.services(), [] { QCoreApplication::exit(0); });
    game::Main(game);
    if (game.registry().programEnded())
        return 0;
    return QApplication::exec();
}
