// The files that the programs write whole: the update lock, which bytes a copy takes, which
// hidden files are a writer's leftovers, and removals when no thread can be made.

#include "platform/textfile.h"
#include "platform/whole_file.h"
#include "tests/support/refused_threads.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Updaters of one category file at the same moment, each adding lines of its own by a
// read-modify-replace under the update lock, as the installer does: no line is lost, also
// while the file is replaced under a waiting updater.
TEST(UpdateLock, UpdatesOfOneFileAtOnceLoseNoLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chimlet.ini");
    ASSERT_TRUE(platform::writeQuotedLines(path, {"[Belltrove]"}, platform::TextEncoding::Utf8));
    constexpr int kUpdaters = 4;
    constexpr int kUpdates = 15;
    std::atomic<int> failures{0};
    std::vector<std::thread> updaters;
    for (int u = 0; u < kUpdaters; ++u) {
        updaters.emplace_back([&, u] {
            for (int i = 0; i < kUpdates; ++i) {
                const platform::UpdateLock lock(path);
                std::optional<platform::ItemReader> reader = platform::ItemReader::openFile(path);
                if (!lock.held() || !reader) {
                    ++failures;
                    continue;
                }
                QStringList items;
                while (!reader->atEnd())
                    items << reader->readItem();
                items << QStringLiteral("category=Set %1 %2.S%1X%2").arg(u).arg(i);
                if (!platform::writeQuotedLines(path, items, reader->encoding()))
                    ++failures;
            }
        });
    }
    for (std::thread& updater : updaters)
        updater.join();

    EXPECT_EQ(failures, 0);
    std::optional<platform::ItemReader> reader = platform::ItemReader::openFile(path);
    ASSERT_TRUE(reader);
    QStringList items;
    while (!reader->atEnd())
        items << reader->readItem();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first(), "[Belltrove]");
    EXPECT_EQ(items.size(), 1 + kUpdaters * kUpdates);
    for (int u = 0; u < kUpdaters; ++u)
        for (int i = 0; i < kUpdates; ++i)
            EXPECT_TRUE(items.contains(QStringLiteral("category=Set %1 %2.S%1X%2").arg(u).arg(i)))
                << "lost: updater " << u << ", update " << i;
}


QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return close(fd) == 0 && ok;
}

QByteArray readRaw(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

QStringList hiddenNames(const QString& folder)
{
    QStringList names = QDir(folder).entryList({".belltrove-*"}, QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// Waits for a child and says how it ended: its exit status, or 1000 + the signal that ended it.
int endOf(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// A source that holds more than the size the copier was told (it grew after it was measured)
// or less (it shrank): the kernel's copy between two files and the plain reads and writes
// that a pipe (or another file system) takes give the same bytes, the size told at most.
TEST(WholeFileCopy, TakesTheSizeToldOrLessAlikeByKernelCopyAndByReadsAndWrites)
{
    constexpr int kTold = 40000;
    const struct {
        const char* what;
        bool pipe;
        int holds;
    } cases[] = {{"grown file", false, 60000}, {"grown pipe", true, 60000},
                 {"shrunk file", false, 30000}, {"shrunk pipe", true, 30000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QByteArray bytes = pattern(c.holds);
        int source = -1;
        if (c.pipe) {
            int ends[2];
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            ASSERT_EQ(write(ends[1], bytes.constData(), size_t(bytes.size())), bytes.size());
            close(ends[1]);
            source = ends[0];
        } else {
            ASSERT_TRUE(writeRaw(native(dir.filePath("source.wav")), bytes));
            source = open(native(dir.filePath("source.wav")).constData(), O_RDONLY | O_CLOEXEC);
        }
        ASSERT_GE(source, 0);
        const QByteArray target = native(dir.filePath("copy.wav"));
        platform::WholeFile copy(target, platform::kCopyPurpose, true);
        EXPECT_TRUE(copy.copyFrom(source, kTold));
        EXPECT_TRUE(copy.putInPlace(platform::WholeFile::Placing::Rename));
        close(source);
        EXPECT_EQ(readRaw(target), bytes.left(kTold));
    }
}

// A writer's hidden files in a folder, made by a process that then waits (holding them as it
// writes) until its pipe closes, or is killed at once (leaving them as a killed writer does).
class Writer {
public:
    Writer(const QString& folder, bool killed) : m_folder(folder)
    {
        int ready[2];
        int release[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(release[1]);
            // A settings file and a copy, each being written under a hidden name.
            platform::WholeFile save(native(QDir(folder).filePath("chimlet.cfg")), platform::kSavePurpose, false);
            platform::WholeFile copy(native(QDir(folder).filePath("FRM01.wav")), platform::kCopyPurpose, false);
            save.write("\"plyr1=Ann\"\r\n");
            copy.write("RIFF part");
            const char one = 1;
            if (write(ready[1], &one, 1) != 1)
                _exit(2);
            if (killed)
                kill(getpid(), SIGKILL);
            char byte;
            while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
            }
            _exit(save.ok() && copy.ok() ? 0 : 3);
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char byte;
        m_ready = m_pid > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~Writer()
    {
        if (m_release >= 0)
            close(m_release);
        if (m_pid > 0)
            endOf(m_pid);
    }
    bool ready() const { return m_ready; }
    pid_t pid() const { return m_pid; }

private:
    QString m_folder;
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_ready = false;
};

// A folder with the files of a live writer, which runs as long as the test, and those that a
// killed writer left.
class Leftovers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_alive.ready());
        m_aliveNames = hiddenNames(m_dir.path());
        ASSERT_EQ(m_aliveNames.size(), 2);
        {
            const Writer killed(m_dir.path(), true);
            ASSERT_TRUE(killed.ready());
        }
        ASSERT_EQ(hiddenNames(m_dir.path()).size(), 4);
    }

    QTemporaryDir m_dir;
    Writer m_alive{m_dir.path(), false};
    QStringList m_aliveNames;
};

// Leftovers are told by their writer, not by the number in their name: the files of a live
// writer stay, in this process or another; those of a killed one go, also when their number
// is that of a running process (this one, or any other in another PID namespace).
TEST_F(Leftovers, OnlyFilesThatNoLiveWriterHoldsAreRemovedWhateverNumberTheyCarry)
{
    const QString folder = m_dir.path();
    // What a killed writer left under the numbers of running processes (earlier names too).
    const QByteArray self = QByteArray::number(getpid());
    const QList<QByteArray> left = {".belltrove-copy-" + self + "-1", ".belltrove-save-1-2",
                                    ".belltrove-copy-" + self + "-abc123-9"};
    for (const QByteArray& name : left)
        ASSERT_TRUE(writeRaw(native(QDir(folder).filePath(name)), "RIFF part"));
    // This process's own writer, and entries that are no writer's.
    const QStringList before = hiddenNames(folder);
    platform::WholeFile own(native(QDir(folder).filePath("chimlet.ini")), platform::kSavePurpose, false);
    ASSERT_TRUE(own.write("[Belltrove]\r\n"));
    QStringList ownNames = hiddenNames(folder);
    for (const QString& name : before)
        ownNames.removeOne(name);
    ASSERT_EQ(ownNames.size(), 1);
    for (const char* other : {".belltrove-copies.txt", ".belltrove-other-1-1", ".belltrove-copy-1-x"})
        ASSERT_TRUE(writeRaw(native(QDir(folder).filePath(other)), "kept"));
    ASSERT_TRUE(QDir(folder).mkdir(".belltrove-copy-1-3"));

    platform::removeLeftovers(native(folder));

    QStringList expected = m_aliveNames + ownNames;
    expected << ".belltrove-copies.txt" << ".belltrove-other-1-1" << ".belltrove-copy-1-x";
    expected.sort();
    EXPECT_EQ(hiddenNames(folder), expected);
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(".belltrove-copy-1-3")).isDir());
    EXPECT_TRUE(own.putInPlace(platform::WholeFile::Placing::Rename));
    EXPECT_EQ(readRaw(native(QDir(folder).filePath("chimlet.ini"))), "[Belltrove]\r\n");
}

// A cleaner in another PID namespace (a sandboxed program, a container sharing the folder)
// sees none of this namespace's processes, nor their numbers: the files of a writer that
// runs here stay all the same, and a killed writer's go.
TEST_F(Leftovers, ACleanerInAnotherPidNamespaceLeavesALiveWritersFiles)
{
    const QString folder = m_dir.path();

    const pid_t outer = fork();
    if (outer == 0) {
        // The cleaner: the first process of a new PID namespace, with its own /proc.
        if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
            _exit(100);
        const pid_t cleaner = fork();
        if (cleaner == 0) {
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                _exit(101);
            // Seen from there, the writer's number is no process of its namespace.
            if (getpid() != 1 || kill(m_alive.pid(), 0) == 0 || errno != ESRCH)
                _exit(102);
            platform::removeLeftovers(native(folder));
            _exit(0);
        }
        _exit(cleaner > 0 ? endOf(cleaner) : 103);
    }
    const int end = endOf(outer);
    if (end == 100 || end == 101)
        GTEST_SKIP() << "a new PID namespace with its own /proc cannot be made here (run as root)";
    ASSERT_EQ(end, 0);
    EXPECT_EQ(hiddenNames(folder), m_aliveNames);
}

// Writers and a cleaner at once: a file that a cleaner looks at just as it is made is never
// taken from its writer, and every file is placed whole.
TEST(WritersAndACleaner, AFileMadeWhileTheCleanerRunsIsNeverTakenFromItsWriter)
{
    QTemporaryDir dir;
    const QByteArray folder = native(dir.path());
    std::atomic<bool> writing{true};
    std::thread cleaner([&] {
        while (writing)
            platform::removeLeftovers(folder);
    });
    int failed = 0;
    for (int i = 0; i < 500; ++i) {
        const QByteArray target = folder + "/file" + QByteArray::number(i % 10);
        platform::WholeFile file(target, i % 2 ? platform::kSavePurpose : platform::kCopyPurpose, false);
        const QByteArray bytes = "file " + QByteArray::number(i);
        if (!(file.write(bytes) && file.putInPlace(platform::WholeFile::Placing::Rename)) ||
            readRaw(target) != bytes)
            ++failed;
    }
    writing = false;
    cleaner.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(hiddenNames(dir.path()), QStringList());
}

// A process that cannot make the removing thread (out of threads or memory) goes on: each
// removal is done where it is asked for, a held one when the hold ends.
TEST(BackgroundRemovals, WithoutAThreadAreDoneOnTheCallersThreadAndNothingEnds)
{
    QTemporaryDir dir;
    const QByteArray first = native(dir.filePath(".belltrove-copy-1-1"));
    const QByteArray held = native(dir.filePath(".belltrove-copy-1-2"));
    ASSERT_TRUE(writeRaw(first, "old"));
    ASSERT_TRUE(writeRaw(held, "old"));
    const pid_t child = fork();
    if (child == 0) {
        // A child of its own: the removing thread of this process is not its. An exception
        // out of a removal would end a program on its copying threads.
        const testsupport::ThreadsRefused refused;
        try {
            platform::removeInBackground(first);
            if (access(first.constData(), F_OK) == 0)
                _exit(2);
            {
                const platform::RemovalsHeld hold;
                platform::removeInBackground(held);
                if (access(held.constData(), F_OK) != 0)
                    _exit(3);
            }
            if (access(held.constData(), F_OK) == 0 || platform::backgroundRemovalsPending())
                _exit(4);
            platform::finishBackgroundRemovals();
        } catch (...) {
            _exit(6);
        }
        _exit(testsupport::ThreadsRefused::refused() > 0 ? 0 : 5);
    }
    EXPECT_EQ(endOf(child), 0) << "2, 3, 4: a file not removed when due; 5: no thread was "
                                  "refused; 6: a removal threw; 1000 + n: ended by signal n";
}

} // namespace
