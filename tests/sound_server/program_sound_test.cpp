// The real game program on a real sound server: its sound libraries are loaded only once
// its first window is on the screen, and the sound it asks for before that must still be
// heard whole.
#include "platform/sound_channel.h"
#include "tests/gamefolder/ready_folder.h"
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using testsupport::findWhole;
using testsupport::NullSinkServer;
using testsupport::ServerKind;

// A program of a game folder started offscreen, its sound going to `server`.
class ProgramOnServer {
public:
    ProgramOnServer(const QString& path, const NullSinkServer& server)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), server.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.start(path, {});
    }
    ~ProgramOnServer() { end(); }

    bool started() { return m_process.waitForStarted(5000); }
    // Ends the program; whether it was still running until then.
    bool end()
    {
        const bool running = m_process.state() == QProcess::Running;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        return running;
    }
    std::string said() { return m_process.readAllStandardError().toStdString(); }

private:
    QProcess m_process;
};

// The setup screen's sound, asked for while the screen loads, reaches the sink whole.
class GameProgramSound : public ::testing::TestWithParam<ServerKind> {};

TEST_P(GameProgramSound, SetupScreensSoundIsHeardWholeAlthoughAskedForBeforeTheOutputIsLoaded)
{
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());
    const std::optional<platform::DecodedSound> sound = platform::decodeWav(folder.file(QStringLiteral("_sw04.wav")));
    ASSERT_TRUE(sound.has_value());
    NullSinkServer server(GetParam(), sound->sampleRate, sound->channels);
    if (const QString why = server.whyNoRecording(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.startRecording());

    ProgramOnServer game(folder.file(QStringLiteral("belltrove game")), server);
    ASSERT_TRUE(game.started());
    // The sound is 150 ms long; an idle null sink may first play out a block of up to 2 s.
    QTest::qWait(3500);
    const bool running = game.end();
    const std::vector<std::int16_t> recorded = server.stopRecording();

    EXPECT_TRUE(running) << game.said();
    EXPECT_GE(findWhole(recorded, sound->samples), 0)
        << "the sink did not get every sample of _sw04.wav in order; it got "
        << std::count_if(recorded.begin(), recorded.end(), [](std::int16_t s) { return s != 0; })
        << " samples other than silence";
}

// Only a program that plays sounds connects to the sound server: the game, once its first
// window is up, and not the installer, which plays none.
class ProgramsOnTheSoundServer : public ::testing::TestWithParam<ServerKind> {};

TEST_P(ProgramsOnTheSoundServer, OnlyTheGameConnects)
{
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());
    NullSinkServer server(GetParam(), 22050, 1);
    if (!server.whyNot().isEmpty())
        GTEST_SKIP() << server.whyNot().toStdString();
    const struct {
        QString program;
        bool connects;
    } cases[] = {{QStringLiteral("belltrove game"), true},
                 {QStringLiteral("belltrove sound install"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        ProgramOnServer program(folder.file(c.program), server);
        ASSERT_TRUE(program.started());
        // Long enough for the game to connect on a loaded machine; the installer is given
        // the same time to show that it does not.
        QElapsedTimer waited;
        waited.start();
        QStringList clients;
        while (!clients.contains(c.program) && waited.elapsed() < 5000) {
            QTest::qWait(100);
            clients = server.clientPrograms();
        }
        const bool running = program.end();
        EXPECT_TRUE(running) << program.said();
        EXPECT_EQ(clients.contains(c.program), c.connects) << "connected: " << clients.join(", ").toStdString();
    }
}

const auto kServerNames = [](const auto& info) { return testsupport::serverName(info.param); };
INSTANTIATE_TEST_SUITE_P(Servers, GameProgramSound, ::testing::ValuesIn(testsupport::kServerKinds), kServerNames);
INSTANTIATE_TEST_SUITE_P(Servers, ProgramsOnTheSoundServer, ::testing::ValuesIn(testsupport::kServerKinds),
                         kServerNames);

} // namespace
