#pragma once

// Threads of this test program that cannot be started, as when the system is out of threads
// or of memory for their stacks: while an object of this class lives, every start of a
// thread after the first `allowed` ones fails (pthread_create answers EAGAIN, and
// std::thread throws).
class ThreadStartsFail {
public:
    explicit ThreadStartsFail(int allowed = 0);
    ~ThreadStartsFail();
    ThreadStartsFail(const ThreadStartsFail&) = delete;
    ThreadStartsFail& operator=(const ThreadStartsFail&) = delete;

    // The starts that failed so far.
    int failed() const;
};
