#pragma once

#include <signal.h>

// A signal that ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
// SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF) still ends it by
// the same signal, so that the shell sees 128 + n, but first removes the
// output file a run left half-written and clears the progress line. A signal
// that was ignored when the program started stays ignored, as nohup asks.
// SIGXFSZ is ignored: a write past the file size limit then fails with
// EFBIG ("File too large") and the run cleans up as after any failed write.
void HandleInterruptions();

// The file an interruption removes: a regular file the run created or
// truncated, named by `name` relative to the directory `dir` (AT_FDCWD for
// the working one); a null name for none. `name` must stay valid until
// replaced.
void RemoveOnInterruption(int dir, const char* name);

// Holds those signals back from this thread for its scope, so that none
// falls between creating a file and naming it for removal; one that arrived
// meanwhile is delivered, and handled, when the scope ends.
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
