/*
 * Checks decodeWav and openWav against WAV files that libsndfile writes. A parameterized suite
 * writes the same 250 ms tone in each encoding, decodes it, and compares rate, channels, length,
 * correlation and loudness with the tone. Other tests give files that decodeWav must refuse. A
 * sparse 3 GB GSM file has to open from its header alone and decode the same samples again after a
 * rewind.
 */
#include "platform/sound_channel.h"
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using platform::decodeWav;
using platform::openWav;

constexpr double kPi = 3.14159265358979323846;

// One row of the parameterized suite: how the tone is written and how closely its decoding must
// follow it.
struct Encoding {
    std::string name;
    int format; // libsndfile major | subtype
    int channels;
    // Lower bound on the normalized correlation computed below, where 1 means the same shape.
    double minimumCorrelation; // lossy encodings are allowed to be rougher
    // How many milliseconds the decoded length may exceed 250; the ADPCM rows raise it to 100.
    double lengthSlackMs = 5;  // ADPCM fills its last block up with silence
};

// Writes 250 ms of a 440 Hz tone at half scale (the right channel inverted) with libsndfile.
bool writeTone(const QString& path, int format, int channels, int rate = 22050)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // A quarter second by integer division: 22050 / 4 gives 5512 frames.
    const int frames = rate / 4;
    // Interleaved, left then right, as sf_writef_double expects for stereo.
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * kPi * 440.0 * i / rate);
        samples.push_back(v);
        if (channels == 2)
            samples.push_back(-v);
    }
    // sf_writef_double counts frames, not samples, so stereo files compare against frames too.
    const sf_count_t written = sf_writef_double(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

class WavEncodings : public ::testing::TestWithParam<Encoding> {};

TEST_P(WavEncodings, DecodeToTheToneThatWasWritten)
{
    const Encoding& e = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeTone(path, e.format, e.channels));

    const auto sound = decodeWav(path);
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->sampleRate, 22050);
    EXPECT_EQ(sound->channels, e.channels);
    EXPECT_GE(sound->durationMs(), 250u);
    EXPECT_LE(double(sound->durationMs()), 250.0 + e.lengthSlackMs);

    // Correlate with the tone written, left channel (and right, inverted).
    double dot = 0, energyDecoded = 0, energyTone = 0;
    // The reference is rebuilt at 16-bit scale (peak 0.5 × 32767) to match the decoded samples it
    // is compared with.
    for (std::int64_t i = 0; i < sound->frames(); ++i) {
        const double tone = 0.5 * 32767.0 * std::sin(2 * kPi * 440.0 * double(i) / 22050.0);
        for (int c = 0; c < e.channels; ++c) {
            const double expected = c == 0 ? tone : -tone;
            const double got = sound->samples[size_t(i * e.channels + c)];
            dot += got * expected;
            energyDecoded += got * got;
            energyTone += expected * expected;
        }
    }
    ASSERT_GT(energyDecoded, 0.0) << "decoded to silence";
    // Dot product over the product of the norms, so scale drops out; a shifted, inverted or
    // distorted decoding lowers it.
    EXPECT_GT(dot / std::sqrt(energyDecoded * energyTone), e.minimumCorrelation);
    // Same loudness: half scale stays half scale.
    EXPECT_NEAR(std::sqrt(energyDecoded / energyTone), 1.0, 0.1);
}

// Each test is named after its Encoding's name field.
INSTANTIATE_TEST_SUITE_P(
    Decoding, WavEncodings,
    ::testing::Values(Encoding{"Pcm8Bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 0.99},
                      Encoding{"Pcm16Bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.999},
                      Encoding{"Pcm16BitStereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0.999},
                      Encoding{"Pcm24Bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 0.999},
                      Encoding{"Pcm32Bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 0.999},
                      Encoding{"Float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 0.999},
                      Encoding{"FloatStereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0.999},
                      Encoding{"Double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 0.999},
                      Encoding{"ImaAdpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 0.95, 100},
                      Encoding{"MsAdpcm", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 0.95, 100},
                      Encoding{"MuLaw", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 0.99},
                      Encoding{"ALaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 0.99},
                      Encoding{"WaveExtensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 0.999}),
    [](const ::testing::TestParamInfo<Encoding>& info) { return info.param.name; });

TEST(Decoding, GivesNothingForWhatIsNoWavFile)
{
    QTemporaryDir dir;
    const QString aiff = dir.filePath(QStringLiteral("tone.wav"));
    // AIFF data under a .wav name: the content, not the extension, must decide.
    ASSERT_TRUE(writeTone(aiff, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1)); // readable, not WAV
    const QString text = dir.filePath(QStringLiteral("text.wav"));
    testsupport::writeText(text, QStringLiteral("RIFF....WAVEfmt but nothing real"));
    const QString truncated = dir.filePath(QStringLiteral("cut.wav"));
    {
        testsupport::writeWav(truncated, 200);
        QFile file(truncated);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Cut to 20 bytes, so the file ends inside the header.
        file.resize(20); // the header breaks off
    }
    const QString folder = dir.filePath(QStringLiteral("folder.wav"));
    // A folder named like a WAV file; none.wav below is never created.
    QDir(dir.path()).mkdir(QStringLiteral("folder.wav"));

    for (const QString& path : {aiff, text, truncated, folder, dir.filePath(QStringLiteral("none.wav"))})
        EXPECT_FALSE(decodeWav(path).has_value()) << path.toStdString();
}

// Opening reads the header only: a 3 GB GSM 6.10 file (sparse) opens at once with the
// length its header gives, and its sound is decoded piece by piece from its beginning.
TEST(Decoding, HugeFileOpensAtOnceWithTheLengthOfItsHeader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.wav"));
    // 3 << 30 is 3,221,225,472 bytes.
    constexpr std::int64_t kBytes = 3ll << 30;
    ASSERT_TRUE(testsupport::writeHugeGsmWav(path, kBytes));
    QElapsedTimer opening;
    opening.start();
    const auto stream = openWav(path);
    ASSERT_NE(stream, nullptr);
    EXPECT_LT(opening.elapsed(), 100);
    // 3,221,225,472 / 65 truncates to 49,557,314 blocks, and × 320 gives 15,858,340,480 frames.
    const std::int64_t frames = kBytes / 65 * 320; // 320 samples in every 65 bytes
    EXPECT_EQ(stream->frames(), frames);
    EXPECT_EQ(stream->sampleRate(), 8000);
    // Adding 7999 rounds up to whole milliseconds: here exactly 1,982,292,560 ms.
    EXPECT_EQ(stream->durationMs(), std::uint32_t((frames * 1000 + 7999) / 8000)); // 18.6 days

    std::vector<std::int16_t> piece(4000);
    // 4000 samples is half a second at 8000 Hz.
    ASSERT_EQ(stream->read(piece.data(), 4000), 4000);
    int peak = 0;
    for (std::int16_t sample : piece)
        peak = std::max(peak, std::abs(int(sample)));
    EXPECT_GT(peak, 4000); // the tone at its beginning
    // Rewinding must give back exactly the first samples read.
    ASSERT_TRUE(stream->rewind());
    std::vector<std::int16_t> again(4000);
    ASSERT_EQ(stream->read(again.data(), 4000), 4000);
    EXPECT_EQ(again, piece);
}

} // namespace
