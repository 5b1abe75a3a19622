/*
 * Decodes WAV files whole for checking, and keeps the rules of the one sound channel. Each request
 * to sndPlaySoundA stops the sound that plays, opens the new file through the opener, and hands it
 * to the output. When no output takes it, the sound is timed on the clock from its start and
 * length. isPlaying reads the same fields that sndPlaySoundA sets and stopPlaying clears, and a
 * synchronous request polls it until the sound ends.
 */
#include "platform/sound_channel.h"

#include "platform/clock.h"

#include <algorithm>

namespace platform {

std::optional<DecodedSound> decodeWav(const QString& path)
{
    const std::unique_ptr<SoundStream> stream = openWav(path);
    if (!stream)
        return std::nullopt;
    DecodedSound sound;
    sound.sampleRate = stream->sampleRate();
    sound.channels = stream->channels();
    constexpr std::int64_t kPiece = 4096;
    // Holds kPiece frames interleaved; read gives frames, so got frames copy got * channels
    // samples (4096 stereo frames are 8192 samples).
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
    // Without an output: started at tick 1000 with length 500, it plays until tick 1500.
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
    SoundToPlay sound = m_open(fileName);
    // A pending sound has no stream yet and goes on; an opened one with no frames is silence.
    if (sound.isNothing() || (sound.stream() && sound.stream()->frames() == 0))
        return 0;
    const bool async = flags & SND_ASYNC;
    m_file = fileName;
    // A loop is kept only for asynchronous requests, since a synchronous loop would never return.
    m_loop = async && (flags & SND_LOOP);
    m_started = m_clock.tickCount();
    m_length = sound.stream() ? sound.stream()->durationMs() : 0;
    m_onOutput = m_output && m_output->play(std::move(sound), m_loop);
    if (!async) {
        while (isPlaying()) {
            const std::uint32_t left = m_length - std::min(m_length, ticksBetween(m_started, m_clock.tickCount()));
            // On an output it polls every 2 ms; on the clock it waits what is left, at least 1 ms
            // (length 500, 120 passed: 380).
            m_wait(m_onOutput ? 2 : std::max<std::uint32_t>(1, left));
        }
        stopPlaying();
    }
    return 1;
}

} // namespace platform
