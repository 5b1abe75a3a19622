#include "refused_threads.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<int> threadsLeft{-1}; // -1: no limit
std::atomic<int> refusedCount{0};

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

} // namespace

// Defined in the test program, this pthread_create is the one that the code linked into it
// (and the C++ library's std::thread) calls; the next one (the C library's, or the sanitizer's
// in front of it) makes the thread when none is refused.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument)
{
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    int left = threadsLeft.load();
    while (left >= 0 && !threadsLeft.compare_exchange_weak(left, left > 0 ? left - 1 : 0)) {
    }
    if (left == 0) {
        ++refusedCount;
        return EAGAIN;
    }
    return next(thread, attributes, start, argument);
}

namespace testsupport {

void refuseThreadsAfter(int made)
{
    refusedCount = 0;
    threadsLeft = made;
}

ThreadsRefused::ThreadsRefused(int made)
{
    refuseThreadsAfter(made);
}

ThreadsRefused::~ThreadsRefused()
{
    threadsLeft = -1;
}

int ThreadsRefused::refused()
{
    return refusedCount;
}

} // namespace testsupport
