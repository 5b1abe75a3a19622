/*
 * Reads a soundset file's title and prefix, and keeps a soundset's line in the category file's
 * items. readSoundsetFile scans items in order for "name:" and then for a later "prefix:", and
 * rejects any prefix that isSafePrefix refuses. filePrefix drops one leading "0", so
 * belongsToPrefix and putCategoryLine treat "0AB" and "AB" as one category.
 */
#include "installer/soundset_files.h"

#include "platform/textfile.h"

namespace installer {

namespace {

// Only blanks are trimmed, as the soundset files' authors wrote them.
QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Example: "  Bells " gives first 2 and last 7, so "Bells"; a text of only blanks gives an
    // empty string.
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

bool startsWithField(const QString& item, QLatin1StringView field)
{
    // `field` must be given in lower case; an item shorter than the field compares only its own
    // text and fails.
    return item.left(field.size()).toLower() == field;
}

} // namespace

SoundsetFile readSoundsetFile(const QString& path)
{
    std::optional<platform::ItemReader> reader = platform::ItemReader::openFile(path);
    if (!reader)
        return {SoundsetFile::Outcome::Failed, {}};
    // Items before the title field are passed over, and so is a prefix field among them.
    QString item;
    // `item` starts empty, so an empty file returns Nothing without a read.
    while (!startsWithField(item, QLatin1StringView("name:")) && !reader->atEnd())
        item = reader->readItem();
    if (!startsWithField(item, QLatin1StringView("name:")))
        return {};
    // mid(5) drops "name:" in whatever case it was written.
    Soundset soundset{trimBlanks(item.mid(5)), {}};
    // The search starts at the name item itself, which cannot match, so the prefix comes from a
    // later item.
    while (!startsWithField(item, QLatin1StringView("prefix:")) && !reader->atEnd())
        item = reader->readItem();
    if (!startsWithField(item, QLatin1StringView("prefix:")))
        return {};
    soundset.prefix = trimBlanks(item.mid(7));
    if (!isSafePrefix(soundset.prefix))
        return {};
    return {SoundsetFile::Outcome::Soundset, soundset};
}

QString filePrefix(const QString& prefix)
{
    // Only one "0" goes: "00AB" gives "0AB".
    return prefix.startsWith(QLatin1Char('0')) ? prefix.mid(1) : prefix;
}

bool isSafePrefix(const QString& prefix)
{
    const QString files = filePrefix(prefix);
    if (files.isEmpty() || files.startsWith(QLatin1Char('_')) ||
        prefix.contains(QLatin1String("..")))
        return false;
    for (const QChar c : prefix) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return false;
        if (QStringView(u"<>:\"/\\|").contains(c))
            return false;
    }
    return true;
}

bool isInterfaceSoundName(const QString& name)
{
    return name.startsWith(QLatin1Char('_'));
}

QString categoryLine(const Soundset& soundset)
{
    QString title = soundset.name;
    title.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QStringLiteral("category=") + title + QLatin1Char('.') + soundset.prefix;
}

bool belongsToPrefix(const QString& item, const QString& prefix)
{
    if (item.left(8).toLower() != QLatin1String("category"))
        return false;
    // Prefixes with and without the leading "0" name the same sound files: one category.
    const QString files = filePrefix(prefix);
    // Example: prefix "0AB" gives "AB", so both "category=Bells.AB" and "Category=Bells.0ab"
    // belong.
    return item.endsWith(QLatin1Char('.') + files, Qt::CaseInsensitive) ||
           item.endsWith(QStringLiteral(".0") + files, Qt::CaseInsensitive);
}

void putCategoryLine(QStringList& items, const Soundset& soundset)
{
    // Scanning from the end replaces the last matching item; earlier matches stay as they are.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (belongsToPrefix(items[i], soundset.prefix)) {
            items[i] = categoryLine(soundset);
            return;
        }
    }
    items.append(categoryLine(soundset));
}

} // namespace installer
