#include <QApplication>

#include "game/game.h"
#include "platform/real_platform.h"
#include "platform/startup_probe.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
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
