#include "app/common/interruption.h"

#include "app/common/progress_line.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace
{
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<const char*> g_removable(nullptr);

sigset_t Interruptions()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

// Only async-signal-safe calls: the handler may interrupt anything, the
// heap and stdio included.
void OnInterruption(int signal)
{
    if (const char* const path = g_removable.load())
        unlink(path);
    ProgressLine::Clear();
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    // Blocked while the handler runs; delivered, and fatal, on return.
    raise(signal);
}
} // namespace

void HandleInterruptions()
{
    static_assert(std::atomic<const char*>::is_always_lock_free,
                  "the handler reads the path without a lock");
    struct sigaction action = {};
    action.sa_handler = OnInterruption;
    action.sa_mask = Interruptions();
    for (const int signal : kSignals)
    {
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

void RemoveOnInterruption(const char* path)
{
    g_removable.store(path);
}

InterruptionsHeld::InterruptionsHeld()
{
    const sigset_t held = Interruptions();
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

InterruptionsHeld::~InterruptionsHeld()
{
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
