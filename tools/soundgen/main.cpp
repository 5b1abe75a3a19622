// Writes the game's interface and effect sounds and its demo soundsets.
//
//   belltrove_soundgen OUTDIR
//
// OUTDIR/interface/  the thirteen sounds whose names begin with "_"
// OUTDIR/soundset/   the demo soundsets' WAV files with one .KXQ file per soundset

#include "demo_score.h"
#include "demo_words.h"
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

// The interface sounds are brought to the loudness of the cards' sounds, so that none of them,
// long or short, stands out over a card; their peaks stay clear of clipping.
constexpr double kInterfaceLoudness = -20.0;

void save(const QString& path, Buffer sound, double minSeconds, double maxSeconds, double peak = 0.5,
          double loudness = kInterfaceLoudness)
{
    finishAtLoudness(sound, minSeconds, maxSeconds, loudness, peak);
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
    // "_sw03" (a list opens) lies below the others: two soft kalimba notes rising a fifth.
    save(out("_sw03.wav"), sequence(Timbre::Kalimba, {67, 74}, 0.05, 0.1), 0.1, 0.2, 0.5);
    // "_sw04" is a knock whose tone rings on a little, so that, short as it is, it is heard
    // as loud as the others without a sharper peak.
    save(out("_sw04.wav"), woodblock(1100, 0.05), 0.08, 0.2);

    save(out("_begin.wav"), sequence(Timbre::Bell, {60, 64, 67, 72}, 0.12, 0.6), 0.5, 1.2, 0.55);
    save(out("_ding2.wav"), note(Timbre::Bell, noteHz(81), 0.6), 0.3, 0.6, 0.45);
    save(out("_chng1.wav"), sequence(Timbre::Kalimba, {67, 72}, 0.14, 0.35), 0.3, 0.6);

    Buffer match = sequence(Timbre::Glock, {72, 76, 79, 84}, 0.06, 0.5);
    mixAt(match, note(Timbre::Bell, noteHz(84), 0.5), 0.18, 0.4);
    save(out("_match1.wav"), match, 0.4, 0.8, 0.5);

    // The shuffle: a soft swish of air that rises as the cards fly, noise through a band-pass
    // that sweeps up from 350 Hz to 2.2 kHz and a low-pass that keeps it from hissing.
    Buffer swish = sweptNoise(0.5, 350, 2200, 3);
    save(out("_shuff1.wav"), swish, 0.3, 0.6, 0.4, kInterfaceLoudness - 3.0);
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

// Every demo sound is brought to the same momentary loudness, so that a click is not lost
// next to a wash of noise; its peak stays clear of clipping.
constexpr double kDemoLoudness = -20.0;
constexpr double kDemoPeak = 0.7;

struct Soundset {
    QString title;
    QString prefix;    // as the .KXQ file gives it; a leading "0" is not part of the file names
    QString kxqName;
    std::vector<Buffer> sounds;
};

Buffer render(const demo::Score& score)
{
    Buffer out;
    for (const demo::ScoreNote& n : score.notes)
        mixAt(out, note(score.timbre, noteHz(n.midi), n.seconds), n.at);
    return out;
}

Soundset scored(QString title, QString prefix, QString kxqName, const std::vector<demo::Score>& scores)
{
    Soundset set{std::move(title), std::move(prefix), std::move(kxqName), {}};
    for (const demo::Score& score : scores)
        set.sounds.push_back(render(score));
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
    // Single hits of the drums, bells and blocks, and pairs and runs of them. The list was
    // chosen so that every two sounds part within their first quarter second (a hit of its
    // own, or a second hit soon after the first), since a quick player hears no more of them.
    // The low drums differ in more than pitch, which a laptop's speaker hardly plays: the
    // kick is one short thump, the floor tom one long boom, the congas a quick run of four
    // and the two toms a high one and, well after it, a low one; the claps come in twos,
    // apart from the snare's single crack.
    set.sounds = {
        kick(),
        snare(),
        pattern({{clap(), 0}, {clap(), 0.14}}),
        cowbell(),
        triangle(),
        tom(165, 0.8, 0.2),
        pattern({{conga(220), 0}, {conga(330), 0.06}, {conga(220), 0.12}, {conga(330), 0.18}}),
        pattern({{claves(), 0}, {claves(), 0.08}, {claves(), 0.16}}),
        pattern({{woodblock(1300), 0}, {woodblock(1300), 0.025}}),
        pattern({{woodblock(600), 0}, {woodblock(1300), 0.12}}),
        pattern({{hihat(false), 0}, {conga(400), 0.12}}),
        pattern({{conga(400), 0}, {claves(), 0.12}}),
        pattern({{woodblock(1300), 0}, {shaker(0.3), 0.12}}),
        pattern({{rimshot(), 0}, {kick(), 0.12}}),
        pattern({{hihat(false), 0}, {claves(), 0.12}}),
        pattern({{woodblock(600), 0}, {woodblock(600), 0.05}, {woodblock(600), 0.1}, {woodblock(600), 0.15},
                 {woodblock(600), 0.2}}),
        pattern({{tom(90), 0}, {cowbell(), 0.12}}),
        pattern({{woodblock(600), 0}, {tom(260), 0.12}}),
        pattern({{tom(260), 0}, {hihat(true), 0.12}}),
        pattern({{hihat(false), 0}, {hihat(false), 0.18}}),
        pattern({{tom(260, 0.4, 0.12), 0}, {tom(175, 0.6, 0.15), 0.15}}),
        pattern({{rimshot(), 0}, {snare(), 0.12}}),
        pattern({{shaker(0.12), 0}, {triangle(), 0.12}}),
        pattern({{rimshot(), 0}, {rimshot(), 0.08}, {rimshot(), 0.16}}),
    };
    return set;
}

// A whistled glide from one pitch to another, warbling by `warble` of its pitch if asked.
Buffer glide(int fromNote, int toNote, double seconds, double warble = 0)
{
    Buffer b(std::size_t(frames(seconds)));
    const double from = noteHz(fromNote), to = noteHz(toNote);
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        const double hz = from * std::pow(to / from, t / seconds) * (1.0 + warble * std::sin(2.0 * std::numbers::pi * 11.0 * t));
        phase += 2.0 * std::numbers::pi * hz / kRate;
        const double envelope = std::min(1.0, t / 0.015) * std::clamp((seconds - t) / 0.04, 0.0, 1.0);
        b[i] = float((std::sin(phase) + 0.12 * std::sin(2 * phase)) * envelope);
    }
    return b;
}

// A bird-like call: the stand-in for a spoken word when espeak-ng cannot be run. Four
// shapes of call (a rising glide, a falling glide, two quick chirps, a warble) at six
// pitches a minor third apart, so that no two calls begin alike.
Buffer whistle(int index)
{
    const int low = 70 + 3 * (index / 4);
    switch (index % 4) {
    case 0:
        return glide(low, low + 7, 0.4);
    case 1:
        return glide(low + 7, low, 0.4);
    case 2: {
        Buffer out = glide(low, low + 5, 0.09);
        mixAt(out, glide(low, low + 5, 0.09), 0.14);
        return out;
    }
    default:
        return glide(low + 10, low + 10, 0.45, 0.05);
    }
}

Soundset words(const QDir& scratch)
{
    Soundset set{QStringLiteral("Spoken Words"), QStringLiteral("0WORD"), QStringLiteral("WORDS.KXQ"), {}};
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    const QString temp = scratch.filePath(QStringLiteral("word.wav"));
    int index = 0;
    for (const demo::SpokenWord& entry : demo::kSpokenWords) {
        Buffer spoken;
        if (!espeak.isEmpty()) {
            QProcess process;
            process.start(espeak, {QStringLiteral("-v"), QString::fromLatin1(demo::kVoices[std::size_t(entry.voice)]),
                                   QStringLiteral("-s"), QStringLiteral("150"), QStringLiteral("-w"),
                                   temp, QString::fromLatin1(entry.word)});
            if (process.waitForFinished(20000) && process.exitCode() == 0)
                spoken = readWav(temp.toStdString());
            QFile::remove(temp);
        }
        if (spoken.empty()) {
            std::fprintf(stderr, "soundgen: espeak-ng gave nothing for \"%s\"; a whistle stands in\n", entry.word);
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
        Buffer sound = set.sounds[i];
        const double reached = finishAtLoudness(sound, 0.35, 1.45, kDemoLoudness, kDemoPeak);
        if (reached < kDemoLoudness - 3.0) // half the spread a set may have
            std::fprintf(stderr, "soundgen: %s reaches only %.1f LUFS before its peak limit\n",
                         name.toLocal8Bit().constData(), reached);
        if (!writeWav(dir.filePath(name).toStdString(), sound))
            throw Failure{"cannot write " + name.toStdString()};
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
        const Soundset all[] = {
            scored(QStringLiteral("Instruments"), QStringLiteral("INSTR"), QStringLiteral("INSTR.KXQ"),
                   demo::instrumentScores()),
            scored(QStringLiteral("Chords"), QStringLiteral("CHORD"), QStringLiteral("CHORD.KXQ"), demo::chordScores()),
            percussion(), words(root)};
        for (const Soundset& set : all)
            writeSoundset(sets, set);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "soundgen: %s\n", failure.what.c_str());
        return 1;
    }
    return 0;
}
