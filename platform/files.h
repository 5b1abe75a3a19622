#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// File names on this system are bytes, not text. A path's bytes are read as UTF-8, and each
// byte that is not part of a valid UTF-8 sequence is held as the lone surrogate
// U+DC00 + byte, which no valid UTF-8 can give; nativePath() turns such a text back into the
// very same bytes. Every path that the programs open, list, copy or play goes through these,
// so that a name that is not UTF-8 still names its file (QFile would replace those bytes).
QString pathFromNative(QByteArrayView bytes);
QByteArray nativePath(const QString& path);
// A path as shown to the user: each byte held as above shows as U+FFFD.
QString displayPath(const QString& path);

// The text of a name without regard to case, for comparing names: the bytes held as lone
// surrogates stay as they are (QString's own case mapping turns them all into U+FFFD, which
// would make different names one).
QString foldCase(const QString& name);

// Whether `path` is a regular file, links followed.
bool isFile(const QString& path);
// Whether anything exists at `path` (a dangling link counts).
bool pathExists(const QString& path);

// A file size limit (ulimit -f) ends a process with SIGXFSZ when a write passes it. The
// programs' writers call this first, so that such a write fails with EFBIG instead and
// takes the same failure path as a full disk.
void ignoreFileSizeSignal();

// Joins a folder and a file name with one separator.
QString joinPath(const QString& folder, const QString& name);

// Wildcard matching as Windows does it for listings: '*' any run of characters, '?' one
// character, no regard to case, and the whole name must match.
bool wildcardMatches(const QString& pattern, const QString& name);

// A listing of the entries of one folder whose names match a wildcard pattern, read one
// name at a time, so that a caller that needs only the first names never reads the whole
// folder. Files and folders are listed alike; hidden entries (names beginning with ".")
// and entries that are neither files nor folders are left out; each entry comes once,
// spelled as stored (in the form of pathFromNative(), whatever its bytes), in the order that
// the file system gives them.
class WildcardListing {
public:
    // ok() is false when the folder cannot be searched.
    WildcardListing(const QString& folder, const QString& pattern);
    ~WildcardListing();
    WildcardListing(const WildcardListing&) = delete;
    WildcardListing& operator=(const WildcardListing&) = delete;

    bool ok() const;
    // The next matching name, or nothing at the end of the listing.
    std::optional<QString> next();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The path of the entry of `folder` whose name equals `name` without regard to case: the
// exact name when it exists, else the first entry that matches without regard to case,
// else the path made of folder and name as given (which then does not exist).
QString resolveNoCase(const QString& folder, const QString& name);

} // namespace platform
