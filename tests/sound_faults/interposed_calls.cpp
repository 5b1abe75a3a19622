/*
 * Takes over close, timerfd_create and pa_mainloop_new, forwarding each to the next definition
 * found through dlsym(RTLD_NEXT). Two atomic flags make the timer and main-loop calls fail on
 * every thread. While a Reuse lives on a thread, each successful close there reopens /dev/null at
 * once, which takes the freed number. The watch counts later closes of those numbers, and closes
 * that fail with EBADF.
 */
#include "tests/sound_faults/interposed_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/timerfd.h>
#include <unistd.h>

struct pa_mainloop;

namespace {

std::atomic<bool> g_failTimers{false};
std::atomic<bool> g_failMainLoops{false};

// The watch of the thread that has a Reuse.
struct Watch {
    bool on = false;
    std::vector<int> taken; // open, as the other thread's
    int closedUnderTheOther = 0;
    int closesOfNothing = 0;
};
thread_local Watch t_watch;

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int realClose(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    return real(fd);
}

} // namespace

extern "C" int close(int fd)
{
    if (t_watch.on) {
        // A number this watch took again is counted, dropped from the list and released, without
        // being taken once more.
        const auto taken = std::find(t_watch.taken.begin(), t_watch.taken.end(), fd);
        if (taken != t_watch.taken.end()) {
            ++t_watch.closedUnderTheOther;
            t_watch.taken.erase(taken);
            return realClose(fd);
        }
    }
    const int result = realClose(fd);
    if (t_watch.on) {
        if (result != 0 && errno == EBADF) {
            ++t_watch.closesOfNothing;
        } else if (result == 0) {
            // open may change errno, and the caller must see the errno that close left.
            const int saved = errno;
            // POSIX open returns the lowest free number, so this takes the one just closed.
            const int taken = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (taken >= 0)
                t_watch.taken.push_back(taken);
            errno = saved;
        }
    }
    return result;
}

extern "C" int timerfd_create(int clock, int flags)
{
    static const auto real = next<int (*)(int, int)>("timerfd_create");
    if (g_failTimers.load()) {
        errno = EMFILE;
        return -1;
    }
    return real(clock, flags);
}

extern "C" pa_mainloop* pa_mainloop_new()
{
    static const auto real = next<pa_mainloop* (*)()>("pa_mainloop_new");
    if (g_failMainLoops.load())
        return nullptr;
    return real();
}

namespace interposed {

void failTimers(bool fail)
{
    g_failTimers.store(fail);
}

void failMainLoops(bool fail)
{
    g_failMainLoops.store(fail);
}

Reuse::Reuse()
{
    t_watch = {};
    t_watch.on = true;
}

Reuse::~Reuse()
{
    t_watch.on = false;
    // These are released through realClose so that the interposed close neither counts nor retakes
    // them.
    for (const int fd : t_watch.taken)
        realClose(fd);
    t_watch = {};
}

int Reuse::closedUnderTheOther() const
{
    return t_watch.closedUnderTheOther;
}

int Reuse::closesOfNothing() const
{
    return t_watch.closesOfNothing;
}

} // namespace interposed
