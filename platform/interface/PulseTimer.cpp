#include "interface/PulseTimer.h"

namespace kit {

int64 PulseTimer::WallMicros(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

PulseTimer::Deadline PulseTimer::NextDeadline(bigtime_t rate,
    std::chrono::steady_clock::time_point now, std::chrono::system_clock::time_point wallNow)
{
    using namespace std::chrono;
    if (!PhaseLocked(rate))
        return {now + microseconds(rate)};
    // Phase-locked: the wall clock's next (second + 15 ms) at least one rate
    // after the last such point, turned into a monotonic deadline so that
    // sleeping is immune to clock steps.
    int64 wall = WallMicros(wallNow);
    int64 base = (wall - kPhase) / kSecond * kSecond + kPhase;
    if (wall - kPhase < 0)
        base = -kSecond + kPhase;
    int64 target = base + rate;
    return {now + microseconds(target - wall), target};
}

} // namespace kit
