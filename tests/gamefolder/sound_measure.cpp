/*
 * Measures decoded mono sounds for the tests: spectra, loudness, peaks, pitch and clicks. Most
 * measures cut a stretch of seconds out of the sound with windowedStretch and apply a window. They
 * then read the spectrum either through the power-of-two FFT on zero-padded data or through
 * magnitudeAt, which evaluates the transform at any frequency. Loudness measures first run the
 * samples through two biquad stages. openingPicture turns the start of a sound into a grid of band
 * levels in dB that unlikeness compares, and the functions keep no state between calls.
 */
#include "sound_measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace gamefolder {

namespace {

// Cells more than 50 dB below a picture's loudest cell read 0, so faint noise adds no difference.
constexpr double kFloorDb = 50.0;

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& x)
{
    // The size must be a power of two; callers pad to one. Entries are first put in bit-reversed
    // order of their index (for n = 8, entry 1 (001) swaps with entry 4 (100)), then butterflies
    // of length 2, 4, ... n combine them.
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        // step is e^(-2πi/len); w runs through its powers across the first half of each block.
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// The lower edges of the bands, in Hz, and the Nyquist frequency as the last edge.
std::vector<double> bandEdges(int rate)
{
    // 30 Hz, then edges a sixth of an octave apart from 100 Hz to below Nyquist, then Nyquist: at
    // 22050 Hz that is 30, 41 edges from 100 to about 10159 Hz, and 11025, so 43 edges and 42
    // bands.
    std::vector<double> edges = {30.0};
    for (double edge = 100.0; edge < rate / 2.0; edge *= std::exp2(1.0 / 6.0))
        edges.push_back(edge);
    edges.push_back(rate / 2.0);
    return edges;
}

// A direct-form-I second-order filter with a0 divided out; x1, x2, y1 and y2 hold the last two
// inputs and outputs, so each instance filters one stream, sample after sample.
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

// The two stages of the K-weighting filter (a high shelf of +4 dB above about 1.7 kHz, and
// a high-pass near 38 Hz), designed for the sound's own rate.
std::vector<double> kWeighted(const MonoSound& sound)
{
    const double rate = sound.rate;
    Biquad shelf{}, highPass{};
    {
        // A 4 dB shelf gives an amplitude gain of about 1.26; the coefficients are the usual
        // high-shelf biquad divided through by a0.
        const double gain = std::pow(10.0, 3.99984385397 / 40.0);
        const double w0 = 2.0 * std::numbers::pi * 1681.9744509555319 / rate;
        const double alpha = std::sin(w0) / (2.0 * 0.7071752369554193);
        const double c = std::cos(w0), root = 2.0 * std::sqrt(gain) * alpha;
        const double a0 = (gain + 1) - (gain - 1) * c + root;
        shelf = {gain * ((gain + 1) + (gain - 1) * c + root) / a0, -2 * gain * ((gain - 1) + (gain + 1) * c) / a0,
                 gain * ((gain + 1) + (gain - 1) * c - root) / a0, 2 * ((gain - 1) - (gain + 1) * c) / a0,
                 ((gain + 1) - (gain - 1) * c - root) / a0};
    }
    {
        const double w0 = 2.0 * std::numbers::pi * 38.13547087613982 / rate;
        const double alpha = std::sin(w0) / (2.0 * 0.5003270373253953);
        const double c = std::cos(w0), a0 = 1 + alpha;
        highPass = {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
    }
    // Shelf first, then high-pass, sample by sample, so each stage carries its state from one
    // sample to the next.
    std::vector<double> out(sound.samples.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = highPass(shelf(sound.samples[i]));
    return out;
}

double meanSquareToLufs(double meanSquare)
{
    // -0.691 is the offset of the loudness scale, so a mean square of 1 reads -0.691; the 1e-20
    // keeps silence finite, at about -200.7.
    return -0.691 + 10.0 * std::log10(meanSquare + 1e-20);
}

// The samples from `from` to `to` seconds (clipped to the sound), each weighted by `window`
// of its place in the stretch (0..1).
template <typename Window>
std::vector<double> windowedStretch(const MonoSound& sound, double from, double to, Window window)
{
    // Rounded to sample indices and clamped to the sound: 0.1 to 0.2 s at 22050 Hz gives samples
    // 2205 to 4409, n = 2205. Fewer than two samples return empty, because the place i / (n - 1)
    // would divide by zero.
    const std::size_t first = std::size_t(std::max(0.0, std::round(from * sound.rate)));
    const std::size_t last = std::min(sound.samples.size(), std::size_t(std::max(0.0, std::round(to * sound.rate))));
    std::vector<double> out;
    if (last <= first + 1)
        return out;
    const std::size_t n = last - first;
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = sound.samples[first + i] * window(double(i) / double(n - 1));
    return out;
}

double hann(double x)
{
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x);
}

double blackmanHarris(double x)
{
    const double w = 2.0 * std::numbers::pi * x;
    return 0.35875 - 0.48829 * std::cos(w) + 0.14128 * std::cos(2 * w) - 0.01168 * std::cos(3 * w);
}

// |sum x[n] e^(-i 2 pi f n / rate)|, for any f rather than the bins of an FFT.
double magnitudeAt(const std::vector<double>& x, int rate, double hz)
{
    // The phasor is advanced by one multiplication per sample instead of a sine and cosine each
    // time.
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    std::complex<double> turn = 1.0, sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum += x[i] * turn;
        turn *= step;
        if ((i & 1023) == 1023) // keep the rotating phasor on the unit circle
            turn /= std::abs(turn);
    }
    return std::abs(sum);
}

// The power in each bin from 0 to half the rate of a zero-padded FFT of `x`.
std::vector<double> powerSpectrum(const std::vector<double>& x, std::size_t& fftSize)
{
    // Next power of two at or above the length: 1000 samples give fftSize 1024 and 513 power
    // values, bins 0 to 512. fftSize is passed back so callers can turn a bin into Hz as bin *
    // rate / fftSize.
    fftSize = 1;
    while (fftSize < x.size())
        fftSize <<= 1;
    std::vector<std::complex<double>> bins(fftSize, 0.0);
    std::copy(x.begin(), x.end(), bins.begin());
    fft(bins);
    std::vector<double> power(fftSize / 2 + 1);
    for (std::size_t i = 0; i < power.size(); ++i)
        power[i] = std::norm(bins[i]);
    return power;
}

} // namespace

OpeningPicture openingPicture(const MonoSound& sound, double seconds)
{
    // The first `seconds` of the sound, padded with zeros when the sound is shorter, so openings
    // of the same rate and length give grids of the same shape.
    const std::size_t length = std::size_t(std::lround(seconds * sound.rate));
    std::vector<double> opening(sound.samples.begin(),
                                sound.samples.begin() + std::ptrdiff_t(std::min(length, sound.samples.size())));
    opening.resize(length, 0.0);

    // Frames of 512 samples at 22050 Hz, scaled with the rate (1024 at 44100), overlap by half; at
    // 22050 Hz the FFT is 2048 long.
    const std::size_t frameLength = std::size_t(std::lround(512.0 * sound.rate / 22050.0));
    const std::size_t hop = frameLength / 2;
    std::size_t fftSize = 1;
    while (fftSize < 4 * frameLength) // zero-padded, so that the narrow low bands catch a bin
        fftSize <<= 1;
    const std::vector<double> edges = bandEdges(sound.rate);

    OpeningPicture picture;
    picture.bands = int(edges.size()) - 1;
    // 0.5 s at 22050 Hz gives 11025 samples and (11025 - 512) / 256 + 1 = 42 frames; an opening
    // shorter than one frame gives no frames and an empty level.
    picture.frames = length < frameLength ? 0 : int((length - frameLength) / hop + 1);
    std::vector<double> db;
    for (int f = 0; f < picture.frames; ++f) {
        std::vector<std::complex<double>> x(fftSize, 0.0);
        for (std::size_t i = 0; i < frameLength; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(frameLength));
            x[i] = opening[std::size_t(f) * hop + i] * window;
        }
        fft(x);
        std::vector<double> power(std::size_t(picture.bands), 0.0);
        // Bin 0 is skipped. Each other bin adds its power to the band whose lower edge lies at or
        // below it, bins under 30 Hz come before the first edge and are dropped, and the Nyquist
        // bin, equal to the last edge, is clamped into the top band.
        for (std::size_t bin = 1; bin <= fftSize / 2; ++bin) {
            const double hz = double(bin) * sound.rate / double(fftSize);
            const auto upper = std::upper_bound(edges.begin(), edges.end(), hz);
            if (upper == edges.begin())
                continue;
            const std::size_t band = std::min<std::size_t>(std::size_t(upper - edges.begin()) - 1, power.size() - 1);
            power[band] += std::norm(x[bin]);
        }
        for (double p : power)
            db.push_back(10.0 * std::log10(p + 1e-20));
    }
    // Cells are made relative to the loudest one, lifted by 50 dB and clipped at 0, so each runs
    // from 0 to 50.
    const double loudest = db.empty() ? 0.0 : *std::max_element(db.begin(), db.end());
    for (double& cell : db)
        cell = std::max(0.0, cell - loudest + kFloorDb);
    // frames * bands values, frame after frame, each frame's bands from low to high.
    picture.level = std::move(db);
    return picture;
}

double unlikeness(const OpeningPicture& a, const OpeningPicture& b)
{
    // Sum of absolute cell differences over the sum of the larger of each pair, from 0 to 1:
    // identical pictures give 0, and [10, 0] against [0, 10] gives 20 / 20 = 1. Only the common
    // length is compared, and all-zero pictures give 0.
    double differ = 0, either = 0;
    for (std::size_t i = 0; i < std::min(a.level.size(), b.level.size()); ++i) {
        differ += std::abs(a.level[i] - b.level[i]);
        either += std::max(a.level[i], b.level[i]);
    }
    return either > 0 ? differ / either : 0.0;
}

double loudestMomentaryLoudness(const MonoSound& sound)
{
    std::vector<double> weighted = kWeighted(sound);
    // Windows of 0.4 s moved by 10 ms (17640 and 441 samples at 44100 Hz); a shorter sound is
    // padded with zeros to one window, so its loudness is averaged over 0.4 s.
    const std::size_t window = std::size_t(std::lround(0.4 * sound.rate));
    const std::size_t step = std::size_t(std::lround(0.01 * sound.rate));
    weighted.resize(std::max(weighted.size(), window), 0.0);
    // Running sums of squares, so that each window costs two look-ups.
    std::vector<double> sums(weighted.size() + 1, 0.0);
    for (std::size_t i = 0; i < weighted.size(); ++i)
        sums[i + 1] = sums[i] + weighted[i] * weighted[i];
    double loudest = 0;
    // The highest mean square of any window is turned into loudness once, after the scan.
    for (std::size_t start = 0; start + window <= weighted.size(); start += step)
        loudest = std::max(loudest, (sums[start + window] - sums[start]) / double(window));
    return meanSquareToLufs(loudest);
}

double openingLoudness(const MonoSound& sound, double seconds)
{
    const std::vector<double> weighted = kWeighted(sound);
    // The sum covers at most the sound but is divided by the whole requested length, so a shorter
    // sound reads as if followed by silence; a length of 0 is divided as 1.
    const std::size_t length = std::size_t(std::lround(seconds * sound.rate));
    double sum = 0;
    for (std::size_t i = 0; i < std::min(length, weighted.size()); ++i)
        sum += weighted[i] * weighted[i];
    return meanSquareToLufs(sum / double(std::max<std::size_t>(length, 1)));
}

MonoSound highPassed(const MonoSound& sound, double hz)
{
    // Two second-order sections with the Butterworth qualities of a fourth-order filter.
    MonoSound out = sound;
    // Each section filters the whole output of the one before, starting from zero state, which
    // gives a fourth-order slope below hz.
    for (double q : {0.54119610, 1.30656296}) {
        const double w0 = 2.0 * std::numbers::pi * hz / sound.rate;
        const double alpha = std::sin(w0) / (2.0 * q), c = std::cos(w0), a0 = 1 + alpha;
        Biquad section{(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
        for (double& s : out.samples)
            s = section(s);
    }
    return out;
}

double truePeak(const MonoSound& sound)
{
    // Oversampling by 8: phases 1 to 7 add seven points between each pair of neighbouring samples
    // to the largest absolute sample; the 64 taps reach 31 samples back and 32 forward.
    constexpr int kOver = 8, kReach = 32;
    const std::vector<double>& x = sound.samples;
    double highest = 0;
    for (double s : x)
        highest = std::max(highest, std::abs(s));
    for (int phase = 1; phase < kOver; ++phase) {
        // The interpolator for a point `frac` of a sample past sample n: a sinc under a
        // Blackman window, its taps for samples n - kReach + 1 .. n + kReach.
        const double frac = double(phase) / kOver;
        std::vector<double> taps;
        for (int k = -kReach + 1; k <= kReach; ++k) {
            // frac lies strictly between 0 and 1, so d is never an integer and the sinc never
            // divides by zero.
            const double d = double(k) - frac;
            const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * d / kReach) + 0.08 * std::cos(2.0 * std::numbers::pi * d / kReach);
            taps.push_back(w * std::sin(std::numbers::pi * d) / (std::numbers::pi * d));
        }
        // Up to the second-last sample, as the points lie between n and n + 1; taps whose sample
        // falls outside the sound are left out, as if the sound were zero there.
        for (std::size_t n = 0; n + 1 < x.size(); ++n) {
            double y = 0;
            for (int k = -kReach + 1; k <= kReach; ++k) {
                const std::ptrdiff_t i = std::ptrdiff_t(n) + k;
                if (i >= 0 && i < std::ptrdiff_t(x.size()))
                    y += taps[std::size_t(k + kReach - 1)] * x[std::size_t(i)];
            }
            highest = std::max(highest, std::abs(y));
        }
    }
    return highest;
}

double dcOffset(const MonoSound& sound)
{
    double sum = 0;
    for (double s : sound.samples)
        sum += s;
    // The mean sample value; an empty sound gives 0.
    return sound.samples.empty() ? 0.0 : sum / double(sound.samples.size());
}

double peakFrequency(const MonoSound& sound, double from, double to, double hz, double rangeCents)
{
    const std::vector<double> x = windowedStretch(sound, from, to, hann);
    if (x.size() < 16)
        return 0.0;
    // A grid an eighth of a bin fine (finer where the range is narrower than a few bins) finds
    // the peaks; the strongest inside the range is then narrowed down by golden-section search
    // on the continuous spectrum.
    const double bin = double(sound.rate) / double(x.size());
    // hz 440 with 50 cents gives 427.5 to 452.9 Hz. On 0.2 s at 22050 Hz the bin is 5 Hz, so the
    // step is min(0.625, 25.4 / 32 = 0.79) = 0.625 Hz, about 41 grid points.
    const double low = hz * std::exp2(-rangeCents / 1200.0), high = hz * std::exp2(rangeCents / 1200.0);
    const double step = std::min(bin / 8.0, (high - low) / 32.0);
    std::vector<double> grid;
    for (double f = low; f <= high; f += step)
        grid.push_back(magnitudeAt(x, sound.rate, f));
    std::size_t best = 0;
    // Only interior points at least as high as the left neighbour and higher than the right one
    // count, so best stays 0 when the range holds no local peak, and the function then returns 0.
    for (std::size_t i = 1; i + 1 < grid.size(); ++i)
        if (grid[i] >= grid[i - 1] && grid[i] > grid[i + 1] && (best == 0 || grid[i] > grid[best]))
            best = i;
    // A peak more than 40 dB under the stretch's own level is another tone's sidelobe, not a note.
    double energy = 0, gain = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        energy += x[i] * x[i];
        gain += hann(double(i) / double(x.size() - 1));
    }
    const double rms = std::sqrt(energy / double(x.size()));
    // 2 * magnitude / window sum is the amplitude of a sinusoid at that frequency, and it must
    // reach 1 % of the stretch's rms.
    if (best == 0 || 2.0 * grid[best] / gain < 0.01 * rms)
        return 0.0;
    // The search runs between the grid points either side of the peak, keeps the golden ratio so
    // each round needs one new magnitude, and stops after 40 rounds or once the interval is under
    // 1e-4 Hz.
    double a = low + step * double(best - 1), b = low + step * double(best + 1);
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double mc = magnitudeAt(x, sound.rate, c), md = magnitudeAt(x, sound.rate, d);
    for (int i = 0; i < 40 && b - a > 1e-4; ++i) {
        if (mc > md) {
            b = d;
            d = c;
            md = mc;
            c = b - ratio * (b - a);
            mc = magnitudeAt(x, sound.rate, c);
        } else {
            a = c;
            c = d;
            mc = md;
            d = a + ratio * (b - a);
            md = magnitudeAt(x, sound.rate, d);
        }
    }
    return (a + b) / 2.0;
}

double centreFrequency(const MonoSound& sound, double from, double to, double hz, double halfBandHz)
{
    const std::vector<double> x = windowedStretch(sound, from, to, hann);
    if (x.size() < 16)
        return 0.0;
    // Steps of an eighth of a bin.
    const double step = double(sound.rate) / double(x.size()) / 8.0;
    // Starting from hz, each of eight rounds takes the power-weighted mean frequency within
    // ±halfBandHz of the current centre, so the band follows the energy; a band without power
    // returns 0.
    double centre = hz;
    for (int round = 0; round < 8; ++round) {
        double power = 0, moment = 0;
        for (double f = centre - halfBandHz; f <= centre + halfBandHz; f += step) {
            const double m = magnitudeAt(x, sound.rate, f);
            power += m * m;
            moment += m * m * f;
        }
        if (power <= 0)
            return 0.0;
        centre = moment / power;
    }
    return centre;
}

double levelAt(const MonoSound& sound, double from, double to, double hz)
{
    const std::vector<double> x = windowedStretch(sound, from, to, hann);
    double gain = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        gain += hann(double(i) / double(std::max<std::size_t>(x.size() - 1, 1)));
    // 2 * magnitude / window sum is the amplitude of a sinusoid at hz, given in dB: an amplitude
    // of 0.5 reads about -6 dB. An empty stretch floors the sum at 1e-9 and reads -400 dB.
    return 20.0 * std::log10(2.0 * magnitudeAt(x, sound.rate, hz) / std::max(gain, 1e-9) + 1e-20);
}

double centsBetween(double hz, double reference)
{
    // 880 against 440 gives 1200, one octave; a lower hz gives a negative count.
    return 1200.0 * std::log2(hz / reference);
}

double unharmonicShareDb(const MonoSound& sound, double from, double to, const std::vector<double>& fundamentals,
                         double bandCents)
{
    // The Blackman-Harris window keeps a strong partial's leakage low, so little of a harmonic
    // spills outside its marked bins.
    const std::vector<double> x = windowedStretch(sound, from, to, blackmanHarris);
    std::size_t fftSize = 0;
    const std::vector<double> power = powerSpectrum(x, fftSize);
    const double binHz = double(sound.rate) / double(fftSize);
    // The main lobe of the window reaches four of the stretch's own bins either side.
    const double lobeHz = 4.5 * double(sound.rate) / double(std::max<std::size_t>(x.size(), 1));
    std::vector<bool> harmonic(power.size(), false);
    for (double f : fundamentals)
        for (double h = f; h < sound.rate / 2.0; h += f) {
            // Each harmonic of each fundamental marks the bins within the wider of the main lobe
            // and ±bandCents. For example, at 1000 Hz with 50 cents that is 29.3 Hz, against a
            // lobe of 22.5 Hz for 4410 samples at 22050 Hz.
            const double halfWidth = std::max(lobeHz, h * (std::exp2(bandCents / 1200.0) - 1.0));
            const std::size_t lowBin = std::size_t(std::max(0.0, std::floor((h - halfWidth) / binHz)));
            const std::size_t highBin = std::min(power.size() - 1, std::size_t(std::ceil((h + halfWidth) / binHz)));
            for (std::size_t i = lowBin; i <= highBin; ++i)
                harmonic[i] = true;
        }
    double total = 0, outside = 0;
    // Below 20 Hz lies no harmonic and nothing that folds back, only what a window makes of an offset.
    for (std::size_t i = std::size_t(std::ceil(20.0 / binHz)); i < power.size(); ++i) {
        total += power[i];
        if (!harmonic[i])
            outside += power[i];
    }
    // Power outside the marked bins over all power from 20 Hz up, in dB: 1 % outside reads -20 dB,
    // all outside 0 dB; the 1e-30 terms keep silence finite.
    return 10.0 * std::log10((outside + 1e-30) / (total + 1e-30));
}

double shareAbove(const MonoSound& sound, double hz)
{
    std::size_t fftSize = 0;
    const std::vector<double> power = powerSpectrum(sound.samples, fftSize);
    double total = 0, above = 0;
    // Unwindowed spectrum of the whole sound; bin 0 is left out of both sums so an offset does not
    // count. The share strictly above hz runs from 0 to 1, and silence gives 0.
    for (std::size_t i = 1; i < power.size(); ++i) {
        total += power[i];
        if (double(i) * sound.rate / double(fftSize) > hz)
            above += power[i];
    }
    return total > 0 ? above / total : 0.0;
}

double spectralCentroid(const MonoSound& sound, double from, double to)
{
    const std::vector<double> x = windowedStretch(sound, from, to, hann);
    std::size_t fftSize = 0;
    const std::vector<double> power = powerSpectrum(x, fftSize);
    double total = 0, moment = 0;
    for (std::size_t i = 1; i < power.size(); ++i) {
        total += power[i];
        // Power-weighted mean frequency in Hz with DC left out; 0 when the stretch is silent or
        // empty.
        moment += power[i] * double(i) * sound.rate / double(fftSize);
    }
    return total > 0 ? moment / total : 0.0;
}

std::vector<double> cutsWhileRinging(const MonoSound& sound)
{
    const std::vector<double>& x = sound.samples;
    const std::size_t n = x.size();
    std::vector<double> cuts;
    if (n < 3)
        return cuts;
    // The fourth difference: what the samples before did not foretell. A tone, however high
    // its partials, leaves little of itself in it; a jump of the waveform leaves three times
    // its size.
    std::vector<double> surprise(n, 0.0);
    // A constant, ramp or cubic leaves zero here; the first four entries stay 0 for want of
    // history.
    for (std::size_t i = 4; i < n; ++i)
        surprise[i] = x[i] - 4.0 * x[i - 1] + 6.0 * x[i - 2] - 4.0 * x[i - 3] + x[i - 4];
    std::vector<double> surpriseSums(n + 1, 0.0), levelSums(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        surpriseSums[i + 1] = surpriseSums[i] + surprise[i] * surprise[i];
        levelSums[i + 1] = levelSums[i] + x[i] * x[i];
    }
    // 10 ms either side, 221 samples at 22050 Hz: a lone spike of size S over those 442 samples
    // gives an rms near S / 21, so it can pass the tenfold test below.
    const std::size_t reach = std::size_t(std::lround(0.01 * sound.rate));
    auto rms = [](const std::vector<double>& sums, std::size_t from, std::size_t to) {
        return to > from ? std::sqrt((sums[to] - sums[from]) / double(to - from)) : 0.0;
    };
    // A jump of less than about 1 % of full scale is below what anyone hears as a click.
    constexpr double kLeastJump = 0.03;
    // A sample is a cut only when its surprise is at least 0.03 and at least ten times the
    // surprise rms within 10 ms of it. The level after it must also be lower than the level
    // before, measured up to i - 4 so the jump's own samples are left out: the sound was stopped
    // while still ringing.
    for (std::size_t i = 4; i < n; ++i) {
        if (std::abs(surprise[i]) < kLeastJump)
            continue;
        const std::size_t from = i > reach ? i - reach : 0, to = std::min(n, i + reach);
        if (std::abs(surprise[i]) < 10.0 * rms(surpriseSums, from, to))
            continue;
        if (rms(levelSums, i, to) >= rms(levelSums, from, i - 4))
            continue;
        const double at = double(i) / sound.rate;
        // Times are in seconds, and a cut within 5 ms of the last one kept counts as the same cut.
        if (cuts.empty() || at - cuts.back() > 0.005)
            cuts.push_back(at);
    }
    return cuts;
}

} // namespace gamefolder
