#pragma once

#include <optional>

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

// The start of the names of the installer's temporary copies in the game folder.
inline constexpr char kCopyTemporaryPrefix[] = ".belltrove-copy-";

// Copies the regular file `source` to `target` through a temporary file beside `target`
// that is renamed to its name once the copy is whole, so that a failed or interrupted copy
// leaves no part of a file under the name, and an old `target` as it was. The copy gets
// ordinary permissions (read and write for the user, as the umask allows), whatever those
// of the source. `replacing` says whether a file of the name is expected: it picks the
// quicker way to take the name, either way safe.
bool copyReplacing(const QString& source, const QString& target, bool replacing = true);

// Removes the temporary copies that an interrupted install left in `folder` (files whose
// names start with kCopyTemporaryPrefix, and nothing else).
void removeLeftoverCopies(const QString& folder);

} // namespace installer
