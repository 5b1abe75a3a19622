#include "platform/sound_loader.h"

#include "platform/files.h"
#include "platform/sound_module/sound_module.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>

// Defined where the module's code is linked into the program itself (the tests); a program
// that loads the module at run time has no definition, and the address is null.
extern "C" platform::SoundModule* belltrove_sound_module() __attribute__((weak));

namespace platform {

namespace {

// The longest a sound asked for before the first window is on the screen waits for the module.
constexpr auto kHoldLongest = std::chrono::milliseconds(250);

SoundModule* loadModule()
{
    if (belltrove_sound_module)
        return belltrove_sound_module();
    // Only the program's own folder is looked in, never the library search path: the
    // module comes with the program.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "Belltrove: no sound: the program's folder is unknown (%s)\n",
                     error.message().c_str());
        return nullptr;
    }
    const std::string file = (program.parent_path() / kSoundModuleFile).string();
    // Bound at once, on the loading thread, rather than at each first call on the window thread.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "Belltrove: no sound: %s\n", dlerror());
        return nullptr;
    }
    const auto entry = reinterpret_cast<SoundModuleEntry>(dlsym(handle, kSoundModuleEntry));
    if (!entry) {
        std::fprintf(stderr, "Belltrove: no sound: %s\n", dlerror());
        return nullptr;
    }
    return entry();
}

} // namespace

SoundModule* loadSoundModule()
{
    static SoundModule* const module = loadModule();
    return module;
}

std::unique_ptr<SoundStream> openWav(const QString& path)
{
    SoundModule* module = loadSoundModule();
    if (!module)
        return nullptr;
    return module->openWav(nativePath(path));
}

DeferredSound::DeferredSound() = default;

DeferredSound::~DeferredSound()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_loader.joinable())
        m_loader.join();
    // The output's thread ends with it; the module itself stays loaded.
    m_output.reset();
}

void DeferredSound::startLoading(bool now)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_loaded)
            return;
        if (now)
            m_loadNow = true;
        else
            m_loadBy = std::min(m_loadBy, std::chrono::steady_clock::now() + kHoldLongest);
    }
    m_wake.notify_all();
    if (m_loader.joinable())
        return;
    try {
        m_loader = std::thread([this] { loadWhenDue(); });
    } catch (const std::system_error&) {
        // No thread to be had (the system's limit reached): loaded here and now instead,
        // once, rather than end the program; the output then plays or, without threads of
        // its own, times its sounds on the clock.
        {
            const std::lock_guard lock(m_mutex);
            m_loadNow = true;
        }
        loadWhenDue();
    }
}

void DeferredSound::loadWhenDue()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit && !m_loadNow) {
        if (m_loadBy == std::chrono::steady_clock::time_point::max())
            m_wake.wait(lock);
        else if (m_wake.wait_until(lock, m_loadBy) == std::cv_status::timeout)
            break;
    }
    if (m_quit)
        return;
    lock.unlock();
    SoundModule* module = loadSoundModule();
    // Made here rather than on the window thread, which may be drawing the first frame:
    // the held sound starts as soon as the module is there.
    std::unique_ptr<DeviceOutput> output = module ? module->makeOutput() : nullptr;
    if (output)
        output->prepare();
    lock.lock();
    m_output = std::move(output);
    m_loaded = true;
    if (m_now == Now::Held)
        playHeld(lock);
}

void DeferredSound::load()
{
    startLoading(true);
}

DeviceOutput* DeferredSound::output()
{
    startLoading(true);
    if (m_loader.joinable())
        m_loader.join();
    const std::lock_guard lock(m_mutex);
    return m_output.get();
}

void DeferredSound::playHeld(std::unique_lock<std::mutex>& lock)
{
    const Held held = std::move(m_held);
    const std::uint64_t request = m_requests;
    lock.unlock();
    std::unique_ptr<SoundStream> sound = openWav(held.path);
    lock.lock();
    if (m_requests != request || m_now != Now::Held)
        return; // stopped or replaced while its header was read
    m_held = {};
    startOpened(std::move(sound), held.loop, held.requested);
}

void DeferredSound::startOpened(std::unique_ptr<SoundStream> sound, bool loop,
                                std::chrono::steady_clock::time_point requested)
{
    m_now = Now::Nothing;
    if (!sound || sound->frames() == 0)
        return; // unplayable: it has ended
    const auto length = std::chrono::milliseconds(sound->durationMs());
    if (m_output && m_output->playRequested(std::move(sound), loop, requested)) {
        m_now = Now::OnOutput;
        return;
    }
    // No device: it plays silently for its length from the request on, as the channel would.
    m_now = Now::Silent;
    m_silentLoop = loop;
    m_silentEnd = requested + length;
}

SoundToPlay DeferredSound::open(const QString& path)
{
    bool loaded = false;
    {
        const std::lock_guard lock(m_mutex);
        loaded = m_loaded;
    }
    if (loaded)
        return openWav(path);
    if (!isFile(path))
        return {};
    return SoundToPlay::pending(path);
}

bool DeferredSound::play(SoundToPlay sound, bool loop)
{
    std::unique_lock lock(m_mutex);
    ++m_requests;
    m_held = {};
    m_now = Now::Nothing;
    if (sound.isPending()) {
        m_held = {sound.pendingFile(), loop, std::chrono::steady_clock::now()};
        m_now = Now::Held;
        if (m_loaded) { // loaded since the file was looked at
            playHeld(lock);
            return m_now != Now::Nothing;
        }
        lock.unlock();
        startLoading(false);
        return true;
    }
    if (!m_output || !sound.stream() || !m_output->play(sound.stream(), loop))
        return false;
    m_now = Now::OnOutput;
    return true;
}

void DeferredSound::stop()
{
    const std::lock_guard lock(m_mutex);
    ++m_requests;
    m_held = {};
    m_now = Now::Nothing;
    if (m_output)
        m_output->stop();
}

bool DeferredSound::isActive() const
{
    const std::lock_guard lock(m_mutex);
    switch (m_now) {
    case Now::Held: return true;
    case Now::OnOutput: return m_output->isActive();
    case Now::Silent: return m_silentLoop || std::chrono::steady_clock::now() < m_silentEnd;
    case Now::Nothing: break;
    }
    return false;
}

} // namespace platform
