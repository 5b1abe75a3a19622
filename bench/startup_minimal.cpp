// The yardstick of the start-up benchmark: a minimal Qt Widgets program that shows one
// window (with the same probe as the game, see bench/startup.cpp).
#include "platform/startup_probe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::installStartupProbe(app);
    QLabel window(QStringLiteral("Hello"));
    window.setWindowTitle(QStringLiteral("minimal"));
    window.resize(453, 391);
    window.show();
    return QApplication::exec();
}
