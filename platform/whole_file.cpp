#include "platform/whole_file.h"

#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <ctime>
#include <deque>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kHiddenPrefix[] = ".belltrove-";

QByteArray folderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/') + 1);
}

// A file without a name is given one through its entry in /proc; without /proc every file
// is written under a hidden name from the start.
bool canNameUnnamedFiles()
{
    static const bool procMounted = access("/proc/self/fd", X_OK) == 0;
    return procMounted;
}

// The part of the hidden names that tells this process from others of the same number: a
// process in another PID namespace (a sandbox, a container sharing the folder) may have it.
// Names that never meet keep each writer's names its own, also after a file of its was
// removed by name (an old file handed to removeInBackground, which anyone may clean away).
QByteArray processPart()
{
    static std::mutex mutex;
    static pid_t madeFor = 0;
    static QByteArray part;
    const std::lock_guard lock(mutex);
    // A forked child writes under its own.
    if (madeFor != getpid()) {
        madeFor = getpid();
        std::uint32_t random = 0;
        if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
            random = std::uint32_t(reinterpret_cast<std::uintptr_t>(&random)) ^
                     std::uint32_t(time(nullptr));
        part = QByteArray::number(madeFor) + '-' + QByteArray::number(random, 16);
    }
    return part;
}

// A writer holds a lock on its hidden file from its making until the file has its name or is
// removed, and removeLeftovers() takes only a file that it can lock: one whose writer ended,
// however it ended and wherever it ran. False when a cleaner took the file just made, before
// it was locked: the writer then makes another. A file system without locks leaves the file
// unguarded (no cleaner can lock it either).
bool holdAsWriter(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK;
    struct stat info {};
    return fstat(fd, &info) != 0 || info.st_nlink > 0;
}

// Whether `name` has the form of a hidden name (this program's earlier ones, without the
// second part, included).
bool hasHiddenName(const char* name)
{
    const size_t prefixLength = sizeof kHiddenPrefix - 1;
    if (std::strncmp(name, kHiddenPrefix, prefixLength) != 0)
        return false;
    const char* p = name + prefixLength;
    bool known = false;
    for (const char* purpose : {kSavePurpose, kCopyPurpose}) {
        const size_t length = std::strlen(purpose);
        if (std::strncmp(p, purpose, length) == 0 && p[length] == '-') {
            p += length + 1;
            known = true;
            break;
        }
    }
    if (!known)
        return false;
    // Two or three parts: <process number>[-<hex>]-<serial number>.
    int parts = 0;
    for (;;) {
        const char* start = p;
        while (std::isxdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (p == start || p - start > 16)
            return false;
        ++parts;
        if (*p == '\0')
            break;
        if (*p++ != '-')
            return false;
    }
    return parts == 2 || parts == 3;
}

} // namespace

QByteArray hiddenNameBeside(const QByteArray& target, const char* purpose)
{
    static std::atomic<unsigned> serial{0};
    return folderOf(target) + kHiddenPrefix + purpose + '-' + processPart() + '-' +
           QByteArray::number(++serial);
}

WholeFile::WholeFile(const QByteArray& target, const char* purpose, bool unnamed)
    : m_target(target), m_purpose(purpose)
{
    ignoreFileSizeSignal();
    if (unnamed && canNameUnnamedFiles()) {
        const QByteArray folder = folderOf(target);
        // Created like any new file of the folder: ordinary permissions under the umask.
        m_fd = open(folder.isEmpty() ? "." : folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                    0666);
        if (m_fd >= 0)
            return;
        // A file system without unnamed files: under a hidden name.
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_hidden = hiddenNameBeside(target, purpose);
        m_fd = open(m_hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            if (holdAsWriter(m_fd))
                return;
            // Taken for a leftover in the moment before its lock: the cleaner that holds it
            // removes it.
            ::close(std::exchange(m_fd, -1));
            continue;
        }
        if (errno != EEXIST)
            break;
    }
    m_hidden.clear();
    fail();
}

WholeFile::WholeFile(WholeFile&& other) noexcept
    : m_target(std::move(other.m_target)), m_hidden(std::exchange(other.m_hidden, {})),
      m_purpose(other.m_purpose), m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error)
{
}

WholeFile& WholeFile::operator=(WholeFile&& other) noexcept
{
    if (this != &other) {
        discard();
        m_target = std::move(other.m_target);
        m_hidden = std::exchange(other.m_hidden, {});
        m_purpose = other.m_purpose;
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

WholeFile::~WholeFile()
{
    discard();
}

bool WholeFile::fail()
{
    if (m_error == 0)
        m_error = errno != 0 ? errno : EIO;
    return false;
}

bool WholeFile::write(QByteArrayView bytes)
{
    const char* data = bytes.data();
    auto size = static_cast<size_t>(bytes.size());
    while (ok() && size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that gives nothing and no reason would be asked again for ever.
            if (written == 0)
                errno = EIO;
            return fail();
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return ok();
}

bool WholeFile::copyFrom(int source, off_t size)
{
    off_t left = size;
    while (ok() && left > 0) {
        const ssize_t copied =
            copy_file_range(source, nullptr, m_fd, nullptr, static_cast<size_t>(left), 0);
        if (copied > 0) {
            left -= copied;
            continue;
        }
        if (copied == 0)
            return true; // the source shrank meanwhile
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EPERM)
            break; // not between these two files: plain reads and writes
        return fail();
    }
    if (!ok() || left == 0)
        return ok();
    // The same bytes as the kernel's copy: up to `size`, whatever the file holds by now.
    static thread_local char buffer[1 << 17];
    while (left > 0) {
        const ssize_t got = ::read(source, buffer, size_t(std::min<off_t>(left, off_t(sizeof buffer))));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail();
        if (got == 0)
            return true; // the source shrank meanwhile
        if (!write(QByteArrayView(buffer, got)))
            return false;
        left -= got;
    }
    return true;
}

bool WholeFile::setPermissions(mode_t mode)
{
    if (!ok())
        return false;
    if (fchmod(m_fd, mode) == 0)
        return true;
    // A file system without modes keeps none, and says so in its own way: FAT through FUSE
    // answers ENOSYS, others EOPNOTSUPP, and a mount that gives every file one owner EPERM
    // (this process made the file: no other reason can refuse it). The file is written all
    // the same, with the mode that file system shows for every file.
    if (errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM)
        return true;
    return fail();
}

bool WholeFile::sync()
{
    return ok() && (fsync(m_fd) == 0 || fail());
}

bool WholeFile::putInPlace(Placing placing, QByteArray* replaced)
{
    if (replaced)
        replaced->clear();
    auto failed = [this] {
        fail();
        discard();
        return false;
    };
    if (!ok()) {
        discard();
        return false;
    }
    // Closing reports write errors that some file systems keep until then.
    auto closeFile = [this] { return ::close(std::exchange(m_fd, -1)) == 0; };
    if (m_hidden.isEmpty()) { // unnamed: linked to its name
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
        if (linkat(AT_FDCWD, self, AT_FDCWD, m_target.constData(), AT_SYMLINK_FOLLOW) == 0) {
            if (closeFile())
                return true;
            const int cause = errno;
            unlink(m_target.constData());
            errno = cause;
            return failed();
        }
        // Only a name that came meanwhile is worked around; a full disk or folder, a quota
        // and the like end the placing here with their own error.
        if (errno != EEXIST)
            return failed();
        // Locked before it has a name, so that no cleaner ever sees it unlocked.
        flock(m_fd, LOCK_EX | LOCK_NB);
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_hidden = hiddenNameBeside(m_target, m_purpose);
            if (linkat(AT_FDCWD, self, AT_FDCWD, m_hidden.constData(), AT_SYMLINK_FOLLOW) == 0)
                break;
            const bool taken = errno == EEXIST;
            m_hidden.clear();
            if (!taken)
                return failed();
        }
        if (m_hidden.isEmpty())
            return failed();
        // What came is replaced as any file is.
        placing = Placing::Rename;
    }
    // The lock goes with the file's last descriptor: a copy of it is kept until the file has
    // its name (it closes when this function returns), so that no cleaner takes the finished
    // file for a leftover between the close and the rename.
    struct Holder {
        int fd;
        ~Holder()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } holder{m_fd >= 0 ? fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1};
    if (m_fd >= 0 && !closeFile())
        return failed();
    if (placing == Placing::Exchange &&
        renameat2(AT_FDCWD, m_hidden.constData(), AT_FDCWD, m_target.constData(),
                  RENAME_EXCHANGE) == 0) {
        struct stat old {};
        if (lstat(m_hidden.constData(), &old) == 0 && S_ISDIR(old.st_mode)) {
            // What had the name is a folder, which a file never replaces: it gets its name back.
            renameat2(AT_FDCWD, m_hidden.constData(), AT_FDCWD, m_target.constData(),
                      RENAME_EXCHANGE);
            errno = EISDIR;
            return failed();
        }
        QByteArray oldFile = std::exchange(m_hidden, {});
        if (replaced)
            *replaced = std::move(oldFile);
        else
            unlink(oldFile.constData());
        return true;
    }
    // No file of that name (a name that came meanwhile is replaced all the same), a file
    // system without the exchange, or a plain rename asked for.
    if (rename(m_hidden.constData(), m_target.constData()) == 0) {
        m_hidden.clear();
        return true;
    }
    return failed();
}

void WholeFile::discard()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_hidden.isEmpty())
        unlink(std::exchange(m_hidden, {}).constData());
}

void removeLeftovers(const QByteArray& folder)
{
    DIR* dir = opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (!hasHiddenName(entry->d_name))
            continue;
        // Only files: whatever else carries such a name is not a writer's (and a device or a
        // pipe is never opened).
        struct stat named {};
        if (fstatat(dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | kFlags);
        if (fd < 0 && errno == EACCES) // a file given a write-only mode
            fd = openat(dirfd(dir), entry->d_name, O_WRONLY | kFlags);
        if (fd < 0)
            continue;
        // Removed while locked, and only if the name still leads to the file locked: a writer
        // that finished meanwhile gave it another name.
        struct stat held {};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
            fstatat(dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            unlinkat(dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    closedir(dir);
}

namespace {

// One thread that removes files for the whole process, started at the first removal. It is
// never ended nor its state destroyed: at the program's end it may still wait for work, and
// the removals asked for are finished first (finishAtExit).
struct Remover {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<QByteArray> queue;
    std::deque<QByteArray> held; // asked for while removals are held
    int holds = 0;
    std::size_t pending = 0; // queued, held or being removed
    pid_t owner = 0; // the process whose state this is (a forked child has no thread)
    bool running = false; // the owner's thread runs

    // Starts the thread unless it runs (the mutex locked). A thread that cannot be made (out
    // of memory or of threads) ends nothing: the removals are then done where they are asked
    // for, and the next one tries again.
    bool start()
    {
        if (owner != getpid()) {
            owner = getpid();
            queue.clear();
            held.clear();
            pending = 0;
            running = false;
        }
        if (!running) {
            try {
                std::thread([this] { run(); }).detach();
                running = true;
            } catch (const std::system_error&) {
            }
        }
        return running;
    }

    // Lets the held removals go (the mutex locked): to the thread, or done here without one.
    void release()
    {
        if (held.empty())
            return;
        if (start()) {
            std::move(held.begin(), held.end(), std::back_inserter(queue));
            held.clear();
            work.notify_one();
            return;
        }
        for (const QByteArray& path : held)
            unlink(path.constData());
        pending -= held.size();
        held.clear();
        if (pending == 0)
            done.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return !queue.empty(); });
            const QByteArray path = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            unlink(path.constData());
            lock.lock();
            if (--pending == 0)
                done.notify_all();
        }
    }
};

Remover& remover()
{
    static auto* const instance = new Remover;
    return *instance;
}

void finishAtExit()
{
    if (remover().owner == getpid())
        finishBackgroundRemovals();
}

} // namespace

void removeInBackground(const QByteArray& path)
{
    Remover& r = remover();
    std::unique_lock lock(r.mutex);
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(finishAtExit); });
    const bool threaded = r.start();
    if (r.holds > 0) {
        ++r.pending;
        r.held.push_back(path);
        return;
    }
    if (!threaded) {
        lock.unlock();
        unlink(path.constData());
        return;
    }
    ++r.pending;
    r.queue.push_back(path);
    r.work.notify_one();
}

RemovalsHeld::RemovalsHeld()
{
    Remover& r = remover();
    const std::lock_guard lock(r.mutex);
    ++r.holds;
}

RemovalsHeld::~RemovalsHeld()
{
    Remover& r = remover();
    const std::lock_guard lock(r.mutex);
    if (--r.holds == 0)
        r.release();
}

bool backgroundRemovalsPending()
{
    Remover& r = remover();
    const std::lock_guard lock(r.mutex);
    return r.owner == getpid() && r.pending > 0;
}

void finishBackgroundRemovals()
{
    Remover& r = remover();
    std::unique_lock lock(r.mutex);
    if (r.owner != getpid())
        return;
    r.release();
    r.done.wait(lock, [&r] { return r.pending == 0; });
}

UpdateLock::UpdateLock(const QString& path)
{
    const QByteArray native = nativePath(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Not blocking on a pipe where a file is expected.
        const int fd = open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return;
        int locked = 0;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // The holder before may have replaced the file meanwhile: the lock on the file that
        // lost the name guards nothing, the new one's is taken.
        struct stat held {};
        struct stat named {};
        if (locked == 0 && fstat(fd, &held) == 0 && stat(native.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            return;
        }
        ::close(fd);
        if (locked != 0)
            return;
    }
}

UpdateLock::~UpdateLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
