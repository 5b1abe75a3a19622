#pragma once

#include <QObject>

namespace bench {

// For measuring start-up, compiled only into the benchmarks' programs (the game as the start-up
// benchmark builds it, and its yardstick), never into the shipped ones: when the environment
// variable BELLTROVE_STARTUP_PROBE is set, the program prints "shown <ns> painted <ns> <window title>" once its first window is exposed on
// the screen and ends there. The first time (CLOCK_MONOTONIC nanoseconds) is the moment the
// window is exposed; the second, the moment its first frame has been drawn and handed to the
// window system. When the variable names a .png file, the screen's content under the window
// right after that first frame is saved there too (to see that nothing is drawn half).
// Without the variable it does nothing.
void installStartupProbe(QObject& application);

} // namespace bench
