#include "blocks/thread_placement.h"

namespace golomb::detail
{

ThreadPlacement::ThreadPlacement() : m_chosen(false) {}

#if GOLOMB_HAVE_CORE_SETS && !defined(GOLOMB_POSIX_ONLY)

void ThreadPlacement::Choose(int index)
{
    m_chosen = false;
    const int own = sched_getcpu();
    if (own < 0 || sched_getaffinity(0, sizeof m_allowed, &m_allowed) != 0 ||
        CPU_COUNT(&m_allowed) < 2)
        return;
    // Counted on from the maker's core, round the set it may use; never
    // its own, which the maker keeps.
    const int others = CPU_COUNT(&m_allowed) - (CPU_ISSET(own, &m_allowed) ? 1 : 0);
    int skip = (index - 1) % others;
    for (int step = 1; step <= CPU_SETSIZE; ++step)
    {
        const int cpu = (own + step) % CPU_SETSIZE;
        if (cpu == own || !CPU_ISSET(cpu, &m_allowed))
            continue;
        if (skip-- > 0)
            continue;
        CPU_ZERO(&m_start);
        CPU_SET(cpu, &m_start);
        m_chosen = true;
        return;
    }
}

bool ThreadPlacement::Apply(pthread_attr_t& attributes) const
{
    return m_chosen && pthread_attr_setaffinity_np(&attributes, sizeof m_start, &m_start) == 0;
}

void ThreadPlacement::Release() const
{
    if (m_chosen)
        pthread_setaffinity_np(pthread_self(), sizeof m_allowed, &m_allowed);
}

int ThreadPlacement::StartCore() const
{
    if (!m_chosen)
        return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET(cpu, &m_start))
            return cpu;
    }
    return -1;
}

#else

void ThreadPlacement::Choose(int) {}

bool ThreadPlacement::Apply(pthread_attr_t&) const
{
    return false;
}

void ThreadPlacement::Release() const {}

int ThreadPlacement::StartCore() const
{
    return -1;
}

#endif

} // namespace golomb::detail
