/*
 * Starts one thread with attributes that ThreadPlacement has filled in, and has it record its core
 * and, after Release, its affinity mask. The test then compares both with the chosen core and with
 * its own thread's mask.
 */
#include "blocks/thread_placement.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

using namespace golomb::detail;

namespace
{
struct Seen
{
    const ThreadPlacement* placement;
    int startedOn;
    cpu_set_t after;
};

void* Observe(void* context)
{
    Seen& seen = *static_cast<Seen*>(context);
    // Read before Release: once the mask widens, the scheduler may move the thread and the
    // starting core is lost.
    seen.startedOn = sched_getcpu();
    seen.placement->Release();
    // Pid 0 means the calling thread, so this is the helper's own mask.
    sched_getaffinity(0, sizeof seen.after, &seen.after);
    return nullptr;
}
} // namespace

// A helper left on the one core it started on would compete with every
// other helper placed there for the rest of the process.
TEST(ThreadPlacementTest, HelperStartsOnAnotherCoreThenMayUseEveryCore)
{
#ifdef GOLOMB_TEST_POSIX_ONLY
    GTEST_SKIP() << "built on POSIX calls alone: the system places every thread";
#endif
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "one core allowed: there is no other core to start a helper on";
    ThreadPlacement placement;
    placement.Choose(1);
    ASSERT_NE(placement.StartCore(), -1);
    EXPECT_TRUE(CPU_ISSET(placement.StartCore(), &allowed));
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_TRUE(placement.Apply(attributes));
    Seen seen = {&placement, -1, {}};
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, &Observe, &seen), 0);
    // The join makes the helper's writes to `seen` visible here and keeps that stack object alive
    // while they happen.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(seen.startedOn, placement.StartCore());
    EXPECT_TRUE(CPU_EQUAL(&seen.after, &allowed));
}
