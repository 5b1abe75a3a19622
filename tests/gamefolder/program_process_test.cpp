/*
 * Runs the built game as a real process from a copy of the ready folder, programs included. With
 * libX11 and Xvfb, the first test waits up to 15 s for one window titled Belltrove! on a virtual
 * display, checks its width, asks it to close and expects a normal exit with code 0. Without the
 * X11 headers, the same test is compiled as a skip. A second test deletes the sound module, runs
 * the game on Qt's offscreen platform, and reads its standard error until it reports that there is
 * no sound.
 */
#include "ready_folder.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "tests/support/virtual_desktop.h"

namespace {

#ifdef BELLTROVE_HAVE_XLIB

using testsupport::askToClose;
using testsupport::ShownWindow;
using testsupport::waitFor;
using testsupport::Xlib;

TEST(GameProgram, StartedFromTheReadyFolderShowsItsSetupScreenAndEndsWhenItIsClosed)
{
    // A missing libX11 or virtual display skips the test rather than failing it.
    Xlib x;
    if (!x.load())
        GTEST_SKIP() << "libX11 is not available";
    testsupport::VirtualDisplay screen(x, 5000);
    if (!screen.display())
        GTEST_SKIP() << "Xvfb is not available";
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());

    QProcess game;
    game.setProcessEnvironment(screen.programEnvironment());
    // Started from elsewhere: the program finds its files in its own folder.
    game.setWorkingDirectory(QDir::tempPath());
    game.start(folder.file(QStringLiteral("belltrove game")), {});
    ASSERT_TRUE(game.waitForStarted(5000));

    std::vector<ShownWindow> shown;
    const bool appeared = waitFor([&] {
        shown = testsupport::shownWindowsTitled(x, screen.display(), QStringLiteral("Belltrove!"));
        // The wait also ends when the game exits, so a crash at start is reported at once instead
        // of after 15 s.
        return !shown.empty() || game.state() == QProcess::NotRunning;
    }, 15000);
    // The process is killed before FAIL returns from the test, and its standard error goes into
    // the failure message.
    if (!appeared || shown.empty()) {
        game.kill();
        game.waitForFinished(3000);
        FAIL() << "no window titled Belltrove! appeared; the program said: "
               << game.readAllStandardError().toStdString();
    }
    ASSERT_EQ(shown.size(), 1u);
    // The setup screen's client area is its background picture's width.
    EXPECT_EQ(shown.front().width, 453);

    askToClose(x, screen.display(), shown.front().id);
    const bool ended = game.waitForFinished(10000);
    // If the close is ignored, the process is killed so the exit checks below run on a finished
    // process.
    if (!ended) {
        game.kill();
        game.waitForFinished(3000);
    }
    EXPECT_TRUE(ended) << "the program did not end when its setup screen was closed";
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0);
}

#else

TEST(GameProgram, StartedFromTheReadyFolderShowsItsSetupScreenAndEndsWhenItIsClosed)
{
    GTEST_SKIP() << "built without the X11 headers";
}

#endif

// A game folder whose sound module is missing still gives a game that runs, silently, and
// says why.
TEST(GameProgram, WithoutItsSoundModuleRunsSilentlyAndSaysWhy)
{
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("libbelltrove_sound.so"))));
    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    game.setProcessEnvironment(environment);
    // Standard error is the read channel, so waitForReadyRead wakes on what the game writes there.
    game.setReadChannel(QProcess::StandardError);
    game.start(folder.file(QStringLiteral("belltrove game")), {});
    ASSERT_TRUE(game.waitForStarted(5000));
    QByteArray said;
    // The module is looked for once the setup screen is on the screen.
    const bool told = testsupport::waitFor([&] {
        // The output is accumulated across the short waits, since the message may arrive in more
        // than one piece.
        game.waitForReadyRead(50);
        said += game.readAllStandardError();
        return said.contains("Belltrove: no sound: ") || game.state() == QProcess::NotRunning;
    }, 15000);
    // The state is read before terminate: the game must still be running after the message,
    // showing that it carries on without sound.
    const bool running = game.state() == QProcess::Running;
    game.terminate();
    if (!game.waitForFinished(5000))
        game.kill();
    EXPECT_TRUE(told && running) << said.toStdString();
    EXPECT_TRUE(said.contains("libbelltrove_sound.so")) << said.toStdString();
}

} // namespace
