#pragma once

#include <signal.h>

// SIGINT, SIGTERM and SIGHUP still end the process by the same signal, so
// that the shell sees 128 + n, but first remove the output file a run left
// half-written and clear the progress line. A signal that was ignored when
// the program started stays ignored, as nohup asks.
void HandleInterruptions();

// The file an interruption removes: a regular file the run created or
// truncated by name; null for none. `path` must stay valid until replaced.
void RemoveOnInterruption(const char* path);

// Holds SIGINT, SIGTERM and SIGHUP back from this thread for its scope, so
// that none falls between creating a file and naming it for removal; one
// that arrived meanwhile is delivered, and handled, when the scope ends.
class InterruptionsHeld
{
public:
    InterruptionsHeld();
    ~InterruptionsHeld();
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

private:
    sigset_t m_previous;
};
