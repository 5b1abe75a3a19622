// The installer on real faults of the file system: a disk that runs out of space, a file
// size limit, names that are not UTF-8, and what an interrupted install left behind.

#include "installer_fixture.h"
#include "installer/install_files.h"
#include "platform/whole_file.h"
#include "tests/support/live_writer.h"
#include "tests/support/modeless_files.h"
#include "tests/support/refused_threads.h"
#include "tests/support/small_disk.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

using installertest::InstallerTest;

namespace {

const QString kCopyError = QStringLiteral("There was an error copying a file.");

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Files are made and read here by their bytes, as a user's file manager would.
bool writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return close(fd) == 0 && ok;
}

QByteArray readRaw(const QByteArray& path)
{
    const int fd = open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<no file>";
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    close(fd);
    return bytes;
}

// Every name of a folder as its bytes, hidden ones included, sorted.
QList<QByteArray> rawNames(const QString& folder)
{
    QList<QByteArray> names;
    DIR* dir = opendir(native(folder).constData());
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    if (dir)
        closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QList<QByteArray> temporaryNames(const QString& folder)
{
    QList<QByteArray> found;
    for (const QByteArray& name : rawNames(folder))
        if (name.startsWith(".belltrove"))
            found << name;
    return found;
}

QByteArray soundBytes(int size, char seed)
{
    QByteArray bytes(size, seed);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 31);
    return bytes;
}

} // namespace

// Byte strings in failure output as hexadecimal.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << bytes.toHex(' ').constData();
}
QT_END_NAMESPACE

class InstallFaults : public InstallerTest {
protected:
    QString source() { return folder("cd/Belltrove Install/Soundset"); }
    bool endViewShown()
    {
        return form().Label1->isVisible() && form().cmdExit->isVisible() &&
               form().cmdPlay->isVisible();
    }
    QByteArray iniBytes() const { return readRaw(native(game.file("chimlet.ini"))); }

    // Installs all of `from` into a game folder short of room: a small tmpfs mounted over
    // it (kept in `disk`, for the caller to look at what is left while it is mounted) with
    // `pagesLeft` pages of 4 kB free, or else a limit of `limitBytes` on the size of the files
    // this process writes, lifted once the install is done. The caller returns when this
    // skipped or failed.
    void installOnAShortDisk(const QString& from, bool tmpfs, int pagesLeft, rlim_t limitBytes,
                             std::optional<testsupport::SmallDisk>& disk)
    {
        std::optional<testsupport::FileSizeLimit> limit;
        if (tmpfs) {
            disk.emplace(game.path());
            if (!disk->mounted())
                GTEST_SKIP() << disk->why();
            ASSERT_TRUE(disk->fill(pagesLeft));
        } else {
            limit.emplace(limitBytes);
            ASSERT_TRUE(limit->ok());
        }
        open(from);
        tickAllOnPage();
        form().cmdInstall->click();
    }
};

// How the disk runs short at the category step.
struct CategoryStepCase {
    const char* what;
    bool sameFolder; // the soundset is in the game folder: nothing is copied
    bool tmpfs; // else a file size limit below the new category file
    friend void PrintTo(const CategoryStepCase& c, std::ostream* os) { *os << c.what; }
};

class CategoryStepOnAShortDisk : public InstallFaults,
                                 public ::testing::WithParamInterface<CategoryStepCase> { };

TEST_P(CategoryStepOnAShortDisk, ReportsTheCopyErrorAndLeavesTheCategoryFileAsItWas)
{
    const CategoryStepCase& c = GetParam();
    // A category file large enough for a file size limit to fall between it and the sounds.
    QString ini = QStringLiteral("[Belltrove]\r\n");
    for (int i = 0; i < 100; ++i)
        ini += QStringLiteral("\"category=Set number %1.S%1\"\r\n").arg(i, 3, 10, QLatin1Char('0'));
    game.writeIni(ini);
    const QString from = c.sameFolder ? game.path() : source();
    addSoundset(from, "farm.kxq", "Farm Animals", "FRM");
    const QByteArray before = iniBytes();

    std::optional<testsupport::SmallDisk> disk;
    // On the tmpfs, room for the two sound files and nothing more.
    installOnAShortDisk(from, c.tmpfs, c.sameFolder ? 0 : 2, 1024, disk);
    if (IsSkipped() || HasFatalFailure())
        return;

    // After the same-folder information, if any, the copy error; never the end of an install.
    ASSERT_FALSE(messageTexts().isEmpty());
    EXPECT_EQ(messageTexts().back(), kCopyError);
    EXPECT_EQ(messageTexts().size(), c.sameFolder ? 2 : 1);
    EXPECT_EQ(status(), "Done copying soundsets.  Updating CHIMLET.INI file with categories.");
    EXPECT_FALSE(endViewShown());
    EXPECT_EQ(iniBytes(), before);
    EXPECT_EQ(temporaryNames(game.path()), QList<QByteArray>());
    if (!c.sameFolder) { // the copies before the failed step are whole
        EXPECT_EQ(readRaw(native(game.file("FRM02.wav"))), "new FRM02.wav");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, CategoryStepOnAShortDisk,
    ::testing::Values(CategoryStepCase{"SameFolderFullTmpfs", true, true},
                      CategoryStepCase{"CopiedFilesThenFullTmpfs", false, true},
                      CategoryStepCase{"SameFolderSizeLimit", true, false},
                      CategoryStepCase{"CopiedFilesThenSizeLimit", false, false}),
    [](const auto& info) { return std::string(info.param.what); });

// A game folder on a file system that keeps no file modes (FAT through FUSE answers ENOSYS):
// the category file is rewritten whole all the same and the install ends as any other. A real
// fault at that step is still the copy error, the old file kept.
class CategoryFileWithoutModes : public InstallFaults, public ::testing::WithParamInterface<int> { };

TEST_P(CategoryFileWithoutModes, IsRewrittenWholeUnlessTheFaultIsReal)
{
    const int error = GetParam();
    const bool real = error == EIO;
    const QString dir = source();
    addSoundset(dir, "bells.kxq", "Church Bells", "BEL");
    const QByteArray before = iniBytes();
    open(dir);
    tickAllOnPage();
    {
        const testsupport::ModelessFiles modeless(error);
        form().cmdInstall->click();
        EXPECT_GE(testsupport::ModelessFiles::refused(), 1);
    }

    EXPECT_EQ(messageTexts(), real ? QStringList{kCopyError} : QStringList());
    EXPECT_EQ(endViewShown(), !real);
    EXPECT_EQ(iniBytes(), real ? before
                               : QByteArray("\"[Belltrove]\"\r\n\"category=Farm Animals.FRM\"\r\n"
                                            "\"category=Church Bells.BEL\"\r\n"));
    EXPECT_EQ(readRaw(native(game.file("BEL02.wav"))), "new BEL02.wav");
    EXPECT_EQ(temporaryNames(game.path()), QList<QByteArray>());
}

INSTANTIATE_TEST_SUITE_P(Errors, CategoryFileWithoutModes,
                         ::testing::Values(ENOSYS, EOPNOTSUPP, EPERM, EIO),
                         [](const auto& info) {
                             switch (info.param) {
                             case ENOSYS: return std::string("Enosys");
                             case EOPNOTSUPP: return std::string("Eopnotsupp");
                             case EPERM: return std::string("Eperm");
                             default: return std::string("RealFaultEio");
                             }
                         });

// The same on a real FAT file system as the FUSE FAT driver serves it (no modes, no unnamed
// files, no exchange of names): every sound is copied, over an older copy too, and the
// category is added.
TEST_F(InstallFaults, OnAFatGameFolderCopiesEverySoundAndAddsTheCategory)
{
    testsupport::FatDisk disk(game.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString dir = source();
    addSoundset(dir, "bells.kxq", "Church Bells", "BEL", 3);
    ASSERT_TRUE(writeRaw(native(game.file("BEL02.wav")), "old"));
    open(dir);
    tickAllOnPage();
    form().cmdInstall->click();

    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_TRUE(endViewShown());
    EXPECT_EQ(iniBytes(), "\"[Belltrove]\"\r\n\"category=Farm Animals.FRM\"\r\n"
                          "\"category=Church Bells.BEL\"\r\n");
    for (const char* name : {"BEL01.wav", "BEL02.wav", "BEL03.wav"})
        EXPECT_EQ(readRaw(native(game.file(name))), QByteArray("new ") + name);
    EXPECT_EQ(temporaryNames(game.path()), QList<QByteArray>());
}

// A copy that cannot be completed, into a new name or over an older file.
struct BrokenCopyCase {
    const char* what;
    bool replacing;
    bool tmpfs; // else a file size limit
    friend void PrintTo(const BrokenCopyCase& c, std::ostream* os) { *os << c.what; }
};

class CopyThatFailsMidway : public InstallFaults,
                            public ::testing::WithParamInterface<BrokenCopyCase> { };

TEST_P(CopyThatFailsMidway, LeavesNoPartOfAFileUnderItsNameAndNoTemporaryFile)
{
    const BrokenCopyCase& c = GetParam();
    const QString dir = source();
    testsupport::writeText(QDir(dir).filePath("big.kxq"), "name: Big\r\nprefix: BIG\r\n");
    ASSERT_TRUE(writeRaw(native(QDir(dir).filePath("BIG01.wav")), soundBytes(256 * 1024, 'n')));
    const QByteArray old = soundBytes(1000, 'o');
    if (c.replacing) {
        ASSERT_TRUE(writeRaw(native(game.file("BIG01.wav")), old));
    }

    std::optional<testsupport::SmallDisk> disk;
    installOnAShortDisk(dir, c.tmpfs, 8 /* 32 kB free */, 64 * 1024, disk);
    if (IsSkipped() || HasFatalFailure())
        return;

    EXPECT_EQ(messageTexts(), QStringList{kCopyError});
    EXPECT_EQ(readRaw(native(game.file("BIG01.wav"))), c.replacing ? old : "<no file>");
    EXPECT_EQ(temporaryNames(game.path()), QList<QByteArray>());
    EXPECT_FALSE(endViewShown());
}

INSTANTIATE_TEST_SUITE_P(
    Disks, CopyThatFailsMidway,
    ::testing::Values(BrokenCopyCase{"NewFileFullTmpfs", false, true},
                      BrokenCopyCase{"ReplacingFullTmpfs", true, true},
                      BrokenCopyCase{"NewFileSizeLimit", false, false},
                      BrokenCopyCase{"ReplacingSizeLimit", true, false}),
    [](const auto& info) { return std::string(info.param.what); });

// A disk that runs out of room partway through a list of many files: copied several at
// once, ahead of the one being named, or one after the other, the copying stops where
// copying one file after the other stops: the files named are the first ones of the list,
// whole, none after them, and the first one missing did not fit.
struct DiskFullCase {
    const char* what;
    bool replacing;
    unsigned threads;
    bool window = false; // the caller keeps a window alive while it waits
    friend void PrintTo(const DiskFullCase& c, std::ostream* os) { *os << c.what; }
};

class DiskFullPartway : public ::testing::TestWithParam<DiskFullCase> { };

TEST_P(DiskFullPartway, StopsWhereCopyingOneFileAfterTheOtherWould)
{
    const DiskFullCase& c = GetParam();
    constexpr int kFiles = 40;
    constexpr int kSize = 16 * 1024;
    QTemporaryDir from;
    QTemporaryDir to;
    std::vector<installer::CopyAhead::Job> jobs;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = "MNY" + QByteArray::number(i) + ".wav";
        ASSERT_TRUE(writeRaw(native(from.filePath(name)), soundBytes(kSize, char(i))));
        if (c.replacing) {
            ASSERT_TRUE(writeRaw(native(to.filePath(name)), "old"));
        }
        jobs.push_back({native(from.filePath(name)), native(to.filePath(name)), c.replacing});
    }
    testsupport::SmallDisk disk(to.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    ASSERT_TRUE(disk.fill(50)); // room for about a dozen files

    int named = 0;
    {
        std::function<void()> keepAlive;
        if (c.window)
            keepAlive = [] {};
        installer::CopyAhead copies(jobs, c.threads, keepAlive);
        while (named < kFiles && copies.nameNext())
            ++named;
    }
    EXPECT_GT(named, 0);
    EXPECT_LT(named, kFiles);
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray expected =
            i < named ? soundBytes(kSize, char(i)) : QByteArray(c.replacing ? "old" : "<no file>");
        EXPECT_EQ(readRaw(jobs[size_t(i)].target), expected) << jobs[size_t(i)].target.constData();
    }
    struct statvfs room { };
    ASSERT_EQ(statvfs(native(to.path()).constData(), &room), 0);
    EXPECT_LT(qint64(room.f_bavail) * qint64(room.f_frsize), kSize)
        << "the copying stopped with room for the next file";
    platform::finishBackgroundRemovals();
    EXPECT_EQ(temporaryNames(to.path()), QList<QByteArray>());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DiskFullPartway,
    ::testing::Values(DiskFullCase{"NewOneAfterTheOther", false, 0},
                      DiskFullCase{"NewOnFourThreads", false, 4},
                      DiskFullCase{"ReplacingOneAfterTheOther", true, 0},
                      DiskFullCase{"ReplacingOnFourThreads", true, 4},
                      DiskFullCase{"NewBesideAWindow", false, 0, true},
                      DiskFullCase{"ReplacingOnFourThreadsBesideAWindow", true, 4, true}),
    [](const auto& info) { return std::string(info.param.what); });

struct CopyThreadsCase {
    const char* what;
    unsigned threads;   // copying threads asked for
    bool window;        // the caller keeps a window alive while it waits
    int threadsStarted; // threads the system lets start; -1: all
    friend void PrintTo(const CopyThreadsCase& c, std::ostream* os) { *os << c.what; }
};

class CopyAheadThreads : public ::testing::TestWithParam<CopyThreadsCase> { };

// Copied on several threads, or beside a window that the caller keeps alive, the files still
// take their names one by one in the list's order, each whole, and nothing else is left in
// the folder; threads that the system cannot start are done without.
TEST_P(CopyAheadThreads, NamesAppearInTheListsOrderEachWhole)
{
    const CopyThreadsCase& c = GetParam();
    constexpr int kFiles = 200;
    QTemporaryDir from;
    QTemporaryDir to;
    std::vector<installer::CopyAhead::Job> jobs;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = "ORD" + QByteArray::number(i) + ".wav";
        ASSERT_TRUE(writeRaw(native(from.filePath(name)), soundBytes(4096 + i, char(i))));
        jobs.push_back({native(from.filePath(name)), native(to.filePath(name)), false});
    }
    std::optional<testsupport::ThreadsRefused> noThreads;
    if (c.threadsStarted >= 0)
        noThreads.emplace(c.threadsStarted);
    std::function<void()> keepAlive;
    if (c.window)
        keepAlive = [] {};
    installer::CopyAhead copies(jobs, c.threads, keepAlive);
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_TRUE(copies.nameNext()) << i;
        EXPECT_EQ(readRaw(jobs[size_t(i)].target), soundBytes(4096 + i, char(i))) << i;
        if (i + 1 < kFiles) {
            EXPECT_EQ(readRaw(jobs[size_t(i) + 1].target), "<no file>")
                << "named before its turn: " << i + 1;
        }
    }
    EXPECT_EQ(rawNames(to.path()).size(), kFiles);
    if (noThreads) {
        EXPECT_GT(noThreads->refused(), 0) << "no thread start was refused";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Threads, CopyAheadThreads,
    ::testing::Values(CopyThreadsCase{"OnFourThreads", installer::CopyAhead::kMostThreads, false, -1},
                      CopyThreadsCase{"BesideAWindowWithNoThreadsAsked", 0, true, -1},
                      CopyThreadsCase{"BesideAWindowOnFourThreads", 4, true, -1},
                      CopyThreadsCase{"WhenNoThreadCanStart", 4, false, 0},
                      CopyThreadsCase{"WhenOneOfFourThreadsStarts", 4, false, 1},
                      CopyThreadsCase{"BesideAWindowWhenNoThreadCanStart", 0, true, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(CopyReplacing, ReplacesAFileInOneStepAndNeverAFolder)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("new.wav");
    ASSERT_TRUE(writeRaw(native(source), "new"));
    ASSERT_TRUE(writeRaw(native(dir.filePath("old.wav")), "old"));
    // A name that came after the folder was listed: copied as new, it is replaced all the same.
    ASSERT_TRUE(writeRaw(native(dir.filePath("came.wav")), "came"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.wav"));
    ASSERT_TRUE(writeRaw(native(dir.filePath("folder.wav/inside")), "kept"));

    EXPECT_TRUE(installer::copyReplacing(source, dir.filePath("old.wav")));
    EXPECT_TRUE(installer::copyReplacing(source, dir.filePath("fresh.wav"), false));
    EXPECT_TRUE(installer::copyReplacing(source, dir.filePath("came.wav"), false));
    EXPECT_FALSE(installer::copyReplacing(source, dir.filePath("folder.wav")));

    EXPECT_EQ(readRaw(native(dir.filePath("old.wav"))), "new");
    EXPECT_EQ(readRaw(native(dir.filePath("fresh.wav"))), "new");
    EXPECT_EQ(readRaw(native(dir.filePath("came.wav"))), "new");
    EXPECT_EQ(readRaw(native(dir.filePath("folder.wav/inside"))), "kept");
    EXPECT_EQ(temporaryNames(dir.path()), QList<QByteArray>());
}

// What a killed writer leaves: hidden files that no live writer holds. They go when the
// installer starts, whatever process number their names carry (one of a running process in
// this PID namespace may be another's in the writer's); those that a live writer holds and
// every other hidden entry stay, also when Install is pressed.
TEST(InstallerStart, RemovesTheFilesOfNoLiveWriterOnlyAndNothingElse)
{
    testsupport::GameFolder game;
    game.writeIni(QStringLiteral("[Belltrove]\r\ncategory=Farm Animals.FRM\r\n"));
    const pid_t ended = []() {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }();
    const QByteArray dead = QByteArray::number(ended);
    const QByteArray alive = QByteArray::number(getppid());
    const QList<QByteArray> gone = {".belltrove-copy-" + dead + "-1", ".belltrove-save-" + dead + "-7",
                                    ".belltrove-copy-" + alive + "-1", ".belltrove-copy-1-77",
                                    ".belltrove-save-" + alive + "-5f3a-3"};
    const QList<QByteArray> held = {".belltrove-copy-" + alive + "-2", ".belltrove-save-" + dead + "-8",
                                    ".belltrove-copy-1-c0ffee-78"};
    const QList<QByteArray> other = {".belltrove-copies.txt", ".belltrove-copy-" + dead + "-1x",
                                     ".belltrove-other-" + dead + "-1"};
    for (const QByteArray& name : gone + other)
        ASSERT_TRUE(writeRaw(native(game.file(name)), "RIFF part"));
    std::vector<std::unique_ptr<testsupport::HeldByALiveWriter>> writers;
    for (const QByteArray& name : held) {
        writers.push_back(std::make_unique<testsupport::HeldByALiveWriter>(game.file(name), "RIFF part"));
        ASSERT_TRUE(writers.back()->ok());
    }
    ASSERT_TRUE(QDir(game.path()).mkdir(".belltrove-copy-" + dead + "-2"));

    platform::testing::FakePlatform fake(game.path());
    installer::SoundInstall program(fake.services);
    installer::Main(program);

    QList<QByteArray> expected = held + other;
    expected << ".belltrove-copy-" + dead + "-2";
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(temporaryNames(game.path()), expected);
}

TEST_F(InstallFaults, InstallingSparesTheCopiesOfAnotherRunningInstaller)
{
    const QByteArray running = ".belltrove-copy-" + QByteArray::number(getppid()) + "-5";
    const testsupport::HeldByALiveWriter copying(game.file(running), "RIFF part");
    ASSERT_TRUE(copying.ok());
    const QString dir = source();
    addSoundset(dir, "farm.kxq", "Farm Animals", "FRM");
    open(dir);
    tickAllOnPage();
    form().cmdInstall->click();

    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(readRaw(native(game.file(running))), "RIFF part");
    EXPECT_EQ(readRaw(native(game.file("FRM01.wav"))), "new FRM01.wav");
}

// A disk so full that the copy fits but its name does not (the folder would need another
// block): the install stops there with its message, the file is copied once, not again in
// another way, and nothing of it is left.
class NameThatDoesNotFit : public InstallFaults, public ::testing::WithParamInterface<unsigned> { };

TEST_P(NameThatDoesNotFit, StopsTheInstallWithTheCopyErrorAfterOneCopy)
{
    fake.processors.threads = GetParam();
    const QString dir = source();
    testsupport::writeText(QDir(dir).filePath("farm.kxq"), "name: Farm Animals\r\nprefix: FRM\r\n");
    ASSERT_TRUE(writeRaw(native(QDir(dir).filePath("FRM01.wav")), soundBytes(3000, 'n')));
    testsupport::SmallExt4Disk disk(game.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    ASSERT_TRUE(disk.fillFolderAndDisk(int(std::strlen("FRM01.wav")), 3));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, native(dir).constData(), IN_OPEN), 0);

    open(dir);
    tickAllOnPage();
    form().cmdInstall->click();

    int sourceOpened = 0;
    alignas(inotify_event) char events[8192];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && std::strcmp(event->name, "FRM01.wav") == 0)
                ++sourceOpened;
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
        }
    }
    close(watch);
    EXPECT_EQ(messageTexts(), QStringList{kCopyError});
    EXPECT_FALSE(endViewShown());
    EXPECT_EQ(sourceOpened, 1);
    EXPECT_EQ(readRaw(native(game.file("FRM01.wav"))), "<no file>");
    EXPECT_EQ(iniBytes(), "[Belltrove]\r\ncategory=Farm Animals.FRM\r\n");
    for (const QByteArray& name : temporaryNames(game.path()))
        ADD_FAILURE() << "left behind: " << name.constData();
}

INSTANTIATE_TEST_SUITE_P(Threads, NameThatDoesNotFit, ::testing::Values(0u, 2u),
                         [](const auto& info) {
                             return info.param == 0 ? std::string("OneFileAfterTheOther")
                                                    : std::string("OnTwoThreads");
                         });

TEST_F(InstallFaults, NamesThatAreNotUtf8AreListedCopiedByteForByteAndHideNothing)
{
    const QString dir = source();
    const QByteArray raw = native(dir) + '/';
    // A soundset file whose name is not UTF-8, beside an ordinary one; a sound file of each
    // kind of name; the bytes of the odd names are Windows-1252 and a broken sequence.
    ASSERT_TRUE(writeRaw(raw + "Caf\xE9.kxq", "name: Caf\xC3\xA9 Sounds\r\nprefix: TST\r\n"));
    ASSERT_TRUE(writeRaw(raw + "bells.kxq", "name: Bells\r\nprefix: BEL\r\n"));
    const QList<QByteArray> sounds = {"TST\xE9.wav", "TST\xEA.wav", "TST01.wav", "TST\xC3(.wav"};
    for (const QByteArray& name : sounds)
        ASSERT_TRUE(writeRaw(raw + name, "sound " + name));
    ASSERT_TRUE(writeRaw(raw + "BEL01.wav", "bell"));
    // An older copy of an odd name in the game folder, replaced in place, not doubled; and a
    // file whose name differs from the new ones only in its odd byte, which stays.
    ASSERT_TRUE(writeRaw(native(game.path()) + "/TST\xE9.wav", "old"));
    ASSERT_TRUE(writeRaw(native(game.path()) + "/TST\xE8.wav", "other"));

    open(dir);
    EXPECT_EQ(status(), "Found 2 Soundsets.");
    QStringList titles = {form().soundsetName(1), form().soundsetName(2)};
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Bells", "Caf\u00e9 Sounds"}));
    ASSERT_EQ(form().soundsetCount(), 2);
    const int tst = form().soundsetPrefix(1) == "TST" ? 1 : 2;
    form().Check1[tst]->click();
    form().cmdInstall->click();

    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(status(), "Files copied and CHIMLET.INI updated with categories.");
    for (const QByteArray& name : sounds)
        EXPECT_EQ(readRaw(native(game.path()) + '/' + name), "sound " + name) << name.toHex().constData();
    int tstNames = 0;
    for (const QByteArray& name : rawNames(game.path()))
        tstNames += name.startsWith("TST");
    EXPECT_EQ(tstNames, 5);
    EXPECT_EQ(readRaw(native(game.path()) + "/TST\xE8.wav"), "other");
    EXPECT_FALSE(QFile::exists(game.file("BEL01.wav")));
}
