#include <QApplication>

#include "installer/sound_install.h"
#include "platform/real_platform.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Belltrove!"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::RealPlatform platform;
    installer::SoundInstall program(platform.services(), [] { QCoreApplication::exit(0); });
    installer::Main(program);
    if (program.registry().programEnded())
        return 0;
    return QApplication::exec();
}
