#pragma once

#include <memory>
#include <optional>

#include <QString>

namespace platform {

// Joins a folder and a file name with one separator.
QString joinPath(const QString& folder, const QString& name);

// Wildcard matching as Windows does it for listings: '*' any run of characters, '?' one
// character, no regard to case, and the whole name must match.
bool wildcardMatches(const QString& pattern, const QString& name);

// A listing of the entries of one folder whose names match a wildcard pattern, read one
// name at a time, so that a caller that needs only the first names never reads the whole
// folder. Files and folders are listed alike; hidden entries (names beginning with ".")
// and entries that are neither files nor folders are left out; each entry comes once,
// spelled as stored, in the order that the file system gives them.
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
