// Qt's headers go before Xlib's, whose macros (Status, Bool) would break them.
#include "fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include "real_game.h"

namespace testsupport {

// Checks `condition` and, while it is false, runs events for 10 ms at a time, so queued signals
// and process output arrive. True as soon as it holds, even at the first check; false at the first
// check after `milliseconds` have passed.
bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(10);
    }
    return true;
}

bool chooseOneCategory(const QString& folder, const QString& name, const QString& prefix)
{
    const QDir dir(folder);
    // The settings file is written only when the category file was; for name "Bells" and prefix
    // "bell", its line is "category=Bells.bell".
    return writeText(dir.filePath(QStringLiteral("chimlet.ini")),
                     QStringLiteral("\"[Belltrove! sound categories]\"\r\n\"category=%1.%2\"\r\n").arg(name, prefix)) &&
           writeText(dir.filePath(QStringLiteral("chimlet.cfg")),
                     QStringLiteral("\"catgy=1\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n\"timed=off\"\r\n"
                                    "\"gtime=1:00\"\r\n\"plyrs=1\"\r\n\"plyr1=Ann\"\r\n"
                                    "\"plyr2=Player 2\"\r\n\"plyr3=Player 3\"\r\n\"plyr4=Player 4\"\r\n"));
}

void startGame(QProcess& game, const QString& folder, const QProcessEnvironment& screen,
               const QString& soundServer)
{
    // The caller's environment is copied, so PULSE_SERVER is set for the game alone, over any that
    // `screen` holds.
    QProcessEnvironment environment = screen;
    environment.insert(QStringLiteral("PULSE_SERVER"), soundServer);
    game.setProcessEnvironment(environment);
    game.start(QDir(folder).filePath(QStringLiteral("belltrove game")), {});
}

#ifdef BELLTROVE_HAVE_XLIB

std::vector<ShownWindow> gameWindows(const Xlib& x, Display* display)
{
    return shownWindowsTitled(x, display, QStringLiteral("Belltrove!"));
}

std::optional<ShownWindow> windowOfWidth(const Xlib& x, Display* display, int width)
{
    // When several windows have this width, the first listed is taken.
    for (const ShownWindow& w : gameWindows(x, display))
        if (w.width == width)
            return w;
    return std::nullopt;
}

std::optional<ShownWindow> beginGame(const Xlib& x, Display* display, Mouse& mouse, ShownWindow setup)
{
    std::optional<ShownWindow> board;
    for (int attempt = 0; attempt < 3 && !board; ++attempt) {
        if (attempt > 0) {
            // A retry first looks up the setup screen again by its width; when none is shown, it
            // stops and returns nothing.
            const std::optional<ShownWindow> still = windowOfWidth(x, display, kSetupWidth);
            if (!still)
                break;
            setup = *still;
        }
        // Begin Game lies at 4560, 5280 twips, 1695 x 375.
        mouse.click(setup, kSetupClientHeight, (4560 + 1695 / 2) / 15, (5280 + 375 / 2) / 15);
        // Each attempt waits up to 20 s; the lambda stores the found window in `board`, which ends
        // the loop.
        waitUntil([&] { return (board = windowOfWidth(x, display, kBoardWidth)).has_value(); }, 20000);
    }
    return board;
}

#endif

} // namespace testsupport
