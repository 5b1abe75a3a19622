/*
 * Converts file names between the system's bytes and QString, and builds comparing, testing,
 * matching and listing on that form. Each byte outside a valid UTF-8 sequence becomes
 * U+DC80..U+DCFF, so that nativePath() gives the same bytes back and the other functions can keep
 * such bytes apart from text. WildcardListing keeps an open directory in its State between calls
 * to next(), which decodes each entry with pathFromNative() and filters it with wildcardMatches().
 * resolveNoCase() tries the exact path first, then walks a "*" listing and compares foldCase()
 * results.
 */
#include "platform/files.h"

#include <algorithm>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // bytes 0x80..0xFF as U+DC80..U+DCFF

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0 when the
// bytes there are not one: overlong forms, surrogates and code points past U+10FFFF count
// as invalid, as the strict decoders of the system do.
int validSequence(const unsigned char* p, qsizetype left, char32_t* code)
{
    const unsigned char b = p[0];
    int length = 0;
    char32_t c = 0;
    char32_t min = 0;
    // C0 and C1 could only start overlong two-byte forms, and lead bytes past F4 start code points
    // above U+10FFFF, so neither range is accepted. Example: E2 82 AC gives c = 0x2, then 0x82,
    // then 0x20AC, which is at least 0x800, so the length is 3.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Catches overlong three- and four-byte forms, e.g. E0 80 80 decodes to 0, below min 0x800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
}

bool isEscape(char16_t c)
{
    // Only U+DC80..U+DCFF count, the range that pathFromNative() makes; other lone low surrogates
    // are not taken as bytes.
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

} // namespace

QString pathFromNative(QByteArrayView bytes)
{
    // A fully valid name needs no escaping and takes the fast path.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        if (p[i] < 0x80) {
            text.append(QChar(p[i++]));
            continue;
        }
        char32_t code = 0;
        if (const int length = validSequence(p + i, size - i, &code)) {
            text.append(QChar::fromUcs4(code));
            i += length;
        } else {
            // Only the failing lead byte is escaped and decoding resumes at the next byte. For
            // example, C3 41 gives U+DCC3 then 'A', since 41 is not a continuation byte.
            text.append(QChar(char16_t(kEscapeBase + p[i++])));
        }
    }
    return text;
}

QByteArray nativePath(const QString& path)
{
    const auto needsCare = [](QChar c) { return c.isSurrogate(); };
    // Without any surrogate the text cannot hold an escaped byte, so plain UTF-8 gives its bytes.
    if (std::none_of(path.begin(), path.end(), needsCare))
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size() * 3);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (isEscape(c)) {
            bytes.append(char(c - kEscapeBase));
        } else if (QChar::isHighSurrogate(c) && i + 1 < path.size() &&
                   QChar::isLowSurrogate(path[i + 1].unicode())) {
            bytes.append(QStringView(path).mid(i, 2).toUtf8());
            ++i;
        } else {
            bytes.append(QStringView(path).mid(i, 1).toUtf8());
        }
    }
    return bytes;
}

QString displayPath(const QString& path)
{
    QString shown = path;
    for (QChar& c : shown) {
        if (isEscape(c.unicode()))
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

QString foldCase(const QString& name)
{
    if (std::none_of(name.begin(), name.end(), [](QChar c) { return isEscape(c.unicode()); }))
        return name.toCaseFolded();
    QString folded;
    folded.reserve(name.size());
    qsizetype start = 0;
    // Runs to i == size so the last run is folded too. Each escape ends a run, is appended
    // unchanged and the next run starts after it.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isEscape(name[i].unicode()))
            continue;
        folded += QStringView(name).mid(start, i - start).toString().toCaseFolded();
        if (i < name.size())
            folded += name[i];
        start = i + 1;
    }
    return folded;
}

void ignoreFileSizeSignal()
{
    // Looked at each time (one cheap call): a handler that the program set stays.
    struct sigaction action {};
    // Passing null as the new action only reads the current one.
    if (sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == SIG_DFL)
        signal(SIGXFSZ, SIG_IGN);
}

bool isFile(const QString& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file counts as a file.
    return stat(nativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool pathExists(const QString& path)
{
    struct stat info {};
    // lstat does not follow the link, so a dangling link still exists.
    return lstat(nativePath(path).constData(), &info) == 0;
}

QString joinPath(const QString& folder, const QString& name)
{
    // Avoids a doubled separator: "/" and "a" give "/a", not "//a".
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
    // Stars left at the pattern's end match the empty rest of the name.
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
    // A failed opendir leaves dir null, so ok() is false and next() returns nothing.
    m_state->dir = opendir(nativePath(folder).constData());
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
        const QString name = pathFromNative(entry->d_name);
        if (!wildcardMatches(m_state->pattern, name))
            continue;
        unsigned char type = entry->d_type;
        // When the type is a link or not reported, fstatat without flags follows the link from the
        // folder's descriptor. A link to a folder then counts as a folder, and a dangling link is
        // skipped.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat info {};
            if (fstatat(dirfd(m_state->dir), entry->d_name, &info, 0) != 0)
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
    if (pathExists(exact))
        return exact;
    // The listing leaves out names beginning with '.', so such a name is found here only by the
    // exact test above.
    WildcardListing listing(folder, QStringLiteral("*"));
    while (std::optional<QString> found = listing.next()) {
        if (foldCase(*found) == foldCase(name))
            return joinPath(folder, *found);
    }
    return exact;
}

} // namespace platform
