#include "blocks/thread_team.h"

#include <algorithm>
#include <thread>

namespace golomb::detail
{

int ThreadTeam::Resolve(int requested)
{
    if (requested > 0)
        return std::min(requested, kMostRequestedThreads);
    // Asked once a process: the system tells it by reading a file.
    static const int cores = int(std::thread::hardware_concurrency());
    return std::max(1, std::min(cores, kMostThreads));
}

int ThreadTeam::ForInput(int threads, int64_t length, size_t blockSize)
{
    if (length < 0)
        return threads;
    const uint64_t blocks = (uint64_t(length) + blockSize - 1) / blockSize;
    return int(std::max<uint64_t>(1, std::min<uint64_t>(uint64_t(threads), blocks)));
}

namespace
{
// What every helper of one run shares: the work, how to stop it, and the
// heap the caller's thread takes, which the helpers take too.
struct Shared
{
    const std::function<void(int)>* work;
    const std::function<void()>* stop;
    const HeapHooks* hooks;
};

void RunHelper(void* context, int index)
{
    const Shared& shared = *static_cast<const Shared*>(context);
    const HeapScope scope(shared.hooks);
    try
    {
        (*shared.work)(index);
    }
    catch (...)
    {
        (*shared.stop)();
        throw;
    }
}
} // namespace

void ThreadTeam::Run(int threads, const std::function<void(int)>& work,
                     const std::function<void()>& stop)
{
    Shared shared = {&work, &stop, CurrentHeapHooks()};
    // A helper that cannot be made or given its work throws here too: the
    // ones already working are stopped and waited for all the same.
    int posted = 0;
    std::exception_ptr first;
    try
    {
        // Owned before the vector grows, which may throw too.
        while (int(m_helpers.size()) < threads - 1)
        {
            std::unique_ptr<HelperThread> helper(new HelperThread());
            m_helpers.push_back(std::move(helper));
        }
        for (; posted < threads - 1; ++posted)
            m_helpers[size_t(posted)]->Post(&RunHelper, &shared, posted + 1);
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
