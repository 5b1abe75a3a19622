#pragma once

#include <functional>

#include <QString>

namespace game {

struct SubMain;

// At most this many names are listed for one game.
constexpr int kMaxSoundFiles = 1000;

// A category prefix as its files are searched: without its first character when that is "0".
QString searchPrefixOf(const QString& categoryPrefix);

// Where a game's sounds come from: the all-categories mix, or the files whose names begin
// with one search prefix. The prefix may be empty: the category "0" draws on every WAV file
// of the folder, and that is not the mix.
struct SoundSource {
    bool mix = true;
    QString searchPrefix;
};
// The source of list position `category` (0 the mix), from the category table as
// LoadCategories left it (prefixes still with their leading "0").
SoundSource soundSourceOf(const SubMain& vars, int category);

// Visits the sound files of a game, in the order the board lists them, at most
// kMaxSoundFiles names, one listing name at a time; stops as soon as `visit` returns false.
// The mix lists every category whose prefix does not begin with "0", in table order (a name
// met in two overlapping categories comes twice).
void forEachSoundFile(const SubMain& vars, const QString& programFolder, const SoundSource& source,
                      const std::function<bool(const QString& name)>& visit);

// The message that refuses a game with too few sound files, and its title.
struct TooFewSoundFiles {
    QString text;
    QString title;
};
TooFewSoundFiles tooFewSoundFilesMessage(int pairCount, const SoundSource& source);

} // namespace game
