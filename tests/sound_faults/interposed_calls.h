#pragma once

#include <vector>

// Calls of the system and of the sound library that this test program takes over (its own
// definitions come before the libraries' for every caller in the process), to make them
// fail as they do when the system runs out of descriptors or memory, and to watch
// descriptors being closed.
namespace interposed {

// From now on, on every thread: making a timer descriptor (timerfd_create) or libpulse's
// main loop (pa_mainloop_new) fails, or works again. Threads are refused through
// testsupport::refuseThreadsAfter.
void failTimers(bool fail);
void failMainLoops(bool fail);

// While a Reuse lives, every descriptor that this thread closes is at once taken again by a
// new descriptor, as another thread opening a file at that moment would take it; a second
// close of the number then closes that one. What it saw is read before it goes.
class Reuse {
public:
    Reuse();
    ~Reuse();
    Reuse(const Reuse&) = delete;
    Reuse& operator=(const Reuse&) = delete;

    // Descriptors that were taken again after a close and then closed by this thread.
    int closedUnderTheOther() const;
    // Closes of a descriptor that was not open.
    int closesOfNothing() const;
};

} // namespace interposed
