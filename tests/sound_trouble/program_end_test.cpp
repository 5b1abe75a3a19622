// The real game program on a stalled sound server ends as soon as its last window closes.
#include "tests/gamefolder/ready_folder.h"
#include "tests/support/sound_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/virtual_desktop.h"

namespace {

using testsupport::NullSinkServer;
using testsupport::ServerKind;

// What is proved here is that the program does not wait for its output.
constexpr qint64 kEndsWithinMs = testsupport::kProgramEndsWithinMs;

#ifdef BELLTROVE_HAVE_XLIB

using testsupport::askToClose;
using testsupport::waitFor;
using testsupport::Xlib;

// The server stops before the game starts (the game's first sound is asked for during the
// stall, its connection never answered) or once the game is connected: either way the
// program ends within a second of its setup screen's closing.
class GameProgramOnAStalledServer : public ::testing::TestWithParam<ServerKind> {};

TEST_P(GameProgramOnAStalledServer, EndsWithinASecondOfItsLastWindowClosing)
{
    Xlib x;
    if (!x.load())
        GTEST_SKIP() << "libX11 is not available";
    testsupport::VirtualDisplay screen(x, 5000);
    if (!screen.display())
        GTEST_SKIP() << "Xvfb is not available";
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());

    for (const bool stoppedBeforeStart : {true, false}) {
        SCOPED_TRACE(stoppedBeforeStart ? "stopped before the game started" : "stopped once the game was connected");
        NullSinkServer server(GetParam(), 22050, 1);
        if (!server.whyNot().isEmpty())
            GTEST_SKIP() << server.whyNot().toStdString();
        if (stoppedBeforeStart)
            server.pause(true);

        QProcess game;
        QProcessEnvironment environment = screen.programEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), server.address());
        game.setProcessEnvironment(environment);
        game.setWorkingDirectory(QDir::tempPath());
        game.start(folder.file(QStringLiteral("belltrove game")), {});
        ASSERT_TRUE(game.waitForStarted(5000));
        const auto cleanUp = qScopeGuard([&] {
            if (game.state() != QProcess::NotRunning) {
                game.kill();
                game.waitForFinished(3000);
            }
        });

        Window window = 0;
        waitFor([&] {
            const auto shown = testsupport::shownWindowsTitled(x, screen.display(), QStringLiteral("Belltrove!"));
            window = shown.empty() ? 0 : shown.front().id;
            return window != 0 || game.state() == QProcess::NotRunning;
        }, 15000);
        ASSERT_NE(window, Window(0)) << "no setup screen; the program said: "
                                     << game.readAllStandardError().toStdString();
        if (!stoppedBeforeStart) {
            ASSERT_TRUE(waitFor([&] { return server.clientPrograms().contains(QStringLiteral("belltrove game")); },
                                10000))
                << "the game did not connect";
            server.pause(true);
        }
        // The setup screen's sound is asked for, and the output meets the stalled server.
        QTest::qWait(1000);

        QElapsedTimer closing;
        closing.start();
        askToClose(x, screen.display(), window);
        const bool ended = game.waitForFinished(5000);
        const qint64 took = closing.elapsed();
        EXPECT_TRUE(ended) << "the program did not end with its last window";
        EXPECT_LT(took, kEndsWithinMs);
        EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(game.exitCode(), 0) << game.readAllStandardError().toStdString();
    }
}

#else

class GameProgramOnAStalledServer : public ::testing::TestWithParam<ServerKind> {};

TEST_P(GameProgramOnAStalledServer, EndsWithinASecondOfItsLastWindowClosing)
{
    GTEST_SKIP() << "built without the X11 headers";
}

#endif

INSTANTIATE_TEST_SUITE_P(Servers, GameProgramOnAStalledServer, ::testing::ValuesIn(testsupport::kServerKinds),
                         [](const auto& info) { return testsupport::serverName(info.param); });

} // namespace
