#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "platform/sound.h"

namespace platform {

class Clock;

// A WAV file decoded to interleaved 16-bit samples.
struct DecodedSound {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples; // interleaved
    std::int64_t frames() const { return channels > 0 ? std::int64_t(samples.size()) / channels : 0; }
    // The decoded length in milliseconds, rounded up.
    std::uint32_t durationMs() const;
};

// Decodes any WAV encoding that libsndfile reads; nothing for a missing, unreadable or
// non-WAV file (or a folder).
std::optional<DecodedSound> decodeWav(const QString& path);

// Where decoded sound goes. The channel asks it whether the sound is still audible.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts playing; false when no device could take it (the channel then plays silently
    // on the clock).
    virtual bool play(const DecodedSound& sound, bool loop) = 0;
    virtual void stop() = 0;
    // True while the device still has sound of the last play() to give out.
    virtual bool isActive() const = 0;
};

// The rules of the one sound channel (see SoundService). A sound that reached an output
// plays until the output has given it all out; without an output it plays until the clock
// has passed its decoded length, so timing is the same with or without sound hardware.
class SoundChannel : public SoundService {
public:
    using Decoder = std::function<std::optional<DecodedSound>(const QString& path)>;

    // Waits while a synchronous sound plays (the thread is blocked; no event is handled).
    using Waiter = std::function<void(std::uint32_t milliseconds)>;

    SoundChannel(Clock& clock, Decoder decoder, AudioOutput* output);
    SoundChannel(Clock& clock, Decoder decoder, AudioOutput* output, Waiter waiter);

    int sndPlaySoundA(const QString& fileName, unsigned flags) override;
    bool isPlaying() const override;

    // The file that plays now, empty when none.
    QString playing() const;

private:
    void stopPlaying();

    Clock& m_clock;
    Decoder m_decoder;
    AudioOutput* m_output;
    Waiter m_wait;
    QString m_file;
    bool m_onOutput = false;
    bool m_loop = false;
    std::uint32_t m_started = 0;
    std::uint32_t m_length = 0;
};

} // namespace platform
