#include <QApplication>

#include "game/game.h"
#include "platform/real_platform.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Belltrove!"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::RealPlatform platform;
    game::Game game(platform.services(), [] { QCoreApplication::exit(0); });
    game::Main(game);
    if (game.registry().programEnded())
        return 0;
    return QApplication::exec();
}
