/*
 * Reads and narrows the calling thread's CPU affinity.
 */
#include "app/CpuPlace.h"

#include <pthread.h>
#include <sched.h>

namespace kit {

int CurrentCpu()
{
    return sched_getcpu();
}

void AvoidCpu(int cpu)
{
    cpu_set_t allowed;
    // The range check must precede CPU_ISSET, which needs a filled set too; with fewer than two
    // CPUs allowed, clearing one could leave none.
    if (cpu < 0 || cpu >= CPU_SETSIZE
        || pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0
        || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2)
        return;
    CPU_CLR(cpu, &allowed);
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
}

int UsableCpus()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 1;
    return CPU_COUNT(&allowed);
}

} // namespace kit
