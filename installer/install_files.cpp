#include "installer/install_files.h"

#include "platform/files.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

namespace {

QByteArray native(const QString& path)
{
    return platform::nativePath(path);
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

} // namespace

// New file or replacement alike, a copy takes its target's name only when it is whole, so
// that a name of the game folder never holds a part of a file, whenever the install stops.
// No sync of each sound file: a crash of the whole system may leave the newest copies
// empty, as after cp, and installing again brings them back; syncing each file would cost
// many times the copy. (The small text files that the programs rewrite are synced:
// platform::replaceFile.)
PreparedCopy::PreparedCopy(const QByteArray& source, const QByteArray& target, bool replacing)
    : m_replacing(replacing)
{
    // A new file is written without a name where the file system allows, and linked to its
    // name once whole: one entry made in the folder, as cp makes, and nothing left behind
    // when the install is killed. A replacement is written under a hidden name, which the
    // exchange with the old file needs (made through the link, it was slower than a hidden
    // file on a busy machine).
    off_t size = 0;
    const int from = openSource(source, &size);
    if (from < 0)
        return;
    m_file = platform::WholeFile(target, platform::kCopyPurpose, !replacing);
    m_ok = m_file.copyFrom(from, size);
    close(from);
}

bool PreparedCopy::takeName(QByteArray* replaced)
{
    if (!m_ok)
        return false;
    m_ok = false;
    return m_file.putInPlace(m_replacing ? platform::WholeFile::Placing::Exchange
                                         : platform::WholeFile::Placing::Rename,
                             replaced);
}

bool copyReplacing(const QString& source, const QString& target, bool replacing)
{
    PreparedCopy copy(native(source), native(target), replacing);
    return copy.takeName();
}

CopyAhead::CopyAhead(std::vector<Job> jobs, unsigned threads, std::function<void()> betweenPieces)
    : m_jobs(std::move(jobs)), m_copies(m_jobs.size()), m_betweenPieces(std::move(betweenPieces))
{
    // A caller that keeps a window alive copies nothing itself: one thread copies at least.
    if (m_betweenPieces)
        threads = std::max(threads, 1U);
    startWorkers(std::min<unsigned>(threads, unsigned(m_jobs.size())));
}

CopyAhead::~CopyAhead()
{
    stopWorkers();
}

PreparedCopy CopyAhead::Job::copy() const
{
    return PreparedCopy(source, target, replacing);
}

void CopyAhead::startWorkers(unsigned threads)
{
    m_stop = false;
    for (unsigned i = 0; i < threads; ++i) {
        try {
            m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Out of threads or memory for a stack: the copying goes on without this one.
            break;
        }
    }
}

bool CopyAhead::roomAhead() const
{
    return m_next < m_jobs.size() && m_next < m_naming + m_ahead;
}

void CopyAhead::copyNext(std::unique_lock<std::mutex>& lock)
{
    const std::size_t k = m_next++;
    const bool finishRemovals = std::exchange(m_finishRemovals, false);
    lock.unlock();
    if (finishRemovals)
        platform::finishBackgroundRemovals();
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

bool CopyAhead::named(PreparedCopy& copy)
{
    QByteArray replaced;
    if (!copy.takeName(&replaced))
        return false;
    if (!replaced.isEmpty()) {
        m_replaced = true;
        platform::removeInBackground(replaced);
    }
    return true;
}

PreparedCopy CopyAhead::awaitCopy(std::size_t k)
{
    std::unique_lock lock(m_mutex);
    if (m_workers.empty() && !m_copies[k].done) { // one after the other, here
        m_next = std::max(m_next, k + 1);
        const bool finishRemovals = std::exchange(m_finishRemovals, false);
        lock.unlock();
        if (finishRemovals)
            platform::finishBackgroundRemovals();
        return m_jobs[k].copy();
    }
    while (!m_copies[k].done) {
        if (m_betweenPieces) {
            // Only waits here, in pieces short enough for the window to stay alive.
            if (!m_copyDone.wait_for(lock, kPieceMs, [&] { return m_copies[k].done; })) {
                lock.unlock();
                m_betweenPieces();
                lock.lock();
            }
        } else if (roomAhead()) {
            // While the copy to be named is not there, this thread copies too rather than
            // wait (the others may find no free processor).
            copyNext(lock);
        } else {
            m_copyDone.wait(lock, [&] { return m_copies[k].done; });
        }
    }
    return std::move(m_copies[k].copy);
}

bool CopyAhead::nameNext()
{
    const std::size_t k = m_naming;
    if (k >= m_jobs.size())
        return false;
    PreparedCopy copy = awaitCopy(k);
    if (named(copy)) {
        {
            const std::lock_guard lock(m_mutex);
            ++m_naming;
        }
        m_roomAhead.notify_one();
        return true;
    }
    // What failed may have failed for want of the room that the copies ahead take (a full
    // disk, or a full folder when the name was made), or that replaced files not yet removed
    // still hold: without them it is done again, as copying one file after the other would
    // have done it, and the rest follows that way. When nothing held room, it failed as it
    // would have one file after the other, and is not done twice.
    const bool hadWorkers = !m_workers.empty();
    stopWorkers();
    // A copy may also have been made while the blocks of a file replaced before it were
    // still being freed, however soon they were free after.
    const bool roomHeld = m_next > k + 1 || m_replaced || platform::backgroundRemovalsPending();
    copy.discard();
    for (std::size_t later = k; later < m_copies.size(); ++later) {
        m_copies[later].copy.discard();
        m_copies[later].done = false;
    }
    if (!roomHeld) {
        ++m_naming;
        return false;
    }
    // Done again on a thread of its own when there were copying threads (the window stays
    // alive meanwhile), after the replaced files are removed.
    m_next = k;
    m_ahead = 1;
    m_finishRemovals = true;
    if (hadWorkers)
        startWorkers(1);
    copy = awaitCopy(k);
    if (!named(copy)) {
        // The install stops here: no copy after it takes room.
        stopWorkers();
        ++m_naming;
        return false;
    }
    {
        const std::lock_guard lock(m_mutex);
        ++m_naming;
    }
    m_roomAhead.notify_one();
    return true;
}

} // namespace installer
