/*
 * Finds a game's WAV files in the program folder by name prefix. soundSourceOf turns a category
 * list position into a source: either the all-categories mix or one search prefix.
 * forEachSoundFile walks that source, one prefix or every category whose prefix does not begin
 * with "0". It does this through listPrefix, whose shared counter caps the whole walk at
 * kMaxSoundFiles names. tooFewSoundFilesMessage builds the refusal text for either kind of source.
 */
#include "game/sound_files.h"

#include "game/sub_main.h"
#include "platform/files.h"

namespace game {

namespace {

// Lists one prefix; false when the caller asked to stop or the cap was reached.
bool listPrefix(const QString& programFolder, const QString& prefix, int& listed,
                const std::function<bool(const QString&)>& visit)
{
    platform::WildcardListing listing(programFolder, prefix + QStringLiteral("*.wav"));
    // listed is shared by every prefix of one walk, so the cap counts all names of the game, not
    // those of each prefix.
    while (listed < kMaxSoundFiles) {
        const std::optional<QString> name = listing.next();
        if (!name)
            return true;
        ++listed;
        if (!visit(*name))
            return false;
    }
    // The cap was reached, so false stops the mix from starting another prefix.
    return false;
}

} // namespace

SoundSource soundSourceOf(const SubMain& vars, int category)
{
    // Position 0 gives the default SoundSource: the mix with an empty prefix.
    if (category == 0)
        return {};
    // The leading "0" is stripped here, so a prefix "0ab" searches "ab*.wav".
    return {false, searchPrefixOf(vars.CategoryPrefix[category])};
}

void forEachSoundFile(const SubMain& vars, const QString& programFolder, const SoundSource& source,
                      const std::function<bool(const QString& name)>& visit)
{
    int listed = 0;
    if (!source.mix) {
        // A single prefix has nothing after it, so whether it stopped early does not matter.
        listPrefix(programFolder, source.searchPrefix, listed, visit);
        return;
    }
    for (int c = 1; c <= vars.CategoryCount; ++c) {
        const QString& prefix = vars.CategoryPrefix[c];
        // Categories marked with a leading "0" stay out of the mix, though each can still be
        // chosen on its own.
        if (prefix.startsWith(QLatin1Char('0')))
            continue;
        if (!listPrefix(programFolder, prefix, listed, visit))
            return;
    }
}

QString searchPrefixOf(const QString& categoryPrefix)
{
    return categoryPrefix.startsWith(QLatin1Char('0')) ? categoryPrefix.mid(1) : categoryPrefix;
}

TooFewSoundFiles tooFewSoundFilesMessage(int pairCount, const SoundSource& source)
{
    const QString& searchPrefix = source.searchPrefix;
    if (source.mix)
        return {QStringLiteral("Need at least ") + QString::number(pairCount) +
                    QStringLiteral(" WAV files in [all categories combined] to play this size game."),
                QStringLiteral("Belltrove Error!")};
    return {QStringLiteral("Need at least ") + QString::number(pairCount) +
                QStringLiteral(" WAV files starting with '") + searchPrefix.toUpper() +
                QStringLiteral("*' to use this category for this size game."),
            QStringLiteral("Belltrove! Error!")};
}

} // namespace game
