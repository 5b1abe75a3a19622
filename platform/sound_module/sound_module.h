#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>

#include <QByteArray>

// The sound module: reading WAV files (libsndfile and its codecs) and the sound output
// (libpulse, the sound server's client). Together they are a good part of the libraries a
// program would load before its first window, and that window needs none of them; so they
// are a library of their own, loaded beside the window (see platform/sound_loader.h), and
// the program calls them through the classes below only: virtual functions, nothing the
// program's own linking must find. This header is all the module and its callers share.

namespace platform {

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

// The sound server's side of the channel. Every call returns at once, whatever the server
// does (stalled, gone, not yet started): the window thread makes them.
class DeviceOutput {
public:
    // How long past its own length a sound may take before it counts as ended all the
    // same: a stalled server never holds the board up longer.
    static constexpr std::chrono::milliseconds kStallLimit{3000};

    virtual ~DeviceOutput() = default;

    // Connects to the sound server in the background. A sound played before connects first.
    virtual void prepare() = 0;
    // Starts playing the stream, which the output reads from now on (on a thread of its
    // own). It counts as asked for at `requested`: it ends at the latest its length plus
    // the stall limit after that moment, and played silently (no server) its length after
    // it, as it would have had the output been ready then. False when the output cannot
    // take it at all (the channel then times it on its clock).
    virtual bool playRequested(std::shared_ptr<SoundStream> sound, bool loop,
                               std::chrono::steady_clock::time_point requested) = 0;
    bool play(std::shared_ptr<SoundStream> sound, bool loop)
    {
        return playRequested(std::move(sound), loop, std::chrono::steady_clock::now());
    }
    // Cuts the sound that plays: what the server still holds of it is dropped.
    virtual void stop() = 0;
    // True while the sound of the last play() is still to be heard.
    virtual bool isActive() const = 0;
    // False while the last attempt to reach the sound server has failed.
    virtual bool deviceUsable() const = 0;
};

class SoundModule {
public:
    // Opens a WAV file by its name as the file system spells it: its header read, its
    // samples decoded as they are read. Nothing for a missing, unreadable or non-WAV file,
    // for anything that is not a regular file, or for a format the output cannot play.
    virtual std::unique_ptr<SoundStream> openWav(const QByteArray& nativePath) = 0;
    virtual std::unique_ptr<DeviceOutput> makeOutput() = 0;

protected:
    ~SoundModule() = default;
};

// The module's file, beside the programs, and the one function it gives by name.
inline constexpr char kSoundModuleFile[] = "libbelltrove_sound.so";
inline constexpr char kSoundModuleEntry[] = "belltrove_sound_module";
using SoundModuleEntry = SoundModule* (*)();

} // namespace platform
