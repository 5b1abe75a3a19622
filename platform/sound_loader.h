#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <QString>

#include "platform/sound_channel.h"

namespace platform {

class DeviceOutput;
class SoundModule;

// The sound module (see platform/sound_module/sound_module.h), loaded once per process
// and kept: the one linked into the program if it is (the tests), else the one beside
// the program. Nothing when it cannot be loaded; the reason is written to standard error
// once, and the program goes on without sound.
SoundModule* loadSoundModule();

// The sound channel's output and opener in a program that loads the sound module once its
// first window is on the screen (or a quarter of a second after the first sound asked for,
// a program that shows no window). A sound asked for before then is held: it counts as
// playing from the request on, and the thread that loads the module opens its file and
// starts it at once, without waiting for the window thread; a file that proves unplayable
// then has ended. Used from the window thread.
class DeferredSound : public AudioOutput {
public:
    DeferredSound();
    ~DeferredSound() override;
    DeferredSound(const DeferredSound&) = delete;
    DeferredSound& operator=(const DeferredSound&) = delete;

    // The channel's opener: the file with its header read once the module is loaded;
    // before, a pending request for the file (nothing for a missing file or a folder).
    SoundToPlay open(const QString& path);

    // Loads the module on a thread of its own, and makes the output ready.
    void load();
    // The output, loaded and made ready first if need be (for measuring it); nothing when
    // the module cannot be loaded.
    DeviceOutput* output();

    bool play(SoundToPlay sound, bool loop) override;
    void stop() override;
    bool isActive() const override;

private:
    enum class Now { Nothing, Held, OnOutput, Silent };
    struct Held {
        QString path;
        bool loop = false;
        std::chrono::steady_clock::time_point requested;
    };

    void startLoading(bool now);
    void loadWhenDue();
    // Opens the held sound (its header is read without the lock held, so the window thread
    // is never kept waiting on the file) and starts it, unless it was stopped or replaced
    // meanwhile. Called with `lock` held; returns with it held.
    void playHeld(std::unique_lock<std::mutex>& lock);
    // Starts an opened sound asked for at `requested`; with the lock held.
    void startOpened(std::unique_ptr<SoundStream> sound, bool loop,
                     std::chrono::steady_clock::time_point requested);

    mutable std::mutex m_mutex; // everything below, between the window thread and the loading
    std::condition_variable m_wake;
    bool m_loadNow = false;
    bool m_quit = false;
    std::chrono::steady_clock::time_point m_loadBy = std::chrono::steady_clock::time_point::max();
    bool m_loaded = false;
    std::unique_ptr<DeviceOutput> m_output;
    Now m_now = Now::Nothing;
    // Counts play() and stop(): a held sound opened meanwhile is only started when no
    // request came after it.
    std::uint64_t m_requests = 0;
    Held m_held;
    std::chrono::steady_clock::time_point m_silentEnd;
    bool m_silentLoop = false;
    std::thread m_loader; // the window thread's own
};

} // namespace platform
