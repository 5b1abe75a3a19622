#pragma once

#include <QString>
#include <QStringList>

namespace installer {

// What a soundset file describes: the title of its category and the prefix that names
// its sound files (a leading "0" keeps the category out of the game's mix).
struct Soundset {
    QString name;
    QString prefix;
};

struct SoundsetFile {
    enum class Outcome {
        Soundset, // the file describes `soundset`
        Nothing, // a readable file that describes no soundset
        Failed, // not a file, or it cannot be opened or read
    };
    Outcome outcome = Outcome::Nothing;
    Soundset soundset;
};

// Reads a soundset file: the first item starting "name:" (any case) gives the title, the
// first item after it starting "prefix:" the prefix, both without the blanks at their
// ends. A prefix that could name files outside the soundset's folder, or the game's own
// interface sounds, makes the file describe nothing.
SoundsetFile readSoundsetFile(const QString& path);

// Whether a prefix may name a soundset's sound files: not empty (also without its one
// leading "0"), no path separator, no "..", no control character, no character that a
// Windows file name cannot hold other than the wildcards '*' and '?', and not starting
// with "_" (the game's own interface and effect sounds).
bool isSafePrefix(const QString& prefix);

// The prefix without its one leading "0": the start of the sound files' names.
QString filePrefix(const QString& prefix);

// Whether a name of the source folder is one of the game's own sounds, which no soundset
// may bring in, whatever its prefix's wildcards match.
bool isInterfaceSoundName(const QString& name);

// The category line that the installer writes for a soundset ("category=Title.PREFIX").
// A double quote in the title becomes an apostrophe, so the quoted line reads back whole.
QString categoryLine(const Soundset& soundset);

// Whether an item of the category file is the category line of `prefix`: a category item
// ending, without regard to case, in "." or ".0" followed by the prefix without its
// leading "0" (both forms name the same sound files).
bool belongsToPrefix(const QString& item, const QString& prefix);

// Replaces the last item that belongs to the soundset's prefix by its category line, or
// appends the line when none belongs.
void putCategoryLine(QStringList& items, const Soundset& soundset);

} // namespace installer
