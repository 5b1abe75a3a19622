#pragma once

// What the pitched demo sounds play: for every file of the Instruments and Chords soundsets
// its instrument and its notes (MIDI note, start, length). The generator renders these
// notes; the tests of the generated files read the same table, so they know which pitches
// each file should sound and when.

#include "synth.h"

#include <vector>

namespace demo {

struct ScoreNote {
    int midi;
    double at;      // seconds from the start of the sound
    double seconds; // how long it sounds, its fade at the end included
};

struct Score {
    synth::Timbre timbre;
    std::vector<ScoreNote> notes;
};

// One note of a tune: semitones above the tune's root, when it starts and how long it lasts.
struct TuneNote {
    int step;
    double at;
    double seconds;
};

inline Score tune(synth::Timbre timbre, int root, const std::vector<TuneNote>& notes)
{
    Score score{timbre, {}};
    for (const TuneNote& n : notes)
        score.notes.push_back({root + n.step, n.at, n.seconds});
    return score;
}

// INSTR01 .. INSTR24 in order.
inline std::vector<Score> instrumentScores()
{
    using synth::Timbre;
    struct Voice {
        Timbre timbre;
        int root;
        double beat; // each instrument plays at its own pace
    };
    const Voice voices[] = {{Timbre::Bell, 77, 0.09},  {Timbre::Marimba, 60, 0.07}, {Timbre::Pluck, 57, 0.11},
                            {Timbre::Organ, 64, 0.08}, {Timbre::Flute, 79, 0.12},   {Timbre::Brass, 48, 0.07},
                            {Timbre::Chip, 72, 0.06},  {Timbre::Strings, 67, 0.13}};
    // Each instrument plays three tunes that part at once, since a quick player hears only
    // the first quarter of a second: a held note on the root, a quick run up from the octave
    // and a repeated note a fourth below that then rises. Two sounds of the set thus differ
    // in colour, in their first pitch or in their rhythm.
    std::vector<Score> scores;
    for (const Voice& v : voices) {
        const double b = v.beat;
        scores.push_back(tune(v.timbre, v.root, {{0, 0, 0.9}}));
        scores.push_back(tune(v.timbre, v.root, {{12, 0, b * 0.85}, {16, b, b * 0.85}, {19, 2 * b, b * 0.85},
                                                 {24, 3 * b, 0.9 - 3 * b}}));
        scores.push_back(tune(v.timbre, v.root, {{-5, 0, b}, {-5, 1.5 * b, b}, {4, 3 * b, 0.9 - 3 * b}}));
    }
    return scores;
}

// How a chord is played, told apart by its rhythm within the first quarter second. Every
// opening is played at full strength: a stab, a lone octave or the first tone of a roll is
// as loud as the chord it leads to.
enum class Play { Held, // a quick strum, then held
                   TwoStabs, ThreeStabs, Tremolo, BassFirst, RollUp, RollDown, Pickup, StabRoll, BassPickup };

inline Score chord(synth::Timbre timbre, int root, const std::vector<int>& steps, Play play)
{
    std::vector<int> tones;
    for (int step : steps)
        tones.push_back(root + step);
    Score score{timbre, {}};
    auto block = [&](double at, double seconds) {
        for (int tone : tones)
            score.notes.push_back({tone, at, seconds});
    };
    // One tone after the other, `gap` apart, from `from` on.
    auto spread = [&](const std::vector<int>& order, double from, double gap, double seconds) {
        for (std::size_t i = 0; i < order.size(); ++i)
            score.notes.push_back({order[i], from + gap * double(i), seconds - gap * double(i)});
    };
    std::vector<int> withOctave = tones;
    withOctave.push_back(root + 12);
    std::vector<int> downwards(withOctave.rbegin(), withOctave.rend());
    switch (play) {
    case Play::Held:
        // Strummed: the tones a few milliseconds apart, as a hand brushes the strings, and
        // held. Struck at the same instant, the first bursts of a plucked string's tones add
        // up to a peak that holds the whole chord far under the others' loudness.
        spread(tones, 0, 0.02, 1.0);
        break;
    case Play::TwoStabs:
        block(0, 0.09);
        block(0.14, 0.85);
        break;
    case Play::ThreeStabs:
        block(0, 0.06);
        block(0.085, 0.06);
        block(0.17, 0.8);
        break;
    case Play::Tremolo:
        for (int k = 0; k < 4; ++k)
            block(0.065 * k, k == 3 ? 0.8 : 0.05);
        break;
    case Play::BassFirst:
        score.notes.push_back({root - 12, 0, 1.0});
        block(0.12, 0.88);
        break;
    case Play::RollUp:
        spread(withOctave, 0, 0.075, 1.0);
        break;
    case Play::RollDown:
        spread(downwards, 0, 0.075, 1.0);
        break;
    case Play::Pickup:
        // The octave alone, then the chord under it.
        score.notes.push_back({root + 12, 0, 0.1});
        block(0.1, 0.9);
        break;
    case Play::StabRoll:
        block(0, 0.08);
        spread(withOctave, 0.12, 0.04, 0.88);
        break;
    case Play::BassPickup:
        // The root an octave down alone, then the chord.
        score.notes.push_back({root - 12, 0, 0.1});
        block(0.1, 0.9);
        break;
    }
    return score;
}

// CHORD01 .. CHORD24 in order.
inline std::vector<Score> chordScores()
{
    using synth::Timbre;
    const std::vector<int> major = {0, 4, 7}, minor = {0, 3, 7}, diminished = {0, 3, 6}, augmented = {0, 4, 8},
                           suspended = {0, 5, 7}, seventh = {0, 4, 7, 10}, majorSeventh = {0, 4, 7, 11},
                           minorSeventh = {0, 3, 7, 10};
    // Eight kinds of chord, each three times on different instruments. The table was chosen
    // so that every two chords part within their first quarter second, which is all a quick
    // player hears of them: in instrument, register or how they are played (the roots and the
    // ways of playing were set by searching for the table whose closest two openings lie
    // furthest apart).
    struct ChordSound {
        const std::vector<int>& steps;
        Timbre timbre;
        int root;
        Play play;
    };
    const ChordSound table[] = {
        {major, Timbre::Pluck, 75, Play::Held},
        {major, Timbre::Glock, 61, Play::Pickup},
        {major, Timbre::Kalimba, 65, Play::RollUp},
        {minor, Timbre::Brass, 77, Play::StabRoll},
        {minor, Timbre::Marimba, 63, Play::StabRoll},
        {minor, Timbre::Flute, 58, Play::Tremolo},
        {diminished, Timbre::Brass, 55, Play::Pickup},
        {diminished, Timbre::Marimba, 74, Play::RollUp},
        {diminished, Timbre::Kalimba, 74, Play::RollDown},
        {augmented, Timbre::Kalimba, 69, Play::TwoStabs},
        {augmented, Timbre::Flute, 48, Play::BassFirst},
        {augmented, Timbre::Chip, 67, Play::Pickup},
        {suspended, Timbre::Strings, 71, Play::StabRoll},
        {suspended, Timbre::Pluck, 71, Play::Pickup},
        {suspended, Timbre::Glock, 74, Play::ThreeStabs},
        {seventh, Timbre::Strings, 80, Play::ThreeStabs},
        {seventh, Timbre::Brass, 77, Play::RollDown},
        {seventh, Timbre::Bell, 73, Play::RollDown},
        {majorSeventh, Timbre::Organ, 69, Play::RollDown},
        {majorSeventh, Timbre::Pluck, 74, Play::RollDown},
        {majorSeventh, Timbre::Marimba, 66, Play::BassPickup},
        {minorSeventh, Timbre::Strings, 51, Play::TwoStabs},
        {minorSeventh, Timbre::Glock, 64, Play::RollDown},
        {minorSeventh, Timbre::Flute, 63, Play::ThreeStabs},
    };
    std::vector<Score> scores;
    for (const ChordSound& c : table)
        scores.push_back(chord(c.timbre, c.root, c.steps, c.play));
    return scores;
}

} // namespace demo
