// The item reader and the quoted-line writer: any bytes read as a text file, and the items
// read written back, must read back item for item (a double quote inside an item comes back
// as an apostrophe), through the bytes and through a rewrite of a real file.

#include "fuzz/fuzz_support.h"
#include "platform/textfile.h"

#include <QStringList>

namespace {

QStringList readAll(platform::ItemReader& reader)
{
    QStringList items;
    while (!reader.atEnd()) {
        items << reader.readItem();
        // Every item takes at least one character (or ends the text): a reader that stalls
        // would loop for ever.
        FUZZ_CHECK(items.size() <= 64 * 1024 * 1024);
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform;
    const QByteArray bytes = fuzzsupport::bytesOf(data, size);
    ItemReader reader(bytes);
    const QStringList items = readAll(reader);

    QStringList expected = items;
    for (QString& item : expected)
        item.replace(QLatin1Char('"'), QLatin1Char('\''));

    // In memory as UTF-8, which holds every text; the rewrite below chooses its own encoding.
    ItemReader again(quotedLines(items, TextEncoding::Utf8));
    FUZZ_CHECK(readAll(again) == expected);

    const QString path = fuzzsupport::scratchFolder() + QStringLiteral("/items.txt");
    QString error;
    FUZZ_CHECK(writeQuotedLines(path, items, reader.encoding(), &error));
    std::optional<ItemReader> written = ItemReader::openFile(path, &error);
    FUZZ_CHECK(written.has_value());
    FUZZ_CHECK(readAll(*written) == expected);
    return 0;
}
