#include "platform/files.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

QString joinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

namespace {

bool matchFrom(const QString& pattern, qsizetype p, const QString& name, qsizetype n)
{
    // Iterative glob with backtracking to the last '*'.
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') ||
                    pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

bool wildcardMatches(const QString& pattern, const QString& name)
{
    return matchFrom(pattern, 0, name, 0);
}

struct WildcardListing::State {
    DIR* dir = nullptr;
    QString folder;
    QString pattern;
};

WildcardListing::WildcardListing(const QString& folder, const QString& pattern)
    : m_state(std::make_unique<State>())
{
    m_state->folder = folder;
    m_state->pattern = pattern;
    m_state->dir = opendir(QFile::encodeName(folder).constData());
}

WildcardListing::~WildcardListing()
{
    if (m_state->dir)
        closedir(m_state->dir);
}

bool WildcardListing::ok() const
{
    return m_state->dir != nullptr;
}

std::optional<QString> WildcardListing::next()
{
    if (!m_state->dir)
        return std::nullopt;
    while (dirent* entry = readdir(m_state->dir)) {
        if (entry->d_name[0] == '.')
            continue; // hidden entries, "." and ".."
        const QString name = QFile::decodeName(entry->d_name);
        if (!wildcardMatches(m_state->pattern, name))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat info {};
            const QByteArray path = QFile::encodeName(joinPath(m_state->folder, name));
            if (stat(path.constData(), &info) != 0)
                continue;
            type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type != DT_REG && type != DT_DIR)
            continue;
        return name;
    }
    return std::nullopt;
}

QString resolveNoCase(const QString& folder, const QString& name)
{
    const QString exact = joinPath(folder, name);
    if (QFile::exists(exact))
        return exact;
    WildcardListing listing(folder, QStringLiteral("*"));
    while (std::optional<QString> found = listing.next()) {
        if (found->compare(name, Qt::CaseInsensitive) == 0)
            return joinPath(folder, *found);
    }
    return exact;
}

} // namespace platform
