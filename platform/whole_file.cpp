#include "platform/whole_file.h"

#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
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

} // namespace

QByteArray hiddenNameBeside(const QByteArray& target, const char* purpose)
{
    static std::atomic<unsigned> serial{0};
    // The process id is asked each time: a forked child writes under its own.
    return folderOf(target) + kHiddenPrefix + purpose + '-' + QByteArray::number(getpid()) + '-' +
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
        if (m_fd >= 0)
            return;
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
    static thread_local char buffer[1 << 17];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail();
        if (got == 0)
            return true;
        if (!write(QByteArrayView(buffer, got)))
            return false;
    }
}

bool WholeFile::setPermissions(mode_t mode)
{
    return ok() && (fchmod(m_fd, mode) == 0 || fail());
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

bool isLeftoverName(const char* name)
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
    const char* pidStart = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == pidStart || p - pidStart > 9 || *p != '-')
        return false;
    const char* serialStart = ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == serialStart || *p != '\0')
        return false;
    const auto pid = static_cast<pid_t>(std::atol(pidStart));
    if (pid <= 0 || pid == getpid())
        return false;
    // A process of another user answers EPERM: it runs.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

void removeLeftovers(const QByteArray& folder)
{
    removeLeftoverFiles(folder, isLeftoverName);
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
    pid_t owner = 0; // the process whose thread this is (a forked child has none)

    // Lets the held removals go (the mutex locked).
    void release()
    {
        if (held.empty())
            return;
        std::move(held.begin(), held.end(), std::back_inserter(queue));
        held.clear();
        work.notify_one();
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
    const std::lock_guard lock(r.mutex);
    if (r.owner != getpid()) {
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit(finishAtExit); });
        r.owner = getpid();
        r.queue.clear();
        r.held.clear();
        r.pending = 0;
        std::thread([&r] { r.run(); }).detach();
    }
    ++r.pending;
    if (r.holds > 0) {
        r.held.push_back(path);
        return;
    }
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
