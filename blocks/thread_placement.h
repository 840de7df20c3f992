#pragma once

#include <pthread.h>

// Sets of cores are glibc's; a build on POSIX calls alone
// (GOLOMB_POSIX_ONLY) keeps the members, so that every file sees one
// layout, and leaves placing to the system.
#if defined(__linux__) && defined(__GLIBC__)
#include <sched.h>
#define GOLOMB_HAVE_CORE_SETS 1
#endif

namespace golomb::detail
{

// Where a helper thread starts: on another core than the thread that makes
// it, after which the system places it as it likes. Linux starts a new
// thread on its maker's core, and where the system reports no cache shared
// between cores (virtual machines often do) it also wakes a thread on the
// core of the thread that wakes it. Traced with the scheduler's events, a
// two-thread decode of random bytes kept both threads on one core for most
// of the run in 3 runs of 8, the other core idle 38-59 ms, and in none once
// helpers started elsewhere. Untraced, the median run took 2-3 % less.
class ThreadPlacement
{
public:
    ThreadPlacement();

    // Chooses where helper `index` (1 for the first) of the calling
    // thread's run starts: the index-th core it may use after its own.
    void Choose(int index);
    // Puts the choice in the attributes of the thread to be made; false
    // where there is none (one core, or no such call on this system).
    bool Apply(pthread_attr_t& attributes) const;
    // On the new thread, once it runs: every core its maker could use.
    void Release() const;
    // The core chosen, or -1.
    int StartCore() const { return m_core; }

private:
#if GOLOMB_HAVE_CORE_SETS
    cpu_set_t m_allowed;
#endif
    int m_core; // the start core, or -1
};

} // namespace golomb::detail
