#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sound_module/sound_module.h"

namespace platform {

struct PulseShared;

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
// what the server holds of it is dropped. A connection that fails or stalls is dropped, and
// the next sound connects again (at most about once a second while it keeps failing), to
// the server's current default sink. The destructor waits only briefly for the threads and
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
    // The window thread's own (the thread that calls play, stop and isActive).
    int m_generation = 0;
    Asked m_asked;
};

} // namespace platform
