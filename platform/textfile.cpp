#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>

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
        *encoding = TextEncoding::Windows1252;
    return text;
}

bool canEncode(const QString& text, TextEncoding encoding)
{
    if (encoding != TextEncoding::Windows1252)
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
        break;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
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
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("%1 does not exist").arg(path));
    if (info.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(path));
    // A pipe or device would block the opening or never end.
    if (!info.isFile())
        return fail(QStringLiteral("%1 is not a regular file").arg(path));
    if (info.size() > kMaxTextFileBytes)
        return fail(QStringLiteral("%1 is too large").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Read to the end rather than trust the size: the file may grow or shrink meanwhile.
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0)
            return fail(file.errorString());
        if (got == 0)
            break;
        bytes.append(buffer, got);
        if (bytes.size() > kMaxTextFileBytes)
            return fail(QStringLiteral("%1 is too large").arg(path));
    }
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
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    for (const QString& text : texts) {
        if (!canEncode(text, encoding)) {
            encoding = TextEncoding::Utf8;
            break;
        }
    }
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("%1 is not a regular file").arg(path));
    const QByteArray bytes = quotedLines(texts, encoding);
    // QSaveFile writes a temporary file beside the old one with the old one's permissions
    // and renames it over the old file only when every byte has reached the disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace platform
