#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// How a text file's bytes were (or are to be) turned into text.
enum class TextEncoding {
    Utf8,        // valid UTF-8 without a byte-order mark (plain ASCII included)
    Utf8WithBom, // valid UTF-8 behind a UTF-8 byte-order mark
    Windows1252, // anything that is not valid UTF-8
    Windows1252WithBom, // not valid UTF-8 behind a UTF-8 byte-order mark, which is kept
};

// Files larger than this are refused as unreadable: no text file of the programs comes near.
constexpr qint64 kMaxTextFileBytes = 64 * 1024 * 1024;

// The text of a file's bytes, a leading UTF-8 byte-order mark dropped: UTF-8 when they are
// valid UTF-8, else Windows-1252. `encoding` receives which one was used.
QString decodeText(const QByteArray& bytes, TextEncoding* encoding = nullptr);

// The bytes of `text` in `encoding` (with the byte-order mark for the two ...WithBom). Characters
// that Windows-1252 cannot hold become "?"; see canEncode().
QByteArray encodeText(const QString& text, TextEncoding encoding);
bool canEncode(const QString& text, TextEncoding encoding);

// Reads a text file item by item, the way both programs read all their text files:
// - blanks and tabs before an item are skipped;
// - an item that begins with a double quote runs to the next double quote on its line (a
//   comma between the quotes belongs to it); anything after the closing quote up to the
//   next comma or line end is dropped; a quote never closed runs to the line end;
// - any other item runs up to the next comma or line end, blanks and tabs at its end left
//   out;
// - an empty line gives an empty item; CR LF, LF and a lone CR each end a line;
// - after an item the reader goes on behind the comma or line end that closed it.
// Callers test atEnd() before each read; remaining content of only blanks and tabs counts
// as the end.
class ItemReader {
public:
    ItemReader() = default;
    explicit ItemReader(const QByteArray& bytes);

    // Reads the whole file. Nothing when it is missing, is a folder, cannot be opened or
    // read, or is larger than kMaxTextFileBytes; `error` then says why.
    static std::optional<ItemReader> openFile(const QString& path, QString* error = nullptr);

    bool atEnd() const { return m_pos >= m_contentEnd; }
    // The next item; an empty text at the end.
    QString readItem();

    TextEncoding encoding() const { return m_encoding; }

private:
    QString m_text;
    qsizetype m_pos = 0;
    qsizetype m_contentEnd = 0; // just after the last character that is not a blank or tab
    TextEncoding m_encoding = TextEncoding::Utf8;
};

// The bytes of a file of quoted lines: each text between double quotes, then CR LF. A double
// quote inside a text becomes an apostrophe, so the file reads back item for item.
QByteArray quotedLines(const QStringList& texts, TextEncoding encoding);

// Writes `texts` as quoted lines to `path` with replaceFile().
// The file keeps `encoding`, except that a Windows-1252 file whose new texts Windows-1252
// cannot hold is written as UTF-8 rather than lose characters (its byte-order mark kept).
bool writeQuotedLines(const QString& path, const QStringList& texts, TextEncoding encoding,
                      QString* error = nullptr);

// Replaces the file at `path` whole by `bytes`: they go to a temporary file in the same
// folder, every write checked and the file synced to the disk, which is then renamed over
// the old file and takes its permissions (a link is followed and stays). On any failure (no
// space, quota, file size limit, I/O error) the old file stays byte for byte, no temporary
// file is left, the result is false and `error` says why.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace platform
