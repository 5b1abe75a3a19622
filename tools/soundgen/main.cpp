// Writes the game's interface and effect sounds and its demo soundsets.
//
//   belltrove_soundgen OUTDIR
//
// OUTDIR/interface/  the thirteen sounds whose names begin with "_"
// OUTDIR/soundset/   the demo soundsets' WAV files with one .KXQ file per soundset

#include "synth.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

using namespace synth;

namespace {

struct Failure {
    std::string what;
};

void save(const QString& path, Buffer sound, double minSeconds, double maxSeconds, double peak = 0.5)
{
    finish(sound, minSeconds, maxSeconds, peak);
    if (!writeWav(path.toStdString(), sound))
        throw Failure{"cannot write " + path.toStdString()};
}

Buffer sequence(Timbre timbre, const std::vector<int>& notes, double gap, double lastLength)
{
    Buffer out;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const bool last = i + 1 == notes.size();
        mixAt(out, note(timbre, noteHz(notes[i]), last ? lastLength : gap * 2.5), gap * double(i));
    }
    return out;
}

// --- interface and effect sounds -------------------------------------------------------

void writeInterfaceSounds(const QDir& dir)
{
    auto out = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

    // The four switch sounds: short, each of its own colour, so the setup screen's buttons,
    // lists and counters can be told apart by ear.
    // "_sw01" goes up (a switch on, a count raised), "_sw02" comes down.
    save(out("_sw01.wav"), sequence(Timbre::Marimba, {79, 84}, 0.045, 0.1), 0.1, 0.18);
    save(out("_sw02.wav"), sequence(Timbre::Marimba, {84, 79}, 0.045, 0.1), 0.1, 0.18);
    save(out("_sw03.wav"), sequence(Timbre::Glock, {79, 86}, 0.05, 0.1), 0.1, 0.2, 0.4);
    save(out("_sw04.wav"), woodblock(1100), 0.08, 0.15);

    save(out("_begin.wav"), sequence(Timbre::Bell, {60, 64, 67, 72}, 0.12, 0.6), 0.5, 1.2, 0.55);
    save(out("_ding2.wav"), note(Timbre::Bell, noteHz(81), 0.6), 0.3, 0.6, 0.45);
    save(out("_chng1.wav"), sequence(Timbre::Kalimba, {67, 72}, 0.14, 0.35), 0.3, 0.6);

    Buffer match = sequence(Timbre::Glock, {72, 76, 79, 84}, 0.06, 0.5);
    mixAt(match, note(Timbre::Bell, noteHz(84), 0.5), 0.18, 0.4);
    save(out("_match1.wav"), match, 0.4, 0.8, 0.5);

    // The shuffle: a swish of noise that rises, and a riffle of card edges.
    Buffer swish = noise(0.5, 3);
    for (std::size_t i = 0; i < swish.size(); ++i) {
        const double t = double(i) / kRate;
        swish[i] *= float(std::sin(std::numbers::pi * t / 0.5) * (0.3 + t));
    }
    mixAt(swish, sequence(Timbre::Glock, {79, 74}, 0.2, 0.25), 0.05, 0.3);
    save(out("_shuff1.wav"), swish, 0.3, 0.6, 0.4);
    Buffer riffle;
    for (int i = 0; i < 14; ++i)
        mixAt(riffle, rimshot(), 0.03 * i, 0.25 + 0.05 * (i % 3));
    save(out("_shuff2.wav"), riffle, 0.3, 0.6, 0.4);

    save(out("_silent.wav"), Buffer(std::size_t(frames(0.05)), 0.0f), 0.05, 0.05);

    // A little fanfare for the winner and a falling "wah wah" for a lost race.
    Buffer win = sequence(Timbre::Brass, {60, 64, 67}, 0.13, 0.3);
    for (int n : {60, 64, 67, 72})
        mixAt(win, note(Timbre::Brass, noteHz(n), 0.9, 0.6), 0.42);
    mixAt(win, note(Timbre::Bell, noteHz(84), 0.9, 0.5), 0.42);
    save(out("_win1.wav"), win, 1.0, 1.5, 0.55);
    Buffer lose;
    const int falling[] = {67, 66, 65, 62};
    for (int i = 0; i < 4; ++i)
        mixAt(lose, note(Timbre::Brass, noteHz(falling[i] - 12), i == 3 ? 0.6 : 0.3), 0.28 * i);
    save(out("_timelos.wav"), lose, 0.8, 1.5, 0.5);
}

// --- demo soundsets ----------------------------------------------------------------------

struct Soundset {
    QString title;
    QString prefix;    // as the .KXQ file gives it; a leading "0" is not part of the file names
    QString kxqName;
    std::vector<Buffer> sounds;
};

Soundset instruments()
{
    Soundset set{QStringLiteral("Instruments"), QStringLiteral("INSTR"), QStringLiteral("INSTR.KXQ"), {}};
    struct Voice {
        Timbre timbre;
        int root;
    };
    const Voice voices[] = {{Timbre::Bell, 72},  {Timbre::Marimba, 60}, {Timbre::Pluck, 52},
                            {Timbre::Organ, 55}, {Timbre::Flute, 74},   {Timbre::Brass, 50},
                            {Timbre::Chip, 67},  {Timbre::Strings, 57}};
    // Each instrument plays a held note, a rising fifth and a falling triad, so two sounds
    // of the set differ in colour, in pitch or in tune.
    for (const Voice& v : voices) {
        set.sounds.push_back(note(v.timbre, noteHz(v.root), 0.9));
        set.sounds.push_back(sequence(v.timbre, {v.root, v.root + 7}, 0.28, 0.7));
        set.sounds.push_back(sequence(v.timbre, {v.root + 12, v.root + 7, v.root + 4}, 0.18, 0.6));
    }
    return set;
}

Soundset chords()
{
    Soundset set{QStringLiteral("Chords"), QStringLiteral("CHORD"), QStringLiteral("CHORD.KXQ"), {}};
    const std::vector<std::vector<int>> qualities = {
        {0, 4, 7}, {0, 3, 7}, {0, 3, 6}, {0, 4, 8}, {0, 5, 7}, {0, 4, 7, 10}, {0, 4, 7, 11}, {0, 3, 7, 10}};
    // Each kind of chord in three ways: held by strings, strummed, rolled on bells. Every
    // other chord is stabbed twice, strummed upwards or rolled downwards, so that two chords
    // of a similar colour still differ in rhythm.
    for (std::size_t q = 0; q < qualities.size(); ++q) {
        const int shift = int(q * 5 % 12);
        const bool other = q % 2 == 1;
        Buffer block;
        for (int step : qualities[q]) {
            if (other) {
                mixAt(block, note(Timbre::Strings, noteHz(48 + shift + step), 0.35), 0);
                mixAt(block, note(Timbre::Strings, noteHz(48 + shift + step), 0.6), 0.4);
            } else {
                mixAt(block, note(Timbre::Strings, noteHz(48 + shift + step), 1.1), 0);
            }
        }
        Buffer strum;
        const std::size_t strings = qualities[q].size();
        for (std::size_t i = 0; i < strings; ++i) {
            const std::size_t order = other ? strings - 1 - i : i;
            mixAt(strum, note(Timbre::Pluck, noteHz(52 + shift + qualities[q][i]), 1.1), 0.035 * double(order));
        }
        Buffer arpeggio;
        std::vector<int> tones = qualities[q];
        tones.push_back(12);
        if (other)
            std::reverse(tones.begin(), tones.end());
        for (std::size_t i = 0; i < tones.size(); ++i)
            mixAt(arpeggio, note(Timbre::Bell, noteHz(67 + shift / 2 + tones[i]), 0.6), 0.11 * double(i));
        set.sounds.push_back(block);
        set.sounds.push_back(strum);
        set.sounds.push_back(arpeggio);
    }
    return set;
}

Soundset percussion()
{
    Soundset set{QStringLiteral("Drums and Percussion"), QStringLiteral("DRUM"), QStringLiteral("DRUM.KXQ"), {}};
    auto pattern = [](std::vector<std::pair<Buffer, double>> hits) {
        Buffer out;
        for (auto& [hit, at] : hits)
            mixAt(out, hit, at);
        return out;
    };
    set.sounds = {
        kick(0.5),
        snare(0.4),
        pattern({{hihat(false), 0}, {hihat(false), 0.12}, {hihat(false), 0.24}}),
        hihat(true),
        clap(),
        pattern({{tom(220), 0}, {tom(165), 0.12}, {tom(110), 0.24}}),
        cowbell(),
        pattern({{woodblock(900), 0}, {woodblock(600), 0.2}}),
        shaker(0.5),
        triangle(),
        rimshot(),
        crash(),
        pattern({{conga(330), 0}, {conga(220), 0.15}}),
        pattern({{claves(), 0}, {claves(), 0.18}, {claves(), 0.36}}),
        pattern({{kick(), 0}, {snare(), 0.15}, {kick(), 0.3}, {snare(), 0.45}}),
        tom(90, 0.6),
        tom(260, 0.5),
        pattern({{cowbell(), 0}, {cowbell(), 0.1}}),
        pattern({{conga(400), 0}, {conga(400), 0.06}, {conga(400), 0.12}, {conga(300), 0.18}, {conga(300), 0.24}}),
        pattern({{clap(), 0}, {clap(), 0.25}}),
        pattern({{kick(0.5), 0}, {crash(), 0}}),
        pattern({{woodblock(1300), 0}, {woodblock(1300), 0.08}, {woodblock(1000), 0.16}}),
        pattern({{snare(0.1), 0}, {snare(0.1), 0.05}, {snare(0.1), 0.1}, {snare(0.1), 0.15},
                 {snare(0.1), 0.2}, {snare(0.1), 0.25}, {snare(0.4), 0.3}}),
        pattern({{hihat(false), 0}, {hihat(false), 0.1}, {hihat(true), 0.2}}),
    };
    return set;
}

// A bird-like call: the stand-in for a spoken word when espeak-ng cannot be run.
Buffer whistle(int index)
{
    Buffer out;
    const int notes = 1 + index % 3;
    for (int i = 0; i < notes; ++i)
        mixAt(out, note(Timbre::Flute, noteHz(72 + (index * 5 + i * 3) % 19), 0.3), 0.2 * i);
    return out;
}

Soundset words(const QDir& scratch)
{
    Soundset set{QStringLiteral("Spoken Words"), QStringLiteral("0WORD"), QStringLiteral("WORDS.KXQ"), {}};
    const char* list[] = {"apple",  "bicycle", "castle", "dolphin",  "elephant", "feather",
                          "guitar", "hammer",  "island", "jungle",   "kitten",   "lemon",
                          "mountain", "noodle", "orange", "pepper",  "rocket",   "sunflower",
                          "tiger",  "umbrella", "violin", "window",  "yellow",   "zebra"};
    const char* voices[] = {"en-us", "en-us+f3", "en", "en-us+m3", "en+f2", "en-us+m7"};
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    const QString temp = scratch.filePath(QStringLiteral("word.wav"));
    int index = 0;
    for (const char* word : list) {
        Buffer spoken;
        if (!espeak.isEmpty()) {
            QProcess process;
            process.start(espeak, {QStringLiteral("-v"), QString::fromLatin1(voices[index % 6]),
                                   QStringLiteral("-s"), QStringLiteral("150"), QStringLiteral("-w"),
                                   temp, QString::fromLatin1(word)});
            if (process.waitForFinished(20000) && process.exitCode() == 0)
                spoken = readWav(temp.toStdString());
            QFile::remove(temp);
        }
        if (spoken.empty()) {
            std::fprintf(stderr, "soundgen: espeak-ng gave nothing for \"%s\"; a whistle stands in\n", word);
            spoken = whistle(index);
        }
        // espeak-ng leaves silence around the word; the card should speak at once.
        std::size_t first = 0;
        while (first < spoken.size() && std::abs(spoken[first]) < 0.01f)
            ++first;
        spoken.erase(spoken.begin(), spoken.begin() + std::ptrdiff_t(first >= spoken.size() ? 0 : first));
        set.sounds.push_back(spoken);
        ++index;
    }
    return set;
}

void writeSoundset(const QDir& dir, const Soundset& set)
{
    const QString stem = set.prefix.startsWith(QLatin1Char('0')) ? set.prefix.mid(1) : set.prefix;
    for (std::size_t i = 0; i < set.sounds.size(); ++i) {
        const QString name = QStringLiteral("%1%2.wav").arg(stem).arg(int(i + 1), 2, 10, QLatin1Char('0'));
        save(dir.filePath(name), set.sounds[i], 0.35, 1.45);
    }
    QFile kxq(dir.filePath(set.kxqName));
    const QByteArray text = QStringLiteral("name: %1\r\nprefix: %2\r\n").arg(set.title, set.prefix).toUtf8();
    if (!kxq.open(QIODevice::WriteOnly) || kxq.write(text) != text.size())
        throw Failure{"cannot write " + kxq.fileName().toStdString()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: belltrove_soundgen OUTDIR\n");
        return 2;
    }
    try {
        const QDir root(QString::fromLocal8Bit(argv[1]));
        for (const char* sub : {"interface", "soundset"})
            if (!root.mkpath(QString::fromLatin1(sub)))
                throw Failure{std::string("cannot make ") + sub};
        writeInterfaceSounds(QDir(root.filePath(QStringLiteral("interface"))));
        const QDir sets(root.filePath(QStringLiteral("soundset")));
        for (const Soundset& set : {instruments(), chords(), percussion(), words(root)})
            writeSoundset(sets, set);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "soundgen: %s\n", failure.what.c_str());
        return 1;
    }
    return 0;
}
