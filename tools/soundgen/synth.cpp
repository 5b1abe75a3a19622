#include "synth.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace synth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double decay(double t, double halfLife)
{
    return std::exp2(-t / halfLife);
}

// A small deterministic generator: the generated files must not change between builds.
struct Lcg {
    unsigned state;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return float((state >> 8) & 0xFFFF) / 32768.0f - 1.0f;
    }
};

// One-pole low-pass, cutoff in Hz.
void lowPass(Buffer& b, double hz)
{
    const double a = 1.0 - std::exp(-kTwoPi * hz / kRate);
    double y = 0;
    for (float& s : b) {
        y += a * (s - y);
        s = float(y);
    }
}

void highPass(Buffer& b, double hz)
{
    const double a = std::exp(-kTwoPi * hz / kRate);
    double prevIn = 0, prevOut = 0;
    for (float& s : b) {
        const double out = a * (prevOut + s - prevIn);
        prevIn = s;
        prevOut = out;
        s = float(out);
    }
}

// A two-pole resonant band-pass (state-variable filter).
void bandPass(Buffer& b, double hz, double q)
{
    const double f = 2.0 * std::sin(std::numbers::pi * hz / kRate);
    double low = 0, band = 0;
    for (float& s : b) {
        low += f * band;
        const double high = s - low - band / q;
        band += f * high;
        s = float(band);
    }
}

Buffer additive(double hz, double seconds, const std::vector<double>& ratios,
                const std::vector<double>& gains, const std::vector<double>& halfLives,
                double attack)
{
    Buffer b(std::size_t(frames(seconds)), 0.0f);
    for (std::size_t k = 0; k < ratios.size(); ++k) {
        const double f = hz * ratios[k];
        if (f >= kRate / 2.0)
            continue;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / kRate;
            const double env = std::min(1.0, t / attack) * decay(t, halfLives[k]);
            b[i] += float(gains[k] * env * std::sin(kTwoPi * f * t));
        }
    }
    return b;
}

// Attack, sustain and release: an instrument that holds its note. A short note swells and
// dies away more quickly, so that it still reaches its full level: a stab of 50 ms is as
// loud as the chord it announces.
double held(double t, double seconds, double attack, double release)
{
    attack = std::min(attack, 0.2 * seconds);
    release = std::min(release, 0.3 * seconds);
    const double rise = std::min(1.0, t / attack);
    const double fall = std::clamp((seconds - t) / release, 0.0, 1.0);
    return rise * fall;
}

// The phase delay, in samples, of the first-order all-pass (c + 1/z) / (1 + c/z) at `w`
// radians per sample.
double allPassDelay(double c, double w)
{
    const std::complex<double> z = std::polar(1.0, -w);
    return -std::arg((c + z) / (1.0 + c * z)) / w;
}

// The all-pass coefficient whose phase delay at `w` is `delay` samples (0.1 .. 1.1): the
// delay falls as the coefficient rises.
double allPassFor(double delay, double w)
{
    double low = -0.99, high = 0.99;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (allPassDelay(mid, w) > delay ? low : high) = mid;
    }
    return (low + high) / 2;
}

// The sum of a pulse wave's harmonics below `limit` Hz, at `cycles` periods from its start,
// each weighted as a gentle one-pole low-pass at `soften` Hz would: a pulse with no edges
// sharper than the rate can carry, so nothing folds back, and no offset.
double bandLimitedPulse(double hz, double cycles, double duty, double limit, double soften)
{
    double s = 0;
    const double phase = cycles - duty / 2;
    for (int k = 1; k * hz < limit; ++k) {
        const double gain = 4.0 / (std::numbers::pi * k) * std::sin(std::numbers::pi * k * duty);
        s += gain * std::cos(kTwoPi * k * phase) / std::hypot(1.0, k * hz / soften);
    }
    return s;
}

// Harmonics stop well short of half the rate, so that the top of a tone is not a thin line
// against the edge of what the file can hold.
constexpr double kHighestPartial = 0.45 * kRate;

// A short fade at the end of every note, so that one stopped while it still rings does not
// click; a raised cosine, with no corner for the ear to hear.
void fadeEnd(Buffer& b, double seconds)
{
    const std::size_t length = std::min(b.size(), std::size_t(frames(seconds)));
    for (std::size_t i = 0; i < length; ++i) {
        const double x = double(i) / double(length);
        b[b.size() - 1 - i] *= float(0.5 - 0.5 * std::cos(std::numbers::pi * x));
    }
}

} // namespace

int frames(double seconds)
{
    return int(std::lround(seconds * kRate));
}

double noteHz(int midiNote)
{
    return 440.0 * std::exp2((midiNote - 69) / 12.0);
}

Buffer note(Timbre timbre, double hz, double seconds, double level)
{
    Buffer b;
    switch (timbre) {
    case Timbre::Bell:
        b = additive(hz, seconds, {1.0, 2.0, 2.76, 5.40, 8.93}, {1.0, 0.5, 0.6, 0.25, 0.12},
                     {0.45, 0.3, 0.22, 0.1, 0.05}, 0.002);
        break;
    case Timbre::Glock:
        b = additive(hz, seconds, {1.0, 2.76, 5.40}, {1.0, 0.35, 0.1}, {0.25, 0.06, 0.03}, 0.001);
        break;
    case Timbre::Marimba:
        b = additive(hz, seconds, {1.0, 3.93, 9.2}, {1.0, 0.3, 0.08}, {0.12, 0.04, 0.015}, 0.002);
        break;
    case Timbre::Kalimba:
        b = additive(hz, seconds, {1.0, 5.4, 11.1}, {1.0, 0.25, 0.06}, {0.2, 0.03, 0.01}, 0.001);
        break;
    case Timbre::Pluck: {
        // Karplus-Strong: a burst of noise circulates in a loop that loses its highs each
        // round. The loop is exactly one period of the note long: whole samples, the half
        // sample of the averaging filter, and an all-pass tuned at the note's own frequency for
        // the fraction left over (a loop of whole samples alone plays up to 50 cents sharp).
        const double period = kRate / hz;
        const int whole = std::max(1, int(std::floor(period - 0.6)));
        const double w = kTwoPi * hz / kRate;
        const double c = allPassFor(period - 0.5 - whole, w);
        Lcg rng{unsigned(hz * 1000)};
        std::vector<double> burst(std::size_t(whole) + 1);
        double mean = 0;
        for (double& x : burst) {
            x = rng.next();
            mean += x;
        }
        // The burst's own mean would circulate for ever as an offset.
        mean /= double(burst.size());
        b.assign(std::size_t(frames(seconds)), 0.0f);
        std::vector<double> y(b.size(), 0.0);
        double apIn = 0, apOut = 0;
        for (std::size_t n = 0; n < y.size(); ++n) {
            double fed = 0;
            if (n >= std::size_t(whole) + 1) {
                const double averaged = 0.5 * (y[n - std::size_t(whole)] + y[n - std::size_t(whole) - 1]);
                const double out = c * averaged + apIn - c * apOut;
                apIn = averaged;
                apOut = out;
                fed = 0.996 * out;
            }
            y[n] = (n < burst.size() ? burst[n] - mean : 0.0) + fed;
            b[n] = float(y[n]);
        }
        lowPass(b, std::min(6000.0, hz * 8));
        highPass(b, 20); // what is left of an offset
        break;
    }
    case Timbre::Organ:
        b.assign(std::size_t(frames(seconds)), 0.0f);
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / kRate;
            double s = 0;
            const double ratios[] = {1, 2, 3, 4, 6, 8};
            const double gains[] = {1, 0.6, 0.35, 0.25, 0.12, 0.08};
            for (int k = 0; k < 6; ++k)
                if (hz * ratios[k] < kRate / 2.0)
                    s += gains[k] * std::sin(kTwoPi * hz * ratios[k] * t);
            b[i] = float(s * held(t, seconds, 0.02, 0.08));
        }
        break;
    case Timbre::Flute: {
        b.assign(std::size_t(frames(seconds)), 0.0f);
        Buffer breath = noise(seconds, unsigned(hz));
        bandPass(breath, std::min(hz * 2, 4500.0), 4); // the filter holds steady up to about a fifth of the rate
        // The vibrato swings the frequency (not the phase, whose swing would grow with time)
        // by kFluteVibratoCents either side at 5 Hz, and sets in only once a note is held.
        double phase = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / kRate;
            const double depth = kFluteVibratoCents / 1200.0 * std::clamp((t - 0.15) / 0.2, 0.0, 1.0);
            phase += kTwoPi * hz * std::exp2(depth * std::sin(kTwoPi * 5.0 * t)) / kRate;
            const double s = std::sin(phase) + 0.15 * std::sin(2 * phase) + 0.05 * std::sin(3 * phase);
            b[i] = float((s + 0.3 * breath[i]) * held(t, seconds, 0.06, 0.1));
        }
        break;
    }
    case Timbre::Brass: {
        b.assign(std::size_t(frames(seconds)), 0.0f);
        // A band-limited sawtooth whose brightness follows the swell of the note: each
        // harmonic fades in and out as the swell passes it, rather than switching.
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / kRate;
            const double env = held(t, seconds, 0.05, 0.12);
            const double bright = 2 + 10 * env;
            double s = 0;
            for (int k = 1; k * hz < kHighestPartial && k < bright + 1; ++k)
                s += std::min(1.0, bright + 1 - k) * std::sin(kTwoPi * hz * k * t) / k;
            b[i] = float(s * env);
        }
        break;
    }
    case Timbre::Chip: {
        // The square-ish 25 % pulse of an old game machine, built of its harmonics below
        // kHighestPartial: a pulse drawn sample by sample folds its upper harmonics back
        // across the band, and carries an offset of half its level.
        b.assign(std::size_t(frames(seconds)), 0.0f);
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / kRate;
            const double s = bandLimitedPulse(hz, std::fmod(hz * t, 1.0), 0.25, kHighestPartial, 5000);
            b[i] = float(0.5 * s * held(t, seconds, 0.005, 0.05) * decay(t, 0.5));
        }
        break;
    }
    case Timbre::Strings: {
        b.assign(std::size_t(frames(seconds)), 0.0f);
        // Three voices, one on the note and two kStringsChorusCents either side: a section,
        // not one player.
        const double detune[] = {1.0, std::exp2(kStringsChorusCents / 1200.0), std::exp2(-kStringsChorusCents / 1200.0)};
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = double(i) / kRate;
            double s = 0;
            for (double d : detune)
                for (int k = 1; k <= 8 && hz * d * k < kHighestPartial; ++k)
                    s += std::sin(kTwoPi * hz * d * k * t + k) / (k * 1.5);
            b[i] = float(s * held(t, seconds, 0.12, 0.15));
        }
        lowPass(b, 3000);
        break;
    }
    }
    fadeEnd(b, std::min(0.015, seconds / 4));
    for (float& s : b)
        s *= float(level);
    return b;
}

Buffer noise(double seconds, unsigned seed)
{
    Lcg rng{seed * 2654435761u + 1};
    Buffer b(std::size_t(frames(seconds)));
    for (float& s : b)
        s = rng.next();
    return b;
}

Buffer kick(double seconds)
{
    Buffer b(std::size_t(frames(seconds)));
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        phase += kTwoPi * (45 + 110 * decay(t, 0.03)) / kRate;
        // The drum's body, and an overtone a little over two octaves up that a small speaker,
        // which gives nothing of the body, still plays.
        b[i] = float(std::sin(phase) * decay(t, 0.09) + 0.4 * std::sin(4.3 * phase) * decay(t, 0.03));
    }
    // The beater's click on the skin.
    Buffer click = noise(0.03, 5);
    bandPass(click, 3000, 1.0);
    for (std::size_t i = 0; i < click.size(); ++i)
        b[i] += float(0.9 * click[i] * decay(double(i) / kRate, 0.004));
    return b;
}

Buffer snare(double seconds)
{
    Buffer b = noise(seconds, 7);
    bandPass(b, 3000, 0.8);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        // The wires' rattle over the shell's two lowest modes, which ring on a little longer.
        b[i] = float(1.6 * b[i] * decay(t, 0.05) +
                     (1.2 * std::sin(kTwoPi * 190 * t) + 0.8 * std::sin(kTwoPi * 330 * t)) * decay(t, 0.07));
    }
    return b;
}

Buffer hihat(bool open)
{
    const double seconds = open ? 0.45 : 0.12;
    Buffer b = noise(seconds, open ? 11 : 12);
    highPass(b, 7000);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] *= float(2.0 * decay(double(i) / kRate, open ? 0.09 : 0.015));
    return b;
}

Buffer clap()
{
    Buffer b = noise(0.3, 21);
    // Twice through the band-pass: hands ring in a narrow band about 1 kHz, far from a
    // snare's wires, which rattle across the whole top of the spectrum.
    bandPass(b, 1000, 3.0);
    bandPass(b, 1000, 3.0);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        // Three quick bursts and a short tail: several hands, not one.
        const double bursts = (t < 0.01 ? 1 : t < 0.02 ? 0.3 : t < 0.03 ? 1 : 0.3) * decay(std::fmod(t, 0.01), 0.003);
        b[i] *= float(2.0 * std::max(bursts, decay(t - 0.03, 0.02) * (t > 0.03)));
    }
    return b;
}

Buffer tom(double hz, double seconds, double ring)
{
    Buffer b(std::size_t(frames(seconds)));
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        phase += kTwoPi * hz * (1 + 0.5 * decay(t, 0.02)) / kRate;
        b[i] = float(std::sin(phase) * decay(t, ring));
    }
    return b;
}

Buffer cowbell()
{
    // Two square tones, built of their odd harmonics below kHighestPartial so that none folds
    // back, rung through a band-pass.
    Buffer b(std::size_t(frames(0.35)));
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        double s = 0;
        for (double hz : kCowbellHz)
            s += bandLimitedPulse(hz, std::fmod(hz * t, 1.0), 0.5, kHighestPartial, 1e9);
        b[i] = float(0.5 * s * decay(t, 0.06));
    }
    bandPass(b, 1300, 2);
    return b;
}

Buffer woodblock(double hz, double ring)
{
    return additive(hz, 0.3, {1.0, 2.4}, {1.0, 0.3}, {ring, 0.4 * ring}, 0.0005);
}

Buffer shaker(double seconds)
{
    Buffer b = noise(seconds, 31);
    highPass(b, 4000);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        // The beads strike at once, within 10 ms, and rustle on while the shake dies away: a
        // shaker that swells in would leave its card silent for its first tens of milliseconds.
        b[i] *= float(std::min(1.0, t / 0.01) * std::pow(std::cos(0.5 * std::numbers::pi * t / seconds), 2.0));
    }
    return b;
}

Buffer triangle()
{
    return additive(1400, 1.0, {1.0, 2.76, 4.1}, {1.0, 0.5, 0.3}, {0.35, 0.25, 0.2}, 0.001);
}

Buffer rimshot()
{
    Buffer b = additive(1700, 0.3, {1.0, 1.6}, {1.0, 0.6}, {0.01, 0.008}, 0.0005);
    Buffer n = noise(0.3, 41);
    bandPass(n, 2500, 2);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] += float(n[i] * decay(double(i) / kRate, 0.01));
    return b;
}

Buffer crash()
{
    Buffer b = noise(1.2, 51);
    highPass(b, 3000);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] *= float(1.5 * decay(double(i) / kRate, 0.25));
    return b;
}

Buffer conga(double hz)
{
    return additive(hz, 0.35, {1.0, 1.5, 2.2}, {1.0, 0.3, 0.1}, {0.07, 0.03, 0.02}, 0.001);
}

Buffer claves()
{
    return additive(2500, 0.25, {1.0}, {1.0}, {0.03}, 0.0005);
}

Buffer sweptNoise(double seconds, double fromHz, double toHz, unsigned seed)
{
    Buffer b = noise(seconds, seed);
    double low = 0, band = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        const double centre = fromHz * std::pow(toHz / fromHz, t / seconds);
        const double f = 2.0 * std::sin(std::numbers::pi * centre / kRate);
        low += f * band;
        const double high = b[i] - low - band / 1.5;
        band += f * high;
        b[i] = float(band * std::sin(std::numbers::pi * t / seconds));
    }
    lowPass(b, std::max(fromHz, toHz) * 1.4);
    return b;
}

void mixAt(Buffer& into, const Buffer& part, double atSeconds, double gain)
{
    const std::size_t start = std::size_t(std::max(0, frames(atSeconds)));
    if (into.size() < start + part.size())
        into.resize(start + part.size(), 0.0f);
    for (std::size_t i = 0; i < part.size(); ++i)
        into[start + i] += float(gain * part[i]);
}

namespace {

// Cuts the tail once it has died away to -60 dB of the peak; the peak, or 0 for silence.
float trimTail(Buffer& sound)
{
    float loudest = 0;
    for (float s : sound)
        loudest = std::max(loudest, std::abs(s));
    const float floor = loudest * 0.001f;
    std::size_t end = sound.size();
    while (end > 0 && std::abs(sound[end - 1]) < floor)
        --end;
    sound.resize(end);
    return loudest;
}

// Cuts to `maxSeconds`, fades both ends so nothing clicks and pads to `minSeconds`.
void fadeAndFit(Buffer& sound, double minSeconds, double maxSeconds)
{
    const std::size_t most = std::size_t(frames(maxSeconds));
    const std::size_t fadeOut = std::size_t(frames(std::min(0.04, maxSeconds / 4)));
    if (sound.size() > most)
        sound.resize(most);
    const std::size_t fadeIn = std::min<std::size_t>(std::size_t(frames(0.003)), sound.size());
    for (std::size_t i = 0; i < fadeIn; ++i)
        sound[i] *= float(i) / float(fadeIn);
    const std::size_t tail = std::min(fadeOut, sound.size());
    for (std::size_t i = 0; i < tail; ++i)
        sound[sound.size() - 1 - i] *= float(i) / float(tail);
    const std::size_t least = std::size_t(frames(minSeconds));
    if (sound.size() < least)
        sound.resize(least, 0.0f);
}

// One biquad section, in direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The highest level the waveform reaches between its samples as well as at them, as a
// converter rebuilds it: the samples interpolated eight times over with a windowed sinc.
// A sharp attack may rise half a decibel above its highest sample.
double truePeak(const Buffer& sound)
{
    constexpr int kOver = 8, kReach = 32; // phases per sample, samples either side
    double highest = 0;
    for (float s : sound)
        highest = std::max(highest, double(std::abs(s)));
    std::vector<double> taps(std::size_t(2 * kReach));
    for (int phase = 1; phase < kOver; ++phase) {
        const double frac = double(phase) / kOver;
        for (int k = -kReach + 1; k <= kReach; ++k) {
            const double x = double(k) - frac; // from the point to the sample k after it
            const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * x / kReach) + 0.08 * std::cos(2 * std::numbers::pi * x / kReach);
            taps[std::size_t(k + kReach - 1)] = window * std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        }
        for (std::size_t n = 0; n + 1 < sound.size(); ++n) {
            double y = 0;
            for (int k = -kReach + 1; k <= kReach; ++k) {
                const std::ptrdiff_t i = std::ptrdiff_t(n) + k;
                if (i >= 0 && i < std::ptrdiff_t(sound.size()))
                    y += taps[std::size_t(k + kReach - 1)] * sound[std::size_t(i)];
            }
            highest = std::max(highest, std::abs(y));
        }
    }
    return highest;
}

} // namespace

double finishAtLoudness(Buffer& sound, double minSeconds, double maxSeconds, double loudness, double peak)
{
    // An offset (a word from the speech synthesizer may carry one) clicks when a sound is cut,
    // and costs headroom; a high-pass far below anything heard takes it out.
    highPass(sound, 10);
    if (trimTail(sound) <= 0) {
        fadeAndFit(sound, minSeconds, maxSeconds);
        return -200.0;
    }
    // Measured as it will ship: after the cut and the fades.
    fadeAndFit(sound, minSeconds, maxSeconds);
    const double gain = std::min(std::pow(10.0, (loudness - momentaryLoudness(sound)) / 20.0), peak / truePeak(sound));
    for (float& s : sound)
        s *= float(gain);
    return momentaryLoudness(sound);
}

double momentaryLoudness(const Buffer& sound)
{
    // K-weighting: a high shelf of +4 dB above about 1.7 kHz and a high-pass near 38 Hz,
    // designed for this rate from the parameters of the broadcast meters' filter.
    Biquad shelf{}, highPass{};
    {
        const double gain = std::pow(10.0, 3.99984385397 / 40.0);
        const double w0 = kTwoPi * 1681.9744509555319 / kRate;
        const double alpha = std::sin(w0) / (2.0 * 0.7071752369554193);
        const double c = std::cos(w0), root = 2.0 * std::sqrt(gain) * alpha;
        const double a0 = (gain + 1) - (gain - 1) * c + root;
        shelf = {gain * ((gain + 1) + (gain - 1) * c + root) / a0, -2 * gain * ((gain - 1) + (gain + 1) * c) / a0,
                 gain * ((gain + 1) + (gain - 1) * c - root) / a0, 2 * ((gain - 1) - (gain + 1) * c) / a0,
                 ((gain + 1) - (gain - 1) * c - root) / a0};
    }
    {
        const double w0 = kTwoPi * 38.13547087613982 / kRate;
        const double alpha = std::sin(w0) / (2.0 * 0.5003270373253953);
        const double c = std::cos(w0), a0 = 1 + alpha;
        highPass = {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
    }
    const std::size_t window = std::size_t(frames(0.4));
    const std::size_t step = std::size_t(frames(0.01));
    std::vector<double> sums(std::max(sound.size(), window) + 1, 0.0);
    for (std::size_t i = 0; i + 1 < sums.size(); ++i) {
        const double w = highPass(shelf(i < sound.size() ? sound[i] : 0.0));
        sums[i + 1] = sums[i] + w * w;
    }
    double loudest = 0;
    for (std::size_t start = 0; start + window < sums.size(); start += step)
        loudest = std::max(loudest, (sums[start + window] - sums[start]) / double(window));
    return -0.691 + 10.0 * std::log10(loudest + 1e-20);
}

bool writeWav(const std::string& path, const Buffer& sound)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t written = sf_writef_float(file, sound.data(), sf_count_t(sound.size()));
    return sf_close(file) == 0 && written == sf_count_t(sound.size());
}

Buffer readWav(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> interleaved(std::size_t(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    Buffer mono(std::size_t(std::max<sf_count_t>(got, 0)));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += interleaved[i * std::size_t(info.channels) + std::size_t(c)];
        mono[i] = sum / float(info.channels);
    }
    if (info.samplerate == kRate || mono.empty())
        return mono;
    const double step = double(info.samplerate) / kRate;
    Buffer out(std::size_t(double(mono.size()) / step));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double pos = double(i) * step;
        const std::size_t j = std::min(mono.size() - 1, std::size_t(pos));
        const std::size_t k = std::min(mono.size() - 1, j + 1);
        const double frac = pos - double(j);
        out[i] = float(mono[j] * (1 - frac) + mono[k] * frac);
    }
    return out;
}

} // namespace synth
