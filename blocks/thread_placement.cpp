/*
 * Pins a new helper thread to one start core, then lifts the pin from inside that thread. Choose
 * comes first: Apply and Release use what it stored, and do nothing at -1.
 */
#include "blocks/thread_placement.h"

namespace golomb::detail
{

ThreadPlacement::ThreadPlacement() : m_core(-1) {}

#if GOLOMB_HAVE_CORE_SETS && !defined(GOLOMB_POSIX_ONLY)

void ThreadPlacement::Choose(int index)
{
    // The early returns below then leave no core from a previous call.
    m_core = -1;
    const int own = sched_getcpu();
    if (own < 0 || sched_getaffinity(0, sizeof m_allowed, &m_allowed) != 0 ||
        CPU_COUNT(&m_allowed) < 2)
        return;
    // Counted on from the maker's core, round the set it may use; never
    // its own, which the maker keeps.
    const int others = CPU_COUNT(&m_allowed) - (CPU_ISSET(own, &m_allowed) ? 1 : 0);
    // Indexes past the last other core wrap round: from core 2 of 0-3, index 3 passes over 3 and 0
    // and takes 1, and index 4 takes 3 again.
    int skip = (index - 1) % others;
    for (int step = 1; step <= CPU_SETSIZE; ++step)
    {
        const int cpu = (own + step) % CPU_SETSIZE;
        if (cpu == own || !CPU_ISSET(cpu, &m_allowed))
            continue;
        if (skip-- > 0)
            continue;
        m_core = cpu;
        return;
    }
}

bool ThreadPlacement::Apply(pthread_attr_t& attributes) const
{
    if (m_core < 0)
        return false;
    cpu_set_t start;
    CPU_ZERO(&start);
    CPU_SET(m_core, &start);
    return pthread_attr_setaffinity_np(&attributes, sizeof start, &start) == 0;
}

void ThreadPlacement::Release() const
{
    // A chosen core implies that Choose has filled m_allowed.
    if (m_core >= 0)
        pthread_setaffinity_np(pthread_self(), sizeof m_allowed, &m_allowed);
}

#else

void ThreadPlacement::Choose(int) {}

bool ThreadPlacement::Apply(pthread_attr_t&) const
{
    return false;
}

void ThreadPlacement::Release() const {}

#endif

} // namespace golomb::detail
