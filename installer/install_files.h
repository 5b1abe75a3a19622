#pragma once

#include "platform/whole_file.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

namespace installer {

// Whether two paths name the same folder on disk (same device and inode), whatever the
// text of the paths. Paths that cannot be examined are not the same.
bool sameFolder(const QString& first, const QString& second);

// The names of a folder's entries, looked up without regard to case, read once: the
// installer looks up every file of a soundset, and reading the folder for each would cost
// time that grows with the square of the number of files.
class FolderIndex {
public:
    explicit FolderIndex(const QString& folder);
    // The stored name of the entry that is `name` without regard to case: the exact name
    // when it exists, else one whose name differs only in case.
    std::optional<QString> find(const QString& name) const;
    void add(const QString& name);

private:
    QSet<QString> m_exact;
    QHash<QString, QString> m_folded;
};

// Whether the entry at `path` can be replaced: a regular file that the user may write
// (a file without write permission counts as read-only, also for root).
bool canReplace(const QString& path);

// A copy of the regular file `source` made whole beside `target` (paths as the file system
// spells them), not yet under the target's name: written without a name where the file
// system allows (a new file), else under a hidden name of this process. Whatever is not given
// its name goes with the object. The copy gets ordinary permissions (read and write for the
// user, as the umask allows), whatever those of the source. `replacing` says whether a file
// of the name is expected: it picks the quicker way to take the name, either way safe.
class PreparedCopy {
public:
    PreparedCopy() = default;
    PreparedCopy(const QByteArray& source, const QByteArray& target, bool replacing);
    PreparedCopy(PreparedCopy&& other) noexcept
        : m_file(std::move(other.m_file)), m_replacing(other.m_replacing),
          m_ok(std::exchange(other.m_ok, false))
    {
    }
    PreparedCopy& operator=(PreparedCopy&& other) noexcept
    {
        m_file = std::move(other.m_file);
        m_replacing = other.m_replacing;
        m_ok = std::exchange(other.m_ok, false);
        return *this;
    }

    // Gives the copy the target's name in one step, so a name never holds part of a file and
    // an old target stays as it was until then; false when the copy or this failed (nothing
    // of the copy is then left). The file that had the name goes at once, or, when `replaced`
    // is given, keeps a hidden name that `replaced` receives for the caller to remove.
    bool takeName(QByteArray* replaced = nullptr);
    void discard()
    {
        m_file.discard();
        m_ok = false;
    }

private:
    platform::WholeFile m_file;
    bool m_replacing = false;
    bool m_ok = false; // the copy is whole and waits for its name
};

// Copies `source` to `target` as a PreparedCopy that then takes its name.
bool copyReplacing(const QString& source, const QString& target, bool replacing = true);

// Copies a list of files on a few threads ahead of the caller, who gives each copy its name
// in the list's order: the names appear in that order, each once its copy is whole, and
// the install stops where copying one file after the other would stop. A copy that fails
// is done again after those ahead of it are dropped (they take room on the disk), and the
// rest then goes one file after the other. What was copied and not named goes with the object.
class CopyAhead {
public:
    struct Job {
        QByteArray source;
        QByteArray target;
        bool replacing = false;
        PreparedCopy copy() const;
    };
    // `threads` copying threads beside the caller's (none: one file after the other). The
    // files that the copies replace are removed on another thread (platform::
    // removeInBackground), so that freeing a large file's blocks does not hold up the naming.
    // `betweenPieces`, when given, runs on the caller's thread at least every kPieceMs while
    // nameNext() waits for a copy (the window thread keeps its window alive there); the
    // caller then copies nothing itself, however large the file or slow the medium, and with
    // no threads asked one copying thread makes the copies one file after the other. Threads
    // that cannot be started are done without: the copying goes on on those that could, or
    // on the caller's thread when there are none.
    CopyAhead(std::vector<Job> jobs, unsigned threads, std::function<void()> betweenPieces = {});
    ~CopyAhead();
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    // Gives the next file of the list its name once its copy is whole; false when it could
    // not be copied or named.
    bool nameNext();

    // More copying threads than this gain nothing: the copies then wait for the disk and for
    // each other.
    static constexpr unsigned kMostThreads = 4;

private:
    static constexpr std::size_t kAhead = 16; // copies made and not yet named, at most
    static constexpr std::chrono::milliseconds kPieceMs{20};

    struct Slot {
        PreparedCopy copy;
        bool done = false;
    };
    void work();
    // Starts up to `threads` copying threads, as many as the system gives.
    void startWorkers(unsigned threads);
    void stopWorkers();
    // Whether a copy may be started: one is left to make, and not too far ahead.
    bool roomAhead() const;
    // The copy of job `k`, made by a copying thread or, when there is none, here.
    PreparedCopy awaitCopy(std::size_t k);
    // Makes the next copy, the lock let go meanwhile.
    void copyNext(std::unique_lock<std::mutex>& lock);
    // Gives `copy` its name; the file it replaces is removed on another thread.
    bool named(PreparedCopy& copy);

    std::vector<Job> m_jobs;
    std::mutex m_mutex; // the fields below, shared with the copying threads
    std::condition_variable m_roomAhead; // for the copying threads
    std::condition_variable m_copyDone;  // for the naming thread
    std::vector<Slot> m_copies;
    std::size_t m_next = 0;   // the next job a thread takes
    std::size_t m_naming = 0; // the next job to be named
    std::size_t m_ahead = kAhead; // 1 once the rest goes one file after the other
    bool m_finishRemovals = false; // the next copy waits for the replaced files' removal
    bool m_replaced = false; // a named copy replaced a file (only the naming thread sees this)
    bool m_stop = false;
    std::vector<std::thread> m_workers;
    std::function<void()> m_betweenPieces;
};

} // namespace installer
