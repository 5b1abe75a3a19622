#pragma once

#include <QObject>

namespace platform {

// For measuring start-up: when the environment variable BELLTROVE_STARTUP_PROBE is set,
// the program prints "shown <monotonic nanoseconds> <window title>" when its first window
// is exposed on the screen, and ends there. Without the variable it does nothing.
void installStartupProbe(QObject& application);

} // namespace platform
