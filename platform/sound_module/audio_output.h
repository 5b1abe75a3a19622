#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <QObject>

#include "platform/sound_module/sound_module.h"

class QThread;

namespace platform {

class AudioWorker;

// Sound output through QAudioSink in push mode, on a thread of its own: the window thread
// only reads a file's header and hands the opened file over; finding the device, opening
// it, decoding and feeding the samples all happen on the output's thread, a small piece at
// a time as the device takes them, so neither a large file nor a blocking pause of the
// window thread (which handles no events) holds anything up. The device is asked for a
// small buffer, so what the device has taken is heard within a few tens of milliseconds.
// A sound counts as playing until the device reports that it has played every sample.
// When the sink cannot be opened (no sound server, no device) the sound "plays" silently
// for its length, and later sounds go straight to the channel's own timing.
class QtAudioOutput : public DeviceOutput {
public:
    QtAudioOutput();
    ~QtAudioOutput() override;
    QtAudioOutput(const QtAudioOutput&) = delete;
    QtAudioOutput& operator=(const QtAudioOutput&) = delete;

    // Finds the device and connects to the sound server, on the output's thread. Costly
    // (Qt Multimedia's back end, the server: 15 to 20 ms), and not needed for a program's
    // first frame: the real platform calls it as soon as the sound module is loaded, once
    // the first window is on the screen. A sound played before makes the output ready first.
    void prepare() override;

    bool playRequested(std::shared_ptr<SoundStream> sound, bool loop,
                       std::chrono::steady_clock::time_point requested) override;
    void stop() override;
    bool isActive() const override;

    bool deviceUsable() const override { return !m_noDevice.load(); }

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
