// The installer and the game start each other as real programs, in a copy of the build's
// game folder.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "installer/frm_card_install.h"
#include "installer/sound_install.h"
#include "platform/folder_widgets.h"
#include "platform/real_platform.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"
#include "tests/support/fixtures.h"

namespace {

const QString kGame = QStringLiteral("belltrove game");
const QString kInstaller = QStringLiteral("belltrove sound install");

bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            return false;
        } else {
            QFile::setPermissions(target, QFile(path).permissions());
        }
    }
    return true;
}

// The processes whose program is `program`, by id.
std::set<pid_t> processesOf(const QString& program)
{
    std::set<pid_t> found;
    const QString wanted = QFileInfo(program).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == wanted)
            found.insert(pid);
    }
    return found;
}

void endProcesses(const std::set<pid_t>& pids)
{
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
}

// Watches a folder for files being opened.
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenWatch() { close(m_fd); }
    // Waits until `name` (without regard to case) is opened; false after `ms`.
    bool waitForOpen(const QString& name, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QString::fromLocal8Bit(event->name).compare(name, Qt::CaseInsensitive) == 0)
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int m_fd = -1;
};

} // namespace

TEST(Programs, ReturnToBelltroveStartsTheRealGameWhichReadsTheNewCategoryFile)
{
    ASSERT_TRUE(QFileInfo::exists(QDir(BELLTROVE_GAME_DIR).filePath(kGame))) << "build the game first";
    QTemporaryDir work;
    const QString folder = work.filePath("Belltrove");
    ASSERT_TRUE(copyFolder(BELLTROVE_GAME_DIR, folder));
    // A category file without any valid category: a game that read it would not stay on
    // its setup screen.
    testsupport::writeText(QDir(folder).filePath("chimlet.ini"), "[Belltrove]\r\n");
    const QString cd = work.filePath("cd/Belltrove Install/Soundset");
    QDir().mkpath(cd);
    testsupport::writeText(QDir(cd).filePath("bells.kxq"), "name: Test Bells\r\nprefix: TBL\r\n");
    for (int i = 1; i <= 21; ++i)
        testsupport::writeWav(QDir(cd).filePath(QStringLiteral("TBL%1.wav").arg(i, 2, 10, QLatin1Char('0'))), 100 + i * 10);

    // The installer's window with the machine's real way of starting programs.
    platform::RealPlatform real;
    platform::testing::FakePlatform fake(folder);
    platform::Services services{fake.clock,  fake.sound,  fake.messages, real.services().launcher,
                                fake.screen, fake.random, fake.drives,   folder};
    installer::SoundInstall program(services);
    installer::Main(program);
    auto& form = program.cardInstall();
    ASSERT_TRUE(form.Dir1->setPath(cd));
    form.Check1[1]->click();
    form.cmdInstall->click();
    ASSERT_TRUE(form.cmdPlay->isVisible()) << form.StatusBar1->text().toStdString();
    EXPECT_TRUE(testsupport::readText(QDir(folder).filePath("chimlet.ini")).contains("\"category=Test Bells.TBL\""));

    OpenWatch watch(folder);
    const QString game = QDir(folder).filePath(kGame);
    ASSERT_TRUE(processesOf(game).empty());
    form.cmdPlay->click();
    EXPECT_TRUE(program.registry().programEnded());
    const bool readCategories = watch.waitForOpen("chimlet.ini", 20000);
    // Given the new file's valid category, the game stays on its setup screen instead of
    // ending or starting the installer.
    QThread::msleep(1500);
    const std::set<pid_t> running = processesOf(game);
    const std::set<pid_t> installers = processesOf(QDir(folder).filePath(kInstaller));
    endProcesses(running);
    endProcesses(installers);
    EXPECT_TRUE(readCategories) << "the started game never opened its category file";
    EXPECT_EQ(running.size(), 1u) << "the game is not running";
    EXPECT_TRUE(installers.empty()) << "the game found no valid category and started the installer";
}
