// A start's helper threads keep off the CPU of the thread that made them.
#include "app/CpuPlace.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

// The set of CPUs the calling thread may run on; affinity belongs to a thread, not to the process.
cpu_set_t Allowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return set;
}

} // namespace

TEST(CpuPlace, AHelperLeavesItsMakersCpuAndKeepsTheOthers)
{
    const cpu_set_t before = Allowed();
    if (CPU_COUNT(&before) < 2)
        GTEST_SKIP() << "one CPU here";
    const int maker = kit::CurrentCpu();
    ASSERT_GE(maker, 0);
    // A new thread inherits its maker's set, so before and after can be compared: with 8 CPUs
    // allowed, the helper keeps 7 and its maker still has 8.
    std::thread([&] {
        kit::AvoidCpu(maker);
        const cpu_set_t after = Allowed();
        EXPECT_FALSE(CPU_ISSET(maker, &after));
        EXPECT_EQ(CPU_COUNT(&after), CPU_COUNT(&before) - 1);
        EXPECT_NE(kit::CurrentCpu(), maker);
    }).join();
    const cpu_set_t now = Allowed();
    EXPECT_TRUE(CPU_EQUAL(&now, &before)) << "the maker was moved";
}

TEST(CpuPlace, NoCpuToLeaveChangesNothing)
{
    // Runs in a thread of its own, so that the narrowed set ends with it and later tests keep
    // theirs.
    std::thread([] {
        const cpu_set_t before = Allowed();
        // Below the set, the first index past its end, and far beyond it.
        for (const int cpu : {-1, CPU_SETSIZE, 1 << 20}) {
            kit::AvoidCpu(cpu);
            const cpu_set_t now = Allowed();
            EXPECT_TRUE(CPU_EQUAL(&now, &before)) << cpu;
        }
        // The one CPU a thread may run on is kept.
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(kit::CurrentCpu(), &one);
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
        // Leaving this CPU would empty the set, so the call must change nothing.
        kit::AvoidCpu(kit::CurrentCpu());
        const cpu_set_t now = Allowed();
        EXPECT_TRUE(CPU_EQUAL(&now, &one));
    }).join();
}
