#include "refused_threads.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<bool> refusing{false};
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
    if (refusing) {
        ++refusedCount;
        return EAGAIN;
    }
    return next(thread, attributes, start, argument);
}

namespace testsupport {

ThreadsRefused::ThreadsRefused()
{
    refusedCount = 0;
    refusing = true;
}

ThreadsRefused::~ThreadsRefused()
{
    refusing = false;
}

int ThreadsRefused::refused()
{
    return refusedCount;
}

} // namespace testsupport
