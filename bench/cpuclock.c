/* cpuclock.c - the CPU time (user and system, in ns) that process PID has
 * used so far, every thread counted, the threads that have ended too (the
 * per-thread files under /proc/PID/task/ lose those, and a start's helper
 * threads end before it is measured).
 * Usage: cpuclock PID
 * Build: cc -O2 -o cpuclock cpuclock.c
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv)
{
    clockid_t clock;
    struct timespec used;
    if (argc != 2 || clock_getcpuclockid((pid_t)atoi(argv[1]), &clock) != 0
        || clock_gettime(clock, &used) != 0)
        return 1;
    printf("%lld\n", (long long)used.tv_sec * 1000000000LL + used.tv_nsec);
    return 0;
}
