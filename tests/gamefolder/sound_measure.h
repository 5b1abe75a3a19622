#pragma once

#include <vector>

namespace gamefolder {

// Two measures of a sound as a player hears it, used to judge the demo soundsets.

// A mono sound: samples in -1..1 at `rate` samples per second.
struct MonoSound {
    int rate = 0;
    std::vector<double> samples;
};

// The log-magnitude spectrogram of a sound's opening: Hann-windowed frames of 512 samples
// (23 ms at 22.05 kHz) every half frame, the power of each frame summed in bands a sixth of
// an octave wide (one band below 100 Hz). Levels are in dB above a floor 50 dB under the
// loudest cell, so a quieter copy of a sound has the same picture and what lies more than
// 50 dB down, which no one hears next to the rest, counts as nothing.
struct OpeningPicture {
    int frames = 0;
    int bands = 0;
    std::vector<double> level; // frames * bands cells, 0..50
};
OpeningPicture openingPicture(const MonoSound& sound, double seconds);

// How unlike two openings are: the sum of the cells' differences divided by the sum of the
// cells' larger levels. 0 for the same picture, 1 when the two have nothing in common (one
// is silent wherever the other sounds).
double unlikeness(const OpeningPicture& a, const OpeningPicture& b);

// The loudest momentary loudness of a sound, in LUFS: the mean square of the K-weighted
// signal over 400 ms windows (a sound shorter than that counts as followed by silence),
// as broadcast loudness meters show it. Both the short click and the long wash are judged
// by what the ear gathers in that time.
double loudestMomentaryLoudness(const MonoSound& sound);

} // namespace gamefolder
