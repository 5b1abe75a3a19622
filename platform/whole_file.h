#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// Files that the programs write into the game folder are written whole beside their target
// and take its name in one step, so that a name never holds part of a file, whenever the
// writer stops. Until then a file has a hidden name of the form
//     .belltrove-<purpose>-<process id>-<random hex>-<serial number>
// (or no name at all, where the file system allows), and its writer holds a lock on it: a
// writer that is killed leaves at most such a file, unlocked, which removeLeftovers() takes
// away. The process id says nothing about whether the writer lives: it may run in another
// PID namespace, where the same number is another process or none.
inline constexpr char kSavePurpose[] = "save"; // rewrites of the settings and category files
inline constexpr char kCopyPurpose[] = "copy"; // the installer's copies of sound files

class WholeFile {
public:
    // How the finished file takes its target's name.
    enum class Placing {
        // Renamed over whatever has the name: a new file, or a replacement that is synced first.
        Rename,
        // A file expected at the name: swapped with it in one step, the old file then under the
        // hidden name, for the caller to remove (see putInPlace). A plain rename over the old
        // file would make ext4 write the new data out inside the rename (its guard for
        // programs that replace files without syncing), which costs more than a copy of an
        // unsynced file; the exchange leaves the data to the usual write-back.
        Exchange,
    };

    WholeFile() = default;
    // Starts a file for `target` (a path as the file system spells it) in the same folder.
    // With `unnamed`, the file has no name at all until it is put in place, where the file
    // system allows it: nothing is left of it when the process is killed.
    WholeFile(const QByteArray& target, const char* purpose, bool unnamed);
    WholeFile(WholeFile&& other) noexcept;
    WholeFile& operator=(WholeFile&& other) noexcept;
    ~WholeFile();

    // False once anything failed; error() then holds the system's error number of that failure.
    bool ok() const { return m_error == 0; }
    int error() const { return m_error; }

    // Every byte, a short write retried so that the error that stopped it is seen.
    bool write(QByteArrayView bytes);
    // The open file `source` from where it stands, `size` bytes or up to its end if it is
    // shorter now; copied by the kernel where it can, else read and written, the same bytes
    // either way. A file that grows meanwhile is copied at the size it had when the caller
    // measured it (the size that its room and listing were reckoned with), never beyond.
    bool copyFrom(int source, off_t size);
    // Gives the file `mode` where the file system keeps modes; one that keeps none is no
    // failure.
    bool setPermissions(mode_t mode);
    bool sync();

    // Gives the whole file the target's name. A new file whose name came meanwhile replaces
    // what came. With Exchange, `replaced` receives the hidden name that the old file now has
    // (empty when there was none): removing it frees the old file's blocks, which for a large
    // file takes a good part of a second, so the caller chooses where. On failure the target
    // stays as it was and nothing of this file is left.
    bool putInPlace(Placing placing, QByteArray* replaced = nullptr);
    // Drops the file; also done when the object goes.
    void discard();

private:
    bool fail();
    QByteArray m_target;
    QByteArray m_hidden; // the file's hidden name; empty while it has none
    const char* m_purpose = kSavePurpose;
    int m_fd = -1;
    int m_error = 0;
};

// A hidden name beside `target` for `purpose` that this process has not used yet.
QByteArray hiddenNameBeside(const QByteArray& target, const char* purpose);

// Removes the regular files of `folder` (its bytes; empty for the current folder) that have a
// hidden name and that no live writer holds: a file being written right now, by this process
// or another, wherever it runs (the game and the installer, or two installers, share the game
// folder), is never taken, nor an entry of any other name or kind.
void removeLeftovers(const QByteArray& folder);

// Removes the file at `path` on a thread of its own, so that the caller does not wait while
// a large file's blocks are freed (on the caller's thread when no thread can be made).
// Removals still waiting when the program ends are done before it ends; if it is killed
// first, the files keep their hidden names and go with the rule of removeLeftovers().
void removeInBackground(const QByteArray& path);
// Waits until every removal asked for so far is done, held ones included.
void finishBackgroundRemovals();
// Whether removals asked for are not done yet (their files still take room on the disk).
bool backgroundRemovalsPending();

// While an object of this class lives, removeInBackground() keeps the files it is given and
// starts none of their removals until the object goes (or finishBackgroundRemovals() is
// called). An install replaces files and then writes the category file: with the replaced
// files' blocks being freed meanwhile, the category file's sync waits for that freeing (the
// file system commits both together), and so would the install.
class RemovalsHeld {
public:
    RemovalsHeld();
    ~RemovalsHeld();
    RemovalsHeld(const RemovalsHeld&) = delete;
    RemovalsHeld& operator=(const RemovalsHeld&) = delete;
};

// An advisory lock for one read-modify-replace of the file at `path`: every updater of the
// file takes it before reading, so two updates never start from the same contents and one
// never drops what the other added. The lock lies on the file that bears the name when it is
// taken; an updater that waited while the holder replaced the file takes the new one's.
// Held while the object lives; held() is false where the file cannot be opened or locked
// (the update then goes on as it would without the lock).
class UpdateLock {
public:
    explicit UpdateLock(const QString& path);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace platform
