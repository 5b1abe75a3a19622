#pragma once

// Threads that this test program cannot make, as when the process is out of threads or of
// memory for their stacks: pthread_create answers EAGAIN (and std::thread throws). The test
// program's own pthread_create stands in front of the C library's (see refused_threads.cpp),
// for every caller in the process.
namespace testsupport {

// From now on, on every thread: the next `made` threads are made and every one after is
// refused; -1: all are made again. The count of refused threads starts again from 0.
void refuseThreadsAfter(int made);

// While an object lives, every thread after the first `made` is refused; then all are made
// again. Meant for a forked child, or a test whose threads are its own.
class ThreadsRefused {
public:
    explicit ThreadsRefused(int made = 0);
    ~ThreadsRefused();
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;
    // How many were refused so far: the test sees that the case was reached.
    static int refused();
};

} // namespace testsupport
