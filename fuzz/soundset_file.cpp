// The soundset (.KXQ) file of an install source: any bytes as such a file. A soundset that it
// describes has a safe prefix, and its category line survives the category file's rewrite
// and is found again as its prefix's line at the next install.

#include "fuzz/fuzz_support.h"
#include "installer/soundset_files.h"
#include "platform/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using installer::SoundsetFile;
    const QString path =
        fuzzsupport::writeScratchFile(QStringLiteral("SET.KXQ"), fuzzsupport::bytesOf(data, size));
    const SoundsetFile file = installer::readSoundsetFile(path);
    FUZZ_CHECK(file.outcome != SoundsetFile::Outcome::Failed);
    if (file.outcome != SoundsetFile::Outcome::Soundset)
        return 0;
    FUZZ_CHECK(installer::isSafePrefix(file.soundset.prefix));

    const QString line = installer::categoryLine(file.soundset);
    platform::ItemReader reader(platform::quotedLines({line}, platform::TextEncoding::Utf8));
    FUZZ_CHECK(reader.readItem() == line);
    FUZZ_CHECK(reader.atEnd());
    FUZZ_CHECK(installer::belongsToPrefix(line, file.soundset.prefix));
    QStringList items{QStringLiteral("[Categories]"), line};
    installer::putCategoryLine(items, file.soundset);
    FUZZ_CHECK(items.size() == 2 && items[1] == line);
    return 0;
}
