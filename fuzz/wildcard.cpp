// The wildcard matcher of folder listings: a pattern and a name (the input's UTF-8 text up to
// its first line feed, and after it). Beside not crashing and not taking forever on patterns
// of many stars, the matcher keeps the promises that listings rely on.

#include "fuzz/fuzz_support.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzzsupport::bytesOf(data, size);
    const qsizetype split = bytes.indexOf('\n');
    const QString pattern = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString name = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    const bool matches = platform::wildcardMatches(pattern, name);
    // A star more at either end can only widen a match.
    if (matches) {
        FUZZ_CHECK(platform::wildcardMatches(QLatin1Char('*') + pattern, name));
        FUZZ_CHECK(platform::wildcardMatches(pattern + QLatin1Char('*'), name));
    }
    // "*" matches every name, every name matches itself, and a name of plain letters its
    // spelling in capitals.
    FUZZ_CHECK(platform::wildcardMatches(QStringLiteral("*"), name));
    FUZZ_CHECK(platform::wildcardMatches(name, name));
    bool ascii = true;
    for (const QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        FUZZ_CHECK(platform::wildcardMatches(name.toUpper(), name));
    // As many '?' as the name has characters match it; one more does not.
    FUZZ_CHECK(platform::wildcardMatches(QString(name.size(), QLatin1Char('?')), name));
    FUZZ_CHECK(!platform::wildcardMatches(QString(name.size() + 1, QLatin1Char('?')), name));
    return 0;
}
