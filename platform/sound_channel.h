#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "platform/sound.h"

namespace platform {

class Clock;

// The length of `frames` frames in milliseconds, rounded up; at most the longest time the
// wrapping tick count measures.
constexpr std::uint32_t soundLengthMs(std::int64_t frames, int sampleRate)
{
    constexpr std::int64_t kLongestMs = std::numeric_limits<std::int32_t>::max();
    if (sampleRate <= 0 || frames <= 0)
        return 0;
    if (frames / sampleRate >= kLongestMs / 1000)
        return std::uint32_t(kLongestMs);
    return static_cast<std::uint32_t>((frames * 1000 + sampleRate - 1) / sampleRate);
}

// A sound opened for playing: its format and its length come from the file's header, and
// its samples are decoded piece by piece as they are read. Opening a file of any size or
// encoding takes no longer than reading its header, and playing it takes no more memory
// than the piece being decoded. Read by one thread at a time.
class SoundStream {
public:
    virtual ~SoundStream() = default;

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    std::int64_t frames() const { return m_frames; }
    // The length in milliseconds, rounded up.
    std::uint32_t durationMs() const { return soundLengthMs(m_frames, m_sampleRate); }

    // Decodes up to `frames` frames as interleaved 16-bit samples; the number of frames
    // decoded, 0 at the end (also at a file that breaks off before its header's length).
    virtual std::int64_t read(std::int16_t* samples, std::int64_t frames) = 0;
    // Back to the first frame (a looping sound); false when that fails.
    virtual bool rewind() = 0;

protected:
    SoundStream(int sampleRate, int channels, std::int64_t frames)
        : m_sampleRate(sampleRate), m_channels(channels), m_frames(frames)
    {
    }

private:
    int m_sampleRate;
    int m_channels;
    std::int64_t m_frames;
};

// Opens any WAV encoding that libsndfile reads; nothing for a missing, unreadable or
// non-WAV file (or a folder), and nothing when the sound module cannot be loaded.
std::unique_ptr<SoundStream> openWav(const QString& path);

// A WAV file decoded whole to interleaved 16-bit samples (for checking sound files; the
// channel never decodes a whole file).
struct DecodedSound {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples; // interleaved
    std::int64_t frames() const { return channels > 0 ? std::int64_t(samples.size()) / channels : 0; }
    // The decoded length in milliseconds, rounded up.
    std::uint32_t durationMs() const { return soundLengthMs(frames(), sampleRate); }
};

std::optional<DecodedSound> decodeWav(const QString& path);

// Where sound goes. The channel asks it whether the sound is still audible.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts playing the stream, which the output reads from now on (on a thread of its
    // own); false when no device could take it (the channel then plays silently on the
    // clock).
    virtual bool play(std::shared_ptr<SoundStream> sound, bool loop) = 0;
    virtual void stop() = 0;
    // True while the device still has sound of the last play() to give out.
    virtual bool isActive() const = 0;
};

// The rules of the one sound channel (see SoundService). A sound that reached an output
// plays until the output has given it all out; without an output it plays until the clock
// has passed its length, so timing is the same with or without sound hardware.
class SoundChannel : public SoundService {
public:
    using Opener = std::function<std::unique_ptr<SoundStream>(const QString& path)>;

    // Waits while a synchronous sound plays (the thread is blocked; no event is handled).
    using Waiter = std::function<void(std::uint32_t milliseconds)>;

    SoundChannel(Clock& clock, Opener opener, AudioOutput* output);
    SoundChannel(Clock& clock, Opener opener, AudioOutput* output, Waiter waiter);

    int sndPlaySoundA(const QString& fileName, unsigned flags) override;
    bool isPlaying() const override;

    // The file that plays now, empty when none.
    QString playing() const;

private:
    void stopPlaying();

    Clock& m_clock;
    Opener m_open;
    AudioOutput* m_output;
    Waiter m_wait;
    QString m_file;
    bool m_onOutput = false;
    bool m_loop = false;
    std::uint32_t m_started = 0;
    std::uint32_t m_length = 0;
};

} // namespace platform
