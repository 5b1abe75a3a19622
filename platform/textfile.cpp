#include "platform/textfile.h"

#include "platform/files.h"
#include "platform/whole_file.h"

#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Windows-1252 at 0x80..0x9F; the five unassigned bytes map to the C1 controls of the same
// value, as Windows itself decodes them, so they survive a rewrite.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

std::optional<char> cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == c)
            return char(0x80 + i);
    }
    return std::nullopt;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

QString systemError(const QString& path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString decodeText(const QByteArray& bytes, TextEncoding* encoding)
{
    const bool bom = bytes.startsWith(kUtf8Bom);
    const QByteArrayView body = bom ? QByteArrayView(bytes).sliced(kUtf8Bom.size()) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        if (encoding)
            *encoding = bom ? TextEncoding::Utf8WithBom : TextEncoding::Utf8;
        return text;
    }
    // The byte-order mark goes also when the rest is not UTF-8: read as Windows-1252 its three
    // bytes would stick to the first item and hide a statement on the first line.
    text.resize(body.size());
    QChar* out = text.data();
    for (const char b : body) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = (u >= 0x80 && u < 0xA0) ? QChar(kCp1252High[u - 0x80]) : QChar(u);
    }
    if (encoding)
        *encoding = bom ? TextEncoding::Windows1252WithBom : TextEncoding::Windows1252;
    return text;
}

bool canEncode(const QString& text, TextEncoding encoding)
{
    if (encoding != TextEncoding::Windows1252 && encoding != TextEncoding::Windows1252WithBom)
        return true;
    for (const QChar c : text) {
        if (!cp1252Byte(c.unicode()))
            return false;
    }
    return true;
}

QByteArray encodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8WithBom:
        return kUtf8Bom + text.toUtf8();
    case TextEncoding::Windows1252:
    case TextEncoding::Windows1252WithBom:
        break;
    }
    QByteArray bytes;
    bytes.reserve(text.size() + kUtf8Bom.size());
    if (encoding == TextEncoding::Windows1252WithBom)
        bytes = kUtf8Bom;
    for (const QChar c : text)
        bytes.append(cp1252Byte(c.unicode()).value_or('?'));
    return bytes;
}

ItemReader::ItemReader(const QByteArray& bytes)
{
    m_text = decodeText(bytes, &m_encoding);
    m_contentEnd = m_text.size();
    while (m_contentEnd > 0 && isBlank(m_text[m_contentEnd - 1]))
        --m_contentEnd;
}

std::optional<ItemReader> ItemReader::openFile(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<ItemReader> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QByteArray native = nativePath(path);
    struct stat info {};
    if (stat(native.constData(), &info) != 0) {
        if (errno == ENOENT)
            return fail(QStringLiteral("%1 does not exist").arg(path));
        return fail(systemError(path));
    }
    if (S_ISDIR(info.st_mode))
        return fail(QStringLiteral("%1 is a folder").arg(path));
    // A pipe or device would block the opening or never end.
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("%1 is not a regular file").arg(path));
    if (info.st_size > kMaxTextFileBytes)
        return fail(QStringLiteral("%1 is too large").arg(path));
    const int fd = open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(systemError(path));
    // Read to the end rather than trust the size: the file may grow or shrink meanwhile.
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const QString why = systemError(path);
            close(fd);
            return fail(why);
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
        if (bytes.size() > kMaxTextFileBytes) {
            close(fd);
            return fail(QStringLiteral("%1 is too large").arg(path));
        }
    }
    close(fd);
    return ItemReader(bytes);
}

QString ItemReader::readItem()
{
    const qsizetype size = m_text.size();
    auto skipLineEnd = [&] {
        if (m_pos < size && m_text[m_pos] == QLatin1Char('\r'))
            ++m_pos;
        else if (m_pos < size && m_text[m_pos] == QLatin1Char('\n'))
            ++m_pos;
        else
            return;
        if (m_text[m_pos - 1] == QLatin1Char('\r') && m_pos < size &&
            m_text[m_pos] == QLatin1Char('\n'))
            ++m_pos;
    };
    // Steps over the comma or line end that closes an item, if any.
    auto skipCloser = [&] {
        if (m_pos < size && m_text[m_pos] == QLatin1Char(','))
            ++m_pos;
        else
            skipLineEnd();
    };

    while (m_pos < size && isBlank(m_text[m_pos]))
        ++m_pos;
    if (m_pos >= size)
        return {};

    if (m_text[m_pos] == QLatin1Char('"')) {
        const qsizetype start = ++m_pos;
        while (m_pos < size && m_text[m_pos] != QLatin1Char('"') && !isLineEnd(m_text[m_pos]))
            ++m_pos;
        const QString item = m_text.mid(start, m_pos - start);
        if (m_pos < size && m_text[m_pos] == QLatin1Char('"')) {
            ++m_pos;
            while (m_pos < size && m_text[m_pos] != QLatin1Char(',') && !isLineEnd(m_text[m_pos]))
                ++m_pos;
        }
        skipCloser();
        return item;
    }

    const qsizetype start = m_pos;
    while (m_pos < size && m_text[m_pos] != QLatin1Char(',') && !isLineEnd(m_text[m_pos]))
        ++m_pos;
    qsizetype end = m_pos;
    while (end > start && isBlank(m_text[end - 1]))
        --end;
    skipCloser();
    return m_text.mid(start, end - start);
}

QByteArray quotedLines(const QStringList& texts, TextEncoding encoding)
{
    QString all;
    for (const QString& text : texts) {
        QString line = text;
        line.replace(QLatin1Char('"'), QLatin1Char('\''));
        all += QLatin1Char('"') + line + QStringLiteral("\"\r\n");
    }
    return encodeText(all, encoding);
}

bool writeQuotedLines(const QString& path, const QStringList& texts, TextEncoding encoding,
                      QString* error)
{
    const bool windows1252 =
        encoding == TextEncoding::Windows1252 || encoding == TextEncoding::Windows1252WithBom;
    const TextEncoding utf8 =
        encoding == TextEncoding::Windows1252WithBom ? TextEncoding::Utf8WithBom : TextEncoding::Utf8;
    if (windows1252 && !std::all_of(texts.begin(), texts.end(), [encoding](const QString& text) {
            return canEncode(text, encoding);
        }))
        encoding = utf8;
    QByteArray bytes = quotedLines(texts, encoding);
    // Windows-1252 bytes that happen to form valid UTF-8 (the one stray byte that made the old
    // file Windows-1252 is gone) would read back as other characters: such a text is written
    // as UTF-8, which reads back as it is.
    if (windows1252 && encoding != utf8) {
        TextEncoding readBack;
        decodeText(bytes, &readBack);
        if (readBack == TextEncoding::Utf8 || readBack == TextEncoding::Utf8WithBom)
            bytes = quotedLines(texts, utf8);
    }
    return replaceFile(path, bytes, error);
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QByteArray target = nativePath(path);
    struct stat old {};
    bool hasOld = lstat(target.constData(), &old) == 0;
    if (hasOld && S_ISLNK(old.st_mode)) {
        // A link stays a link: the file it leads to is the one replaced.
        char* resolved = realpath(target.constData(), nullptr);
        if (resolved) {
            target = resolved;
            free(resolved);
        }
        hasOld = stat(target.constData(), &old) == 0;
    }
    if (hasOld && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("%1 is not a regular file").arg(path));
    // A file that may not be written is not replaced either, although its folder would
    // allow the rename.
    if (hasOld && access(target.constData(), W_OK) != 0)
        return fail(systemError(path));

    // The new bytes go to a hidden file beside the old one, made like any new file of the
    // folder and given the old file's permissions. Every byte must be on the disk before it
    // takes the old one's name: a write that runs out of space, quota or file size, or an I/O
    // error at the sync, leaves the old file as it was.
    WholeFile file(target, kSavePurpose, false);
    if (!((!hasOld || file.setPermissions(old.st_mode & 07777)) &&
          file.write(QByteArrayView(bytes)) && file.sync() &&
          file.putInPlace(WholeFile::Placing::Rename))) {
        errno = file.error();
        return fail(systemError(path));
    }
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    // The rename itself reaches the disk with the folder.
    if (const int dir = open(folder.isEmpty() ? "." : folder.constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        fsync(dir);
        close(dir);
    }
    removeLeftovers(folder);
    return true;
}

} // namespace platform
