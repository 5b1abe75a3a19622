#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <QObject>

#include "platform/sound_channel.h"

class QThread;

namespace platform {

class AudioWorker;

// Sound output through QAudioSink in push mode, on a thread of its own: the window thread
// only decodes and hands the samples over, so neither opening the device nor a blocking
// pause of the window thread (which handles no events) holds the sound up. A sound counts
// as playing until the device has played it all (the sink's Idle after the last write).
// When the sink cannot be opened (no sound server, no device) the sound "plays" silently
// for its decoded length, and later sounds go straight to the channel's own timing.
class QtAudioOutput : public AudioOutput {
public:
    QtAudioOutput();
    ~QtAudioOutput() override;
    QtAudioOutput(const QtAudioOutput&) = delete;
    QtAudioOutput& operator=(const QtAudioOutput&) = delete;

    bool play(const DecodedSound& sound, bool loop) override;
    void stop() override;
    bool isActive() const override;

    // False once opening the device has failed.
    bool deviceUsable() const { return !m_noDevice.load(); }

    // Runs on the output's thread when the first samples of a sound are handed to the
    // device (for measuring the delay from a click to its sound). Set it before playing.
    std::function<void()> onFirstSamples;

private:
    friend class AudioWorker;
    void finished(int generation);
    void failed(int generation);

    QThread* m_thread;
    AudioWorker* m_worker;
    int m_generation = 0;
    std::atomic<int> m_playing{0};   // generation of the sound that plays, 0 for none
    std::atomic<int> m_failed{0};    // generation whose device could not be opened
    std::atomic<bool> m_noDevice{false};
    std::chrono::steady_clock::time_point m_silentEnd; // end of a sound played silently
};

} // namespace platform
