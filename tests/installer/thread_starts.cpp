/*
 * Replaces pthread_create for the whole test program. While a ThreadStartsFail object lives,
 * starts beyond its allowance return EAGAIN and are counted. Every other start goes on to the
 * definition found next after this one.
 */
#include "thread_starts.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<bool> failing{false};
std::atomic<int> allowedLeft{0};
std::atomic<int> failedStarts{0};

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

} // namespace

ThreadStartsFail::ThreadStartsFail(int allowed)
{
    failedStarts = 0;
    allowedLeft = allowed;
    failing = true;
}

ThreadStartsFail::~ThreadStartsFail()
{
    failing = false;
}

int ThreadStartsFail::failed() const
{
    return failedStarts;
}

// Stands before the C library's (and the sanitizer's, which it then calls).
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument)
{
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    // allowedLeft drops on every start while failing. With allowed 2, the first two starts pass,
    // and the third finds 0 and fails.
    if (failing && allowedLeft-- <= 0) {
        ++failedStarts;
        return EAGAIN;
    }
    return real(thread, attributes, start, argument);
}
