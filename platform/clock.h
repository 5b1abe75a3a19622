#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// A window timer. It ticks at its interval while it runs; starting it begins a full
// interval and stopping it drops the part of an interval that had passed. Like the
// Windows timers it stands in for, it never ticks faster than every 10 ms, and an
// interval of 0 never ticks. Destroying it stops it at once, also from inside its own
// tick: a window's timers end with the window.
class Timer {
public:
    virtual ~Timer() = default;

    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual void setOnTick(std::function<void()> onTick) = 0;
};

// The one clock of a program: the wrapping 32-bit millisecond tick count, the window
// timers and the two blocking pauses. No logic reads the wall clock directly.
class Clock {
public:
    virtual ~Clock() = default;

    // GetTickCount: milliseconds, wrapping at 2^32; take differences modulo 2^32.
    virtual std::uint32_t tickCount() const = 0;

    // A new, stopped timer with interval 0.
    virtual std::unique_ptr<Timer> createTimer() = 0;

    // Busy pause that handles no event: returns once more than `milliseconds` have passed
    // on the tick count, also across a wrap of the count.
    virtual void pause(std::uint32_t milliseconds) = 0;

    // Handles the events that are pending now, once (repaints, clicks, due timer ticks).
    virtual void processPendingEvents() = 0;
};

// Milliseconds from `earlier` to `later` on the wrapping tick count.
inline std::uint32_t ticksBetween(std::uint32_t earlier, std::uint32_t later)
{
    return later - earlier;
}

} // namespace platform
