#pragma once

#include <chrono>

// Two libpulse calls of this test program's sound output, interposed: the program's own
// definitions (interposed_pulse.cpp) come before the library's, and pass every call on to
// it unless a test asks for the trouble below, as a server or a system in trouble makes it.
namespace interposed {

// From now on, a call that writes a stream's samples waits inside the call until
// holdWrites(0) or until `atMost` has passed: the feeding thread held inside a call.
void holdWrites(std::chrono::milliseconds atMost);
// Whether a write waits now.
bool writeHeld();

// While set, a stream asked to disconnect stays connected, with what the server holds of
// it, as it does until a busy server takes the request.
void keepStreamsConnected(bool kept);

} // namespace interposed
