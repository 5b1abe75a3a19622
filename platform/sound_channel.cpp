#include "platform/sound_channel.h"

#include "platform/clock.h"
#include "platform/files.h"


#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// The longest length the channel counts with: the wrapping tick count measures no more.
constexpr std::int64_t kLongestMs = std::numeric_limits<std::int32_t>::max();

std::uint32_t lengthMs(std::int64_t frames, int sampleRate)
{
    if (sampleRate <= 0 || frames <= 0)
        return 0;
    if (frames / sampleRate >= kLongestMs / 1000)
        return std::uint32_t(kLongestMs);
    return static_cast<std::uint32_t>((frames * 1000 + sampleRate - 1) / sampleRate);
}

// The one place where a sound file is opened by its name.
SNDFILE* openSoundFile(const QString& path, SF_INFO* info)
{
    if (!isFile(path))
        return nullptr;
    return sf_open(nativePath(path).constData(), SFM_READ, info);
}

class SndfileStream : public SoundStream {
public:
    SndfileStream(SNDFILE* file, const SF_INFO& info, const QString& path)
        : SoundStream(info.samplerate, info.channels, info.frames), m_file(file), m_path(path)
    {
        const int subtype = info.format & SF_FORMAT_SUBMASK;
        // sf_readf_short gives near silence for float files unless libsndfile first scans
        // the whole file for its peak: read floats and scale them here instead.
        m_float = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    }
    ~SndfileStream() override { sf_close(m_file); }

    std::int64_t read(std::int16_t* samples, std::int64_t frames) override
    {
        if (!m_float)
            return std::max<sf_count_t>(sf_readf_short(m_file, samples, frames), 0);
        const int n = channels();
        m_buffer.resize(size_t(frames * n));
        const sf_count_t got = sf_readf_float(m_file, m_buffer.data(), frames);
        for (sf_count_t i = 0; i < got * n; ++i) {
            const float v = std::clamp(m_buffer[size_t(i)], -1.0f, 1.0f);
            samples[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
        }
        return std::max<sf_count_t>(got, 0);
    }

    bool rewind() override
    {
        if (sf_seek(m_file, 0, SEEK_SET) == 0)
            return true;
        // Some encodings cannot seek (GSM 6.10): open the file again.
        SF_INFO info{};
        SNDFILE* again = openSoundFile(m_path, &info);
        if (!again)
            return false;
        if (info.channels != channels() || info.samplerate != sampleRate()) {
            sf_close(again);
            return false;
        }
        sf_close(m_file);
        m_file = again;
        return true;
    }

private:
    SNDFILE* m_file;
    QString m_path;
    bool m_float = false;
    std::vector<float> m_buffer;
};

} // namespace

std::uint32_t SoundStream::durationMs() const
{
    return lengthMs(m_frames, m_sampleRate);
}

std::uint32_t DecodedSound::durationMs() const
{
    return lengthMs(frames(), sampleRate);
}

std::unique_ptr<SoundStream> openWav(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = openSoundFile(path, &info);
    if (!file)
        return nullptr;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || info.channels <= 0 ||
        info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        return nullptr;
    }
    return std::make_unique<SndfileStream>(file, info, path);
}

std::optional<DecodedSound> decodeWav(const QString& path)
{
    const std::unique_ptr<SoundStream> stream = openWav(path);
    if (!stream)
        return std::nullopt;
    DecodedSound sound;
    sound.sampleRate = stream->sampleRate();
    sound.channels = stream->channels();
    constexpr std::int64_t kPiece = 4096;
    std::vector<std::int16_t> piece(size_t(kPiece * sound.channels));
    std::int64_t got;
    while ((got = stream->read(piece.data(), kPiece)) > 0)
        sound.samples.insert(sound.samples.end(), piece.begin(), piece.begin() + got * sound.channels);
    return sound;
}

SoundChannel::SoundChannel(Clock& clock, Opener opener, AudioOutput* output)
    : SoundChannel(clock, std::move(opener), output, {})
{
}

SoundChannel::SoundChannel(Clock& clock, Opener opener, AudioOutput* output, Waiter waiter)
    : m_clock(clock), m_open(std::move(opener)), m_output(output), m_wait(std::move(waiter))
{
    if (!m_wait)
        m_wait = [this](std::uint32_t ms) { m_clock.pause(ms); };
}

bool SoundChannel::isPlaying() const
{
    if (m_file.isEmpty())
        return false;
    if (m_loop)
        return true;
    if (m_onOutput)
        return m_output->isActive();
    return ticksBetween(m_started, m_clock.tickCount()) < m_length;
}

QString SoundChannel::playing() const
{
    return isPlaying() ? m_file : QString();
}

void SoundChannel::stopPlaying()
{
    if (m_onOutput)
        m_output->stop();
    m_file.clear();
    m_onOutput = false;
    m_loop = false;
}

int SoundChannel::sndPlaySoundA(const QString& fileName, unsigned flags)
{
    if ((flags & SND_NOSTOP) && isPlaying())
        return 0;
    stopPlaying();
    if (fileName.isEmpty())
        return 0;
    // There is no default system sound to fall back on: a file that cannot be played is
    // silence, with or without SND_NODEFAULT. Only the header is read here; the output
    // decodes the samples on its own thread as the device takes them.
    std::unique_ptr<SoundStream> sound = m_open(fileName);
    if (!sound || sound->frames() == 0)
        return 0;
    const bool async = flags & SND_ASYNC;
    m_file = fileName;
    m_loop = async && (flags & SND_LOOP);
    m_started = m_clock.tickCount();
    m_length = sound->durationMs();
    m_onOutput = m_output && m_output->play(std::move(sound), m_loop);
    if (!async) {
        while (isPlaying()) {
            const std::uint32_t left = m_length - std::min(m_length, ticksBetween(m_started, m_clock.tickCount()));
            m_wait(m_onOutput ? 2 : std::max<std::uint32_t>(1, left));
        }
        stopPlaying();
    }
    return 1;
}

} // namespace platform
