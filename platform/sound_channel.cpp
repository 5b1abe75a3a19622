#include "platform/sound_channel.h"

#include "platform/clock.h"
#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace platform {

std::uint32_t DecodedSound::durationMs() const
{
    if (sampleRate <= 0)
        return 0;
    return static_cast<std::uint32_t>((frames() * 1000 + sampleRate - 1) / sampleRate);
}

std::optional<DecodedSound> decodeWav(const QString& path)
{
    if (!platform::isFile(path))
        return std::nullopt;
    const QByteArray native = platform::nativePath(path);
    SF_INFO sfInfo{};
    SNDFILE* file = sf_open(native.constData(), SFM_READ, &sfInfo);
    if (!file)
        return std::nullopt;
    const int major = sfInfo.format & SF_FORMAT_TYPEMASK;
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || sfInfo.channels <= 0 ||
        sfInfo.samplerate <= 0) {
        sf_close(file);
        return std::nullopt;
    }
    DecodedSound sound;
    sound.sampleRate = sfInfo.samplerate;
    sound.channels = sfInfo.channels;
    const int subtype = sfInfo.format & SF_FORMAT_SUBMASK;
    const sf_count_t total = sfInfo.frames * sfInfo.channels;
    sound.samples.reserve(static_cast<size_t>(std::max<sf_count_t>(total, 0)));
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        // sf_readf_short gives silence for float files: read floats and scale them here.
        std::vector<float> buffer(4096 * static_cast<size_t>(sfInfo.channels));
        sf_count_t got;
        while ((got = sf_readf_float(file, buffer.data(), 4096)) > 0) {
            for (sf_count_t i = 0; i < got * sfInfo.channels; ++i) {
                const float v = std::clamp(buffer[static_cast<size_t>(i)], -1.0f, 1.0f);
                sound.samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0f)));
            }
        }
    } else {
        std::vector<short> buffer(4096 * static_cast<size_t>(sfInfo.channels));
        sf_count_t got;
        while ((got = sf_readf_short(file, buffer.data(), 4096)) > 0)
            sound.samples.insert(sound.samples.end(), buffer.begin(),
                                 buffer.begin() + got * sfInfo.channels);
    }
    sf_close(file);
    return sound;
}

SoundChannel::SoundChannel(Clock& clock, Decoder decoder, AudioOutput* output)
    : SoundChannel(clock, std::move(decoder), output, {})
{
}

SoundChannel::SoundChannel(Clock& clock, Decoder decoder, AudioOutput* output, Waiter waiter)
    : m_clock(clock), m_decoder(std::move(decoder)), m_output(output), m_wait(std::move(waiter))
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
    // silence, with or without SND_NODEFAULT.
    const std::optional<DecodedSound> sound = m_decoder(fileName);
    if (!sound || sound->frames() == 0)
        return 0;
    const bool async = flags & SND_ASYNC;
    m_file = fileName;
    m_loop = async && (flags & SND_LOOP);
    m_started = m_clock.tickCount();
    m_length = sound->durationMs();
    m_onOutput = m_output && m_output->play(*sound, m_loop);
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
