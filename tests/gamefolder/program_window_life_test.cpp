// The real game under a window manager (openbox on a virtual display): a window that closes
// itself under its own open question, and a minimised window opened again. Driven as a
// user would, with xdotool.

#include "ready_folder.h"
#include "tests/support/fixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/virtual_desktop.h"

namespace {

// xdotool runs once a look: every tenth of a second is often enough.
bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    return testsupport::waitFor(condition, milliseconds, 100);
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// A virtual display with openbox managing its windows, and the game started on it.
class DesktopGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "openbox and xdotool are needed to use the game as on a desktop";
        m_display = testsupport::startVirtualDisplay(m_server);
        if (m_display.isEmpty())
            GTEST_SKIP() << "Xvfb is not available";
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No sound server: the game keeps its timing on the clock, silently.
        m_environment.insert(QStringLiteral("PULSE_SERVER"),
                             QStringLiteral("unix:/nonexistent/belltrove-test"));
        m_windowManager.setProcessEnvironment(m_environment);
        m_windowManager.start(QStringLiteral("openbox"), {});
        ASSERT_TRUE(m_windowManager.waitForStarted(5000));
        // Time to take over the display before the first window maps.
        QThread::msleep(500);
        ASSERT_EQ(m_windowManager.state(), QProcess::Running);
        ASSERT_TRUE(m_folder.ok());
    }

    void TearDown() override
    {
        for (QProcess* process : {&m_game, &m_windowManager, &m_server}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }

    void startGame(const QString& settings)
    {
        ASSERT_TRUE(testsupport::writeText(m_folder.file(QStringLiteral("chimlet.cfg")), settings));
        m_game.setProcessEnvironment(m_environment);
        m_game.setWorkingDirectory(m_folder.path());
        m_game.start(m_folder.file(QStringLiteral("belltrove game")), {});
        ASSERT_TRUE(m_game.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return !shownTitled("Belltrove!").isEmpty(); }, 20000))
            << "the setup screen never showed: " << m_game.readAllStandardError().toStdString();
    }

    // Runs xdotool on the display; its output, or a null string when it failed.
    QString xdo(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    // The shown windows of the game whose title is `title` exactly.
    QStringList shownTitled(const QString& title)
    {
        const QString found = xdo({"search", "--onlyvisible", "--name",
                                   QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
        return found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
    }

    Geometry geometry(const QString& window)
    {
        Geometry g;
        for (const QString& line : xdo({"getwindowgeometry", "--shell", window}).split('\n')) {
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith("X="))
                g.x = value.toInt();
            else if (line.startsWith("Y="))
                g.y = value.toInt();
            else if (line.startsWith("WIDTH="))
                g.width = value.toInt();
            else if (line.startsWith("HEIGHT="))
                g.height = value.toInt();
        }
        return g;
    }

    // The shown game window titled "Belltrove!" whose client area is `width` pixels wide.
    QString shownWindowOfWidth(int width)
    {
        for (const QString& window : shownTitled(QStringLiteral("Belltrove!")))
            if (geometry(window).width == width)
                return window;
        return {};
    }

    // Every setting stored, the given ones changed.
    static QString settings(const QString& timed, const QString& time)
    {
        return QStringLiteral("\"catgy=0\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n\"timed=%1\"\r\n"
                              "\"gtime=%2\"\r\n\"plyrs=1\"\r\n\"plyr1=Ann\"\r\n\"plyr2=Player 2\"\r\n"
                              "\"plyr3=Player 3\"\r\n\"plyr4=Player 4\"\r\n")
            .arg(timed, time);
    }

    QString m_display;
    QProcess m_server;
    QProcess m_windowManager;
    QProcess m_game;
    QProcessEnvironment m_environment;
    gamefolder::ReadyFolderCopy m_folder{true};
};

constexpr int kSmallBoardWidth = 389;
constexpr int kTimedResultWidth = 397;
constexpr int kTimedResultClientHeight = 409;

TEST_F(DesktopGame, ExitQuestionOpenWhenTheClockRunsOutClosesWithTheBoardAndTheResultScreenWorks)
{
    startGame(settings(QStringLiteral("on"), QStringLiteral("0:15")));
    const QString setup = shownTitled(QStringLiteral("Belltrove!")).value(0);
    xdo({"windowactivate", "--sync", setup});
    xdo({"key", "space"}); // Begin Game has the focus
    QString board;
    ASSERT_TRUE(waitFor([&] { return !(board = shownWindowOfWidth(kSmallBoardWidth)).isEmpty(); },
                        15000));
    // The setup screen closes once the board is open.
    ASSERT_TRUE(waitFor([&] { return shownTitled(QStringLiteral("Belltrove!")).size() == 1; },
                        5000));
    // The deal and the first turn's sound: a question asked in the deal holds the deal.
    QThread::msleep(4000);
    xdo({"windowactivate", "--sync", board});
    xdo({"key", "alt+f"});
    QThread::msleep(300);
    xdo({"key", "x"});
    // The question opens on the board while the clock goes on under it.
    ASSERT_TRUE(waitFor([&] { return shownTitled(QStringLiteral("Belltrove!")).size() == 2; },
                        5000));

    QString results;
    const bool over = waitFor([&] {
        results = shownWindowOfWidth(kTimedResultWidth);
        return !results.isEmpty() && shownTitled(QStringLiteral("Belltrove!")).size() == 1;
    }, 30000);
    ASSERT_TRUE(over) << "no result screen alone after the time-out; shown: "
                      << shownTitled(QStringLiteral("Belltrove!")).join(' ').toStdString();
    EXPECT_TRUE(waitFor([&] { return xdo({"getactivewindow"}) == results; }, 3000))
        << "the result screen is not in front";

    // Its Exit button takes a click and ends the game.
    const Geometry g = geometry(results);
    const int menuHeight = g.height - kTimedResultClientHeight;
    xdo({"mousemove", "--window", results, QString::number(3960 / 15 + 60),
         QString::number(menuHeight + 5640 / 15 + 12)});
    xdo({"click", "1"});
    EXPECT_TRUE(m_game.waitForFinished(10000)) << "the game did not end by its Exit button";
    EXPECT_EQ(m_game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_game.exitCode(), 0) << m_game.readAllStandardError().toStdString();
}

TEST_F(DesktopGame, AboutOpenedWhileMinimisedComesBackToTheFrontWithFocus)
{
    startGame(settings(QStringLiteral("off"), QStringLiteral("1:00")));
    const QString setup = shownTitled(QStringLiteral("Belltrove!")).value(0);
    const QString aboutTitle = QStringLiteral("Belltrove!  Version 2.0");
    auto openAbout = [&] {
        xdo({"windowactivate", "--sync", setup});
        xdo({"key", "alt+h"});
        QThread::msleep(300);
        xdo({"key", "a"});
    };
    openAbout();
    QString about;
    ASSERT_TRUE(waitFor([&] { return !(about = shownTitled(aboutTitle).value(0)).isEmpty(); },
                        5000));
    xdo({"windowminimize", "--sync", about});
    ASSERT_TRUE(waitFor([&] { return shownTitled(aboutTitle).isEmpty(); }, 5000))
        << "the window manager did not minimise the About window";

    openAbout();
    EXPECT_TRUE(waitFor([&] { return shownTitled(aboutTitle).value(0) == about; }, 5000))
        << "the About window stayed minimised";
    EXPECT_TRUE(waitFor([&] { return xdo({"getactivewindow"}) == about; }, 3000))
        << "the About window is not in front";
    EXPECT_EQ(m_game.state(), QProcess::Running);
}

} // namespace
