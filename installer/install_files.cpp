#include "installer/install_files.h"

#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

#include <stdio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

namespace {

QByteArray native(const QString& path)
{
    return platform::nativePath(path);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool copyContent(int from, int to, off_t size)
{
    // The kernel copies without passing the data through the program where it can.
    off_t left = size;
    while (left > 0) {
        const ssize_t copied =
            copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(left), 0);
        if (copied > 0) {
            left -= copied;
            continue;
        }
        if (copied == 0)
            return true; // the file shrank while being copied
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EPERM)
            break; // not supported here: plain reads and writes
        return false;
    }
    if (left == 0)
        return true;
    static thread_local char buffer[1 << 17];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(to, buffer, static_cast<size_t>(got)))
            return false;
    }
}

} // namespace

bool sameFolder(const QString& first, const QString& second)
{
    struct stat a { };
    struct stat b { };
    if (stat(native(first).constData(), &a) != 0 || stat(native(second).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FolderIndex::FolderIndex(const QString& folder)
{
    platform::WildcardListing listing(folder, QStringLiteral("*"));
    while (std::optional<QString> name = listing.next())
        add(*name);
}

std::optional<QString> FolderIndex::find(const QString& name) const
{
    if (m_exact.contains(name))
        return name;
    const auto found = m_folded.constFind(platform::foldCase(name));
    if (found == m_folded.constEnd())
        return std::nullopt;
    return *found;
}

void FolderIndex::add(const QString& name)
{
    m_exact.insert(name);
    m_folded.insert(platform::foldCase(name), name);
}

bool canReplace(const QString& path)
{
    struct stat info { };
    if (stat(native(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Root may write anything: the write bits stand for the read-only attribute.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           access(native(path).constData(), W_OK) == 0;
}

namespace {

QByteArray folderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/') + 1);
}

// Opens the regular file `source` for copying; -1 when it is none or cannot be read.
int openSource(const QByteArray& source, off_t* size)
{
    const int from = open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return -1;
    struct stat info { };
    if (fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(from);
        return -1;
    }
    *size = info.st_size;
    return from;
}

// A hidden name beside `path` (listings leave it out) that this process has not used.
QByteArray hiddenName(const QByteArray& path)
{
    static std::atomic<unsigned> serial{0};
    static const QByteArray process = QByteArray::number(getpid()) + '-';
    return folderOf(path) + kCopyTemporaryPrefix + process + QByteArray::number(++serial);
}

// A new file under a hidden name beside `path`; -1 when none could be made. Created like
// any new file, it gets ordinary permissions under the umask.
int createHidden(const QByteArray& path, QByteArray* temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = hiddenName(path);
        const int to = open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (to >= 0 || errno != EEXIST)
            return to;
    }
    return -1;
}

// Copies `source` to a hidden name beside `path`; the name, empty when the copy failed (and
// nothing is left of it).
QByteArray copyToHiddenName(const QByteArray& source, const QByteArray& path)
{
    off_t size = 0;
    const int from = openSource(source, &size);
    if (from < 0)
        return {};
    QByteArray temporary;
    const int to = createHidden(path, &temporary);
    if (to < 0) {
        close(from);
        return {};
    }
    bool ok = copyContent(from, to, size);
    close(from);
    ok = close(to) == 0 && ok;
    if (!ok) {
        unlink(temporary.constData());
        return {};
    }
    return temporary;
}

// Gives the whole copy at `temporary` the name `path`.
bool nameHidden(const QByteArray& temporary, const QByteArray& path, bool replacing)
{
    if (replacing && renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(),
                               RENAME_EXCHANGE) == 0) {
        // The new file took the name in one step and the old one now has the temporary
        // name. A plain rename over the old file would make ext4 write the new file's data
        // out at once (its guard for programs that rename without syncing), which costs
        // more than the copy; the exchange leaves the data to the usual write-back.
        if (unlink(temporary.constData()) == 0)
            return true;
        // What had the name was no file (a folder): it gets its name back.
        renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE);
        unlink(temporary.constData());
        return false;
    }
    // No file of that name (a name that came meanwhile is replaced all the same), or a file
    // system without the exchange.
    if (rename(temporary.constData(), path.constData()) == 0)
        return true;
    unlink(temporary.constData());
    return false;
}

} // namespace

// New file or replacement alike, a copy takes its target's name only when it is whole, so
// that a name of the game folder never holds a part of a file, whenever the install stops.
// No sync of each sound file: a crash of the whole system may leave the newest copies
// empty, as after cp, and installing again brings them back; syncing each file would cost
// many times the copy. (The small text files that the programs rewrite are synced:
// platform::replaceFile.)
PreparedCopy::PreparedCopy(const QByteArray& source, const QByteArray& target, bool replacing)
    : m_source(source), m_path(target), m_replacing(replacing)
{
    platform::ignoreFileSizeSignal();
    // A new file is written without a name where the file system allows, and linked to its
    // name once whole: one entry made in the folder, as cp makes, and nothing left behind
    // when the install is killed. (A replacement would need a second name to be swapped
    // with the old file; made through the link, it was slower than a hidden file on a busy
    // machine.)
    const QByteArray folder = folderOf(target);
    const int to = replacing ? -1
                             : open(folder.isEmpty() ? "." : folder.constData(),
                                    O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (to >= 0) {
        off_t size = 0;
        const int from = openSource(source, &size);
        m_ok = from >= 0 && copyContent(from, to, size);
        if (from >= 0)
            close(from);
        if (m_ok)
            m_unnamed = to;
        else
            close(to);
        return;
    }
    // A replacement, or a file system without unnamed files: under a hidden name.
    m_temporary = copyToHiddenName(source, target);
    m_ok = !m_temporary.isEmpty();
}

PreparedCopy::PreparedCopy(PreparedCopy&& other) noexcept
    : m_source(std::move(other.m_source)), m_path(std::move(other.m_path)),
      m_replacing(other.m_replacing), m_ok(other.m_ok),
      m_unnamed(std::exchange(other.m_unnamed, -1)), m_temporary(std::move(other.m_temporary))
{
    other.m_ok = false;
    other.m_temporary.clear();
}

PreparedCopy& PreparedCopy::operator=(PreparedCopy&& other) noexcept
{
    if (this != &other) {
        discard();
        m_source = std::move(other.m_source);
        m_path = std::move(other.m_path);
        m_replacing = other.m_replacing;
        m_ok = std::exchange(other.m_ok, false);
        m_unnamed = std::exchange(other.m_unnamed, -1);
        m_temporary = std::move(other.m_temporary);
        other.m_temporary.clear();
    }
    return *this;
}

PreparedCopy::~PreparedCopy()
{
    discard();
}

void PreparedCopy::discard()
{
    if (m_unnamed >= 0)
        close(m_unnamed);
    m_unnamed = -1;
    if (!m_temporary.isEmpty())
        unlink(m_temporary.constData());
    m_temporary.clear();
    m_ok = false;
}

bool PreparedCopy::takeName()
{
    if (!m_ok)
        return false;
    m_ok = false;
    if (m_unnamed >= 0) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_unnamed);
        const auto link = [&](const QByteArray& name) {
            return linkat(AT_FDCWD, self, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
        };
        if (link(m_path)) {
            const bool closed = close(m_unnamed) == 0;
            m_unnamed = -1;
            if (!closed)
                unlink(m_path.constData());
            return closed;
        }
        // A name that came meanwhile: the copy gets a hidden name and is renamed over it.
        bool linked = false;
        for (int attempt = 0; errno == EEXIST && attempt < 100 && !linked; ++attempt) {
            m_temporary = hiddenName(m_path);
            linked = link(m_temporary);
        }
        const bool closed = close(m_unnamed) == 0;
        m_unnamed = -1;
        if (!linked) {
            // No /proc to link through: copied again under a hidden name.
            m_temporary = copyToHiddenName(m_source, m_path);
        } else if (!closed) {
            unlink(m_temporary.constData());
            m_temporary.clear();
        }
        if (m_temporary.isEmpty())
            return false;
    }
    const QByteArray temporary = std::exchange(m_temporary, QByteArray());
    return nameHidden(temporary, m_path, m_replacing);
}

bool copyReplacing(const QString& source, const QString& target, bool replacing)
{
    PreparedCopy copy(native(source), native(target), replacing);
    return copy.takeName();
}

unsigned CopyAhead::freeThreads()
{
    // Copying threads pay only on processors that nothing else wants: on a machine whose
    // every processor is busy they wait for each other and for the naming thread, and the
    // install is slower than one thread alone. The naming thread keeps one processor.
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    double load = 0;
    if (getloadavg(&load, 1) != 1)
        load = double(cores);
    const long idle = cores - std::lround(std::ceil(load)) - 1;
    return unsigned(std::clamp<long>(idle, 0, kMostThreads));
}

CopyAhead::CopyAhead(std::vector<Job> jobs, unsigned threads, std::function<void()> betweenPieces)
    : m_jobs(std::move(jobs)), m_copies(m_jobs.size()), m_betweenPieces(std::move(betweenPieces))
{
    threads = std::min<unsigned>(threads, unsigned(m_jobs.size()));
    for (unsigned i = 0; i < threads; ++i)
        m_workers.emplace_back([this] { work(); });
}

CopyAhead::~CopyAhead()
{
    stopWorkers();
}

PreparedCopy CopyAhead::Job::copy() const
{
    return PreparedCopy(source, target, replacing);
}

bool CopyAhead::roomAhead() const
{
    return m_next < m_jobs.size() && m_next < m_naming + kAhead;
}

void CopyAhead::copyNext(std::unique_lock<std::mutex>& lock)
{
    const std::size_t k = m_next++;
    lock.unlock();
    PreparedCopy copy = m_jobs[k].copy();
    lock.lock();
    m_copies[k].copy = std::move(copy);
    m_copies[k].done = true;
    if (k == m_naming)
        m_copyDone.notify_one();
}

void CopyAhead::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_roomAhead.wait(lock, [this] { return m_stop || m_next >= m_jobs.size() || roomAhead(); });
        if (m_stop || m_next >= m_jobs.size())
            return;
        copyNext(lock);
    }
}

void CopyAhead::stopWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_roomAhead.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

bool CopyAhead::nameNext()
{
    const std::size_t k = m_naming;
    if (k >= m_jobs.size())
        return false;
    const Job& job = m_jobs[k];
    if (m_workers.empty()) { // one after the other
        ++m_naming;
        return job.copy().takeName();
    }
    PreparedCopy copy;
    {
        std::unique_lock lock(m_mutex);
        while (!m_copies[k].done) {
            // While the copy to be named is not there, this thread copies too rather than
            // wait (the others may find no free processor).
            if (roomAhead()) {
                copyNext(lock);
            } else if (!m_betweenPieces) {
                m_copyDone.wait(lock, [&] { return m_copies[k].done; });
            } else if (!m_copyDone.wait_for(lock, kPieceMs, [&] { return m_copies[k].done; })) {
                lock.unlock();
                m_betweenPieces();
                lock.lock();
            }
        }
        copy = std::move(m_copies[k].copy);
    }
    if (copy.takeName()) {
        {
            const std::lock_guard lock(m_mutex);
            ++m_naming;
        }
        m_roomAhead.notify_one();
        return true;
    }
    // What failed may have failed for want of the room that the copies ahead take (a full
    // disk, or a full folder when the name was made): without them it is done again, as
    // copying one file after the other would have done it, and the rest follows that way.
    stopWorkers();
    copy.discard();
    for (std::size_t later = k + 1; later < m_copies.size(); ++later)
        m_copies[later].copy.discard();
    ++m_naming;
    return job.copy().takeName();
}

void removeLeftoverCopies(const QString& folder)
{
    platform::removeLeftoverFiles(native(folder), [](const char* name) {
        return std::strncmp(name, kCopyTemporaryPrefix, std::strlen(kCopyTemporaryPrefix)) == 0;
    });
}

} // namespace installer
