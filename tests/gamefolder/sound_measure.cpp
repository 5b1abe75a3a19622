#include "sound_measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace gamefolder {

namespace {

constexpr double kFloorDb = 50.0;

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& x)
{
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
    std::vector<double> edges = {30.0};
    for (double edge = 100.0; edge < rate / 2.0; edge *= std::exp2(1.0 / 6.0))
        edges.push_back(edge);
    edges.push_back(rate / 2.0);
    return edges;
}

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
    std::vector<double> out(sound.samples.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = highPass(shelf(sound.samples[i]));
    return out;
}

} // namespace

OpeningPicture openingPicture(const MonoSound& sound, double seconds)
{
    const std::size_t length = std::size_t(std::lround(seconds * sound.rate));
    std::vector<double> opening(sound.samples.begin(),
                                sound.samples.begin() + std::ptrdiff_t(std::min(length, sound.samples.size())));
    opening.resize(length, 0.0);

    const std::size_t frameLength = std::size_t(std::lround(512.0 * sound.rate / 22050.0));
    const std::size_t hop = frameLength / 2;
    std::size_t fftSize = 1;
    while (fftSize < 4 * frameLength) // zero-padded, so that the narrow low bands catch a bin
        fftSize <<= 1;
    const std::vector<double> edges = bandEdges(sound.rate);

    OpeningPicture picture;
    picture.bands = int(edges.size()) - 1;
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
    const double loudest = db.empty() ? 0.0 : *std::max_element(db.begin(), db.end());
    for (double& cell : db)
        cell = std::max(0.0, cell - loudest + kFloorDb);
    picture.level = std::move(db);
    return picture;
}

double unlikeness(const OpeningPicture& a, const OpeningPicture& b)
{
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
    const std::size_t window = std::size_t(std::lround(0.4 * sound.rate));
    const std::size_t step = std::size_t(std::lround(0.01 * sound.rate));
    weighted.resize(std::max(weighted.size(), window), 0.0);
    // Running sums of squares, so that each window costs two look-ups.
    std::vector<double> sums(weighted.size() + 1, 0.0);
    for (std::size_t i = 0; i < weighted.size(); ++i)
        sums[i + 1] = sums[i] + weighted[i] * weighted[i];
    double loudest = 0;
    for (std::size_t start = 0; start + window <= weighted.size(); start += step)
        loudest = std::max(loudest, (sums[start + window] - sums[start]) / double(window));
    return -0.691 + 10.0 * std::log10(loudest + 1e-20);
}

} // namespace gamefolder
