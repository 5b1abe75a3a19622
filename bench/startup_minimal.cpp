// The yardstick of the start-up benchmark: a bare Qt Widgets window of the setup screen's size
// and nothing else (no text, so no fonts are loaded), with the same probe as the game (see
// bench/startup.cpp).
#include "bench/probe/startup_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bench::installStartupProbe(app);
    QWidget window;
    window.resize(453, 391);
    window.show();
    return QApplication::exec();
}
