#include "blocks/thread_team.h"

#include <algorithm>
#include <thread>

namespace golomb::detail
{

int ThreadTeam::Resolve(int requested)
{
    if (requested > 0)
        return requested;
    // Asked once a process: the system tells it by reading a file.
    static const int cores = int(std::thread::hardware_concurrency());
    return std::max(1, std::min(cores, kMostThreads));
}

void ThreadTeam::Run(int threads, const std::function<void(int)>& work,
                     const std::function<void()>& stop)
{
    // A helper that cannot be made or given its work throws here too: the
    // ones already working are stopped and waited for all the same.
    int posted = 0;
    std::exception_ptr first;
    try
    {
        while (int(m_helpers.size()) < threads - 1)
            m_helpers.emplace_back(new HelperThread());
        for (; posted < threads - 1; ++posted)
        {
            const int helper = posted + 1;
            m_helpers[size_t(posted)]->Post(
                [&work, &stop, helper]()
                {
                    try
                    {
                        work(helper);
                    }
                    catch (...)
                    {
                        stop();
                        throw;
                    }
                });
        }
        work(0);
    }
    catch (...)
    {
        first = std::current_exception();
        stop();
    }
    for (int helper = 0; helper < posted; ++helper)
    {
        const std::exception_ptr thrown = m_helpers[size_t(helper)]->Wait();
        if (!first)
            first = thrown;
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace golomb::detail
