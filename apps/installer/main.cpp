#include <QApplication>

#include "installer/sound_install.h"
#include "platform/real_platform.h"
#include "platform/widgets.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    platform::useDesignLook();
    // The title of message boxes shown without one. Set as the name, not as the display
    // name, which X11 would append to the window's own title.
    QApplication::setApplicationName(QStringLiteral("Belltrove!"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The installer plays no sound: it leaves the sound server alone.
    platform::RealPlatform platform(platform::SoundLoading::AtFirstSound);
    installer::SoundInstall program(platform.services(), [] { QCoreApplication::exit(0); });
    installer::Main(program);
    if (program.registry().programEnded())
        return 0;
    return QApplication::exec();
}
