#pragma once

// The real game on a virtual display, as a player meets it: its settings written before it
// starts, its screens found by their size, Begin Game clicked with the mouse. Include it
// after Qt's headers (it takes in virtual_desktop.h).

#include <QProcess>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "tests/support/virtual_desktop.h"

namespace testsupport {

// Runs this thread's events (a recording comes in, a process speaks) until `condition`
// holds; false after `milliseconds`.
bool waitUntil(const std::function<bool()>& condition, int milliseconds);

// Writes into the game folder `folder` a category file of the one category `name`, whose
// sounds are `prefix`01.wav and on, and the settings that choose it with a small board for
// one player.
bool chooseOneCategory(const QString& folder, const QString& name, const QString& prefix);

// Starts the game of `folder` on `screen`, its sound going to the server at `soundServer`.
void startGame(QProcess& game, const QString& folder, const QProcessEnvironment& screen,
               const QString& soundServer);

} // namespace testsupport

#ifdef BELLTROVE_HAVE_XLIB

namespace testsupport {

// The setup screen and the board of 20 cards, as the game lays them out (pixels of the
// client area, below the menu bar).
constexpr int kSetupWidth = 453, kSetupClientHeight = 391;
constexpr int kBoardWidth = 389, kBoardClientHeight = 368;

// The game's windows on the screen.
std::vector<ShownWindow> gameWindows(const Xlib& x, Display* display);
// The game's window `width` pixels wide; nothing while there is none.
std::optional<ShownWindow> windowOfWidth(const Xlib& x, Display* display, int width);

// Clicks Begin Game on the setup screen until the board shows: a click that comes before
// the screen takes input is lost, so it is clicked again, three times at most. The board;
// nothing when it did not show or the setup screen went.
std::optional<ShownWindow> beginGame(const Xlib& x, Display* display, Mouse& mouse, ShownWindow setup);

} // namespace testsupport

#endif
