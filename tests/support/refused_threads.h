#pragma once

namespace testsupport {

// While an object lives, no thread can be made in this process: every pthread_create fails
// with EAGAIN, as when the process is out of threads or memory. The test program's own
// pthread_create stands in front of the C library's (see refused_threads.cpp). Meant for a
// forked child, whose state no other test shares.
class ThreadsRefused {
public:
    ThreadsRefused();
    ~ThreadsRefused();
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;
    // How many were refused so far: the test sees that the case was reached.
    static int refused();
};

} // namespace testsupport
