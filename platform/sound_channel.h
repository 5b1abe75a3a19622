#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "platform/sound.h"
#include "platform/sound_module/sound_module.h"

namespace platform {

class Clock;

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

// A sound the channel is asked to play, as its opener gives it: a file opened with its
// header read, or, asked for before the sound module is loaded, a pending request for a
// file still to be opened, whose length is not known yet (the output it goes to times it).
class SoundToPlay {
public:
    SoundToPlay() = default;
    SoundToPlay(std::unique_ptr<SoundStream> opened) : m_stream(std::move(opened)) {}
    static SoundToPlay pending(const QString& file)
    {
        SoundToPlay sound;
        sound.m_pendingFile = file;
        return sound;
    }

    bool isPending() const { return !m_stream && !m_pendingFile.isEmpty(); }
    // Neither opened nor pending: a file that cannot be played.
    bool isNothing() const { return !m_stream && m_pendingFile.isEmpty(); }
    const std::shared_ptr<SoundStream>& stream() const { return m_stream; }
    const QString& pendingFile() const { return m_pendingFile; }

private:
    std::shared_ptr<SoundStream> m_stream;
    QString m_pendingFile;
};

// Where sound goes. The channel asks it whether the sound is still audible.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Starts playing the sound; false when no device could take it (the channel then plays
    // it silently on the clock).
    virtual bool play(SoundToPlay sound, bool loop) = 0;
    virtual void stop() = 0;
    // True while the device still has sound of the last play() to give out.
    virtual bool isActive() const = 0;
};

// The rules of the one sound channel (see SoundService). A sound that reached an output
// plays until the output has given it all out; without an output it plays until the clock
// has passed its length, so timing is the same with or without sound hardware.
class SoundChannel : public SoundService {
public:
    using Opener = std::function<SoundToPlay(const QString& path)>;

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
