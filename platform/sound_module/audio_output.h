#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/sound_module/sound_module.h"

namespace platform {

// What the output shares with its two threads. Each thread holds a share, so a thread left
// behind by the destructor keeps what it uses.
struct PulseShared {
    // A sound to play, as the window side hands it over.
    struct Job {
        int generation = 0;
        std::shared_ptr<SoundStream> sound;
        bool loop = false;
        std::chrono::steady_clock::time_point latestEnd; // max for a loop
    };

    ~PulseShared()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // Wakes the feeding thread; never blocks (a non-blocking counter).
    void wakeFeeder() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    }

    // Set before the threads start, then only read.
    int wakeFd = -1;

    // Guarded by mailMutex: the mailbox from the window side to the feeding thread, the
    // newest request only (a sound asked for and replaced before the feeding thread looked
    // is never played). Held only to copy these fields, never while calling out.
    std::mutex mailMutex;
    bool mailChanged = false;
    std::optional<Job> mailWanted; // what should play now; nothing: stop
    bool mailPrepare = false;
    bool mailQuit = false;
    std::function<void()> onFirstSamples;

    // Written by the feeding thread, read by the window side: lock-free.
    std::atomic<int> endedGeneration{0};  // played out, or given up on
    std::atomic<int> silentGeneration{0}; // no server: goes on silently to its length
    std::atomic<bool> failed{false};      // the last attempt to reach the server failed

    // Guarded by decodeMutex: the decoded samples, between the decoding thread (which
    // appends) and the feeding thread (which takes, and sets a new sound). The file is
    // read with the lock released, so the feeding never waits on it.
    std::mutex decodeMutex;
    std::condition_variable decodeWake;
    int decodeGeneration = 0;
    std::shared_ptr<SoundStream> decodeSound; // its samples read by the decoding thread only
    bool decodeLoop = false;
    bool decodeEnded = false; // every sample of the sound is in `decoded`
    bool feederStarved = false; // the feeder found less than the server asked for
    bool decodeQuit = false;
    std::vector<std::int16_t> decoded;
    size_t decodedAt = 0; // samples of `decoded` already taken
    size_t aheadSamples = 0;
    size_t buffered() const { return decoded.size() - decodedAt; }

    // Guarded by doneMutex: how the threads end, for the destructor.
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool feederDone = false;
    bool decoderDone = false;
};

// Whether the output can play a sound of this format: a rate and a channel count that the
// sound server's client library takes (1 to 32 channels, 1 Hz to a little over 384 kHz, as
// the library itself says). Anything else is not a sound the channel can play, whatever
// the file holds.
bool outputCanPlay(int sampleRate, int channels);

// Sound output to the PulseAudio (or PipeWire) server through libpulse's asynchronous
// client, on two threads of its own:
// - the feeding thread runs libpulse's main loop: it keeps the connection to the server,
//   makes a stream for each sound and writes samples when the server asks for them (no
//   timer of its own), so it sleeps while the server's buffer is full; it asks for a
//   higher scheduling priority where the system allows it;
// - the decoding thread decodes each sound some way ahead of the server into a buffer, so
//   the feeding never waits on a file.
// The window thread never calls libpulse and never waits on either thread: play() and
// stop() leave the newest request in a mailbox and wake the feeding thread. It keeps its
// own account of when a sound ends: when the server has played it all (the stream's drain),
// at the latest its length plus the stall limit after it was asked for, and without a
// server its length after it was asked for. A cut sound's stream is flushed and closed, so
// what the server holds of it is dropped. A connection that fails is dropped, and the next
// sound connects again (at most about once a second while it keeps failing); one that
// stalls is dropped too, and from then on sounds are timed silently at their length while
// the output connects again in the background, until a connection is ready. Every stream
// goes to the server's current default sink. The destructor waits only briefly for the threads and
// then leaves them behind, with everything they use, rather than hold the program's end.
class PulseOutput : public DeviceOutput {
public:
    PulseOutput();
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    void prepare() override;
    bool playRequested(std::shared_ptr<SoundStream> sound, bool loop,
                       std::chrono::steady_clock::time_point requested) override;
    void stop() override;
    bool isActive() const override;
    bool deviceUsable() const override;

    // Runs on the feeding thread when the first samples of a sound are handed to the
    // server (for measuring the delay from a click to its sound). Set it before playing.
    void setOnFirstSamples(std::function<void()> callback);

private:
    // The sound asked for last, as the window thread counts it.
    struct Asked {
        int generation = 0; // 0: none
        bool loop = false;
        std::chrono::steady_clock::time_point silentEnd; // its length after the request
        std::chrono::steady_clock::time_point latestEnd; // plus the stall limit
    };

    // Shared with both threads, which keep it alive when they are left behind; the mailbox
    // in it is guarded by its own mutex, the threads' reports are atomics.
    std::shared_ptr<PulseShared> m_shared;
    std::thread m_feeding;  // joined, or left behind, by the destructor only
    std::thread m_decoding; // likewise
    // The caller's: play, stop and isActive are called by one thread at a time (the deferred
    // sound's lock keeps its window thread and its loading thread apart); never touched by
    // the output's own threads.
    int m_generation = 0;
    Asked m_asked;
};

} // namespace platform
