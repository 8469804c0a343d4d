/*
 * Turns the monotonic clock's seconds and nanoseconds into microseconds, rounded down.
 */
#include "app/Clock.h"

#include <ctime>

namespace kit {

bigtime_t MonotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace kit
