/*
 * Stands in for libpulse's stream write and disconnect, then passes each call on to the library's
 * own definition. holdWrites sets a deadline, and each write waits until that deadline has passed,
 * with writeHeld reporting the wait. While keepStreamsConnected is set, disconnect returns 0
 * without reaching the library.
 */
#include "tests/sound_server/interposed_pulse.h"

#include <pulse/stream.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <dlfcn.h>

namespace interposed {
namespace {

std::mutex holdMutex;
std::condition_variable holdWake;
// Default-constructed, this is the clock's epoch, so writes pass straight through until holdWrites
// is first called.
std::chrono::steady_clock::time_point heldUntil; // guarded by holdMutex
std::atomic<bool> held{false};
std::atomic<bool> kept{false};

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

void holdWrites(std::chrono::milliseconds atMost)
{
    {
        const std::lock_guard lock(holdMutex);
        heldUntil = std::chrono::steady_clock::now() + atMost;
    }
    // Wakes a waiting write at once when the deadline is shortened, as by holdWrites(0), instead
    // of leaving it to sleep until the old deadline.
    holdWake.notify_all();
}

bool writeHeld()
{
    return held.load();
}

void keepStreamsConnected(bool keep)
{
    kept.store(keep);
}

} // namespace interposed

extern "C" int pa_stream_write(pa_stream* stream, const void* data, size_t bytes, pa_free_cb_t freeData,
                               int64_t offset, pa_seek_mode_t seek)
{
    using namespace interposed;
    {
        std::unique_lock lock(holdMutex);
        // The deadline is checked again after each wake, so spurious wakes and a deadline moved
        // later keep the write held.
        while (std::chrono::steady_clock::now() < heldUntil) {
            held.store(true);
            holdWake.wait_until(lock, heldUntil);
        }
        held.store(false);
    }
    // The library's definition is looked up once, on the first write; initialising a
    // function-local static is thread-safe.
    static const auto write = real<decltype(&pa_stream_write)>("pa_stream_write");
    return write(stream, data, bytes, freeData, offset, seek);
}

extern "C" int pa_stream_disconnect(pa_stream* stream)
{
    if (interposed::kept.load())
        return 0;
    static const auto disconnect = interposed::real<decltype(&pa_stream_disconnect)>("pa_stream_disconnect");
    return disconnect(stream);
}
