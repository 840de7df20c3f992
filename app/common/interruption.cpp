#include "app/common/interruption.h"

#include "app/common/progress_line.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace
{
const int kSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM,
                        SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// The directory and the name travel as one, so that the handler never sees
// the name of one file with the directory of another.
struct Removable
{
    int dir;
    const char* name;
};

Removable g_slots[2];
std::atomic<const Removable*> g_removable(nullptr);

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
    if (const Removable* const file = g_removable.load())
        unlinkat(file->dir, file->name, 0);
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
    static_assert(std::atomic<const Removable*>::is_always_lock_free,
                  "the handler reads the file without a lock");
    struct sigaction action = {};
    action.sa_handler = OnInterruption;
    action.sa_mask = Interruptions();
    for (const int signal : kSignals)
    {
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

void RemoveOnInterruption(int dir, const char* name)
{
    if (!name)
    {
        g_removable.store(nullptr);
        return;
    }
    // The handler may be reading the slot in use: the other one is filled,
    // then published. Only one thread names files, so two slots suffice.
    const Removable* const current = g_removable.load();
    Removable* const next = current == &g_slots[0] ? &g_slots[1] : &g_slots[0];
    next->dir = dir;
    next->name = name;
    g_removable.store(next);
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
