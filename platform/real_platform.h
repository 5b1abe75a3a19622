#pragma once

#include <memory>

#include "platform/services.h"

namespace platform {

class DeviceOutput;

// When a program's sound module is loaded and its sound server connected.
enum class SoundLoading {
    // Once the first window has drawn its first frame: a program that plays sounds has its
    // output ready by the time the player acts, without slowing its first frame.
    AfterFirstFrame,
    // Only at the first sound asked for: a program that plays none never loads the module
    // nor holds a stream open on the sound server.
    AtFirstSound,
};

// The real services of this machine, built once by a program's main().
class RealPlatform {
public:
    explicit RealPlatform(SoundLoading loading = SoundLoading::AfterFirstFrame);
    ~RealPlatform();
    RealPlatform(const RealPlatform&) = delete;
    RealPlatform& operator=(const RealPlatform&) = delete;

    const Services& services() const { return *m_services; }
    // The device side of the sound channel (for measuring it), loaded and made ready now
    // if it is not yet; nothing when the sound module cannot be loaded.
    DeviceOutput* soundOutput();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<Services> m_services;
};

} // namespace platform
