#pragma once

#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 22050;

// Mono sound, samples in -1..1 at kRate.
using Buffer = std::vector<float>;

int frames(double seconds);
double noteHz(int midiNote);

// The flute's vibrato swings this far either side of the note; the strings' two outer voices
// lie this far either side of it.
constexpr double kFluteVibratoCents = 10.0;
constexpr double kStringsChorusCents = 7.0;

enum class Timbre { Bell, Marimba, Pluck, Organ, Flute, Brass, Glock, Chip, Kalimba, Strings };

// One note of an instrument, `seconds` long including its decay; it ends with a short fade
// however much it still rings, as a player stops a string rather than cut it with a click.
Buffer note(Timbre timbre, double hz, double seconds, double level = 1.0);

// Percussion voices.
Buffer kick(double seconds = 0.35);
Buffer snare(double seconds = 0.3);
Buffer hihat(bool open);
Buffer clap();
// A tom at `hz`, its body dying away with the half-life `ring`.
Buffer tom(double hz, double seconds = 0.4, double ring = 0.08);
// The cowbell's two tones, in Hz.
constexpr double kCowbellHz[2] = {540.0, 800.0};
Buffer cowbell();
// A knock on a hollow block; `ring` is the half-life of its tone.
Buffer woodblock(double hz, double ring = 0.025);
Buffer shaker(double seconds);
Buffer triangle();
Buffer rimshot();
Buffer crash();
Buffer conga(double hz);
Buffer claves();

// Filtered white noise from a fixed seed so the build makes the same files every time.
Buffer noise(double seconds, unsigned seed);

// A soft swish: noise through a band-pass whose centre sweeps from `fromHz` to `toHz`, kept
// from hissing by a low-pass, swelling and dying away over `seconds`.
Buffer sweptNoise(double seconds, double fromHz, double toHz, unsigned seed);

// Adds `part` into `into` starting at `atSeconds`, growing `into` as needed.
void mixAt(Buffer& into, const Buffer& part, double atSeconds, double gain = 1.0);

// Makes the sound ready to ship: takes out any offset, trims the silent tail, cuts it to
// `maxSeconds` and pads it to `minSeconds`, fades both ends so nothing clicks, and scales it
// to a momentary loudness of `loudness` LUFS rather than by its peak, so that the sounds of a
// set are about equally loud whether they are clicks, notes or washes of noise; the peak,
// between the samples as well as at them, is still held to at most `peak`. Returns the
// loudness reached.
double finishAtLoudness(Buffer& sound, double minSeconds, double maxSeconds, double loudness, double peak);

// The loudest momentary loudness of a sound, in LUFS: the mean square of the K-weighted
// signal over 400 ms windows, a shorter sound counting as followed by silence.
double momentaryLoudness(const Buffer& sound);

bool writeWav(const std::string& path, const Buffer& sound);
// Reads a WAV file as mono at kRate (resampling linearly when needed); empty on failure.
Buffer readWav(const std::string& path);

} // namespace synth
