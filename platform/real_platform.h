#pragma once

#include <memory>

#include "platform/services.h"

namespace platform {

class DeviceOutput;

// The real services of this machine, built once by a program's main().
class RealPlatform {
public:
    RealPlatform();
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
