#pragma once

#include <vector>

namespace gamefolder {

// Measures of a sound as a player or an audio engineer hears it, used to judge the shipped sounds.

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

// The loudness of a sound's first `seconds`, in LUFS: the mean square of the K-weighted signal
// over just that stretch, as the ear hears a sound that is cut there.
double openingLoudness(const MonoSound& sound, double seconds);

// The sound through a fourth-order Butterworth high-pass at `hz`: what a small laptop or
// phone speaker, which gives nothing much below it, lets through.
MonoSound highPassed(const MonoSound& sound, double hz);

// The highest level of the waveform a converter rebuilds from the samples, between them as
// well as at them, in full scale: the samples interpolated eight times over (a windowed sinc
// reaching 32 samples either side), as a true-peak meter does.
double truePeak(const MonoSound& sound);

// The mean of the samples, in full scale: an offset that a cut turns into a click.
double dcOffset(const MonoSound& sound);

// The frequency of the strongest spectral peak within `rangeCents` of `hz` in the stretch
// from `from` to `to` seconds (Hann window, the peak of the continuous spectrum found to a
// small fraction of a hertz), or 0 when there is no peak inside the range. A tone whose
// loudness changes but whose pitch holds reads its pitch however short the stretch.
double peakFrequency(const MonoSound& sound, double from, double to, double hz, double rangeCents);

// The centre of gravity of the spectrum's power within `halfBandHz` of `hz`, taken again
// around each new centre until it holds: the pitch of a note made of voices set evenly either
// side of it (a chorus), which a short stretch reads as one broad peak or as several, or 0
// when the band is silent.
double centreFrequency(const MonoSound& sound, double from, double to, double hz, double halfBandHz);

// The spectrum's level at `hz` in the same stretch and window, in dB of full scale.
double levelAt(const MonoSound& sound, double from, double to, double hz);

// How far `hz` lies from `reference`, in cents (hundredths of an equal-tempered semitone).
double centsBetween(double hz, double reference);

// The share of the energy in the stretch from `from` to `to` seconds that lies at none of the
// harmonics (whole multiples, up to half the rate) of the given fundamentals, in dB of the
// stretch's whole energy. A tone made of its harmonics alone measures far down; an
// oscillator whose harmonics above half the rate fold back shows them between the harmonics.
// A harmonic covers `bandCents` either side of it and at least the window's main lobe
// (4-term Blackman-Harris, sidelobes below -92 dB, so that leakage does not count).
double unharmonicShareDb(const MonoSound& sound, double from, double to, const std::vector<double>& fundamentals,
                         double bandCents);

// The share of a sound's energy above `hz`, 0..1.
double shareAbove(const MonoSound& sound, double hz);

// The centre of gravity of the spectrum of a stretch, in Hz: high for a hiss, low for a rumble.
double spectralCentroid(const MonoSound& sound, double from, double to);

// The times, in seconds, at which something still sounding is cut off: the waveform jumps
// (its fourth difference stands out more than tenfold from the stretch around it) and the
// sound is quieter after the jump than before it. A note that ends with even a short fade
// shows nothing; an attack, which gets louder, is not a cut.
std::vector<double> cutsWhileRinging(const MonoSound& sound);

} // namespace gamefolder
