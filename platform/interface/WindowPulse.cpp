// A window's pulses: B_PULSE at the rate asked, timed by the window's own
// loop, whole seconds locked to the wall clock (interface/PulseTimer.h).
#include "interface/Window.h"

#include "app/AppDefs.h"
#include "interface/PulseTimer.h"

#include <chrono>

void BWindow::SetPulseRate(bigtime_t rate)
{
    if (rate < 0)
        rate = 0;
    pulseRate = rate;
    if (!offscreen)
        SchedulePulse(std::chrono::steady_clock::now(), std::chrono::system_clock::now());
}

void BWindow::SchedulePulse(
    std::chrono::steady_clock::time_point now, std::chrono::system_clock::time_point wall)
{
    using namespace std::chrono;
    const bigtime_t rate = pulseRate.load();
    if (rate <= 0) {
        ArmLoopTimer(pulseTimer, steady_clock::time_point::max());
        return;
    }
    const kit::PulseTimer::Deadline next = kit::PulseTimer::NextDeadline(rate, now, wall);
    pulseWallTarget = next.wallTarget;
    ArmLoopTimer(pulseTimer, next.due);
}

void BWindow::PulseDue()
{
    using namespace std::chrono;
    const bigtime_t rate = pulseRate.load();
    if (rate <= 0 || offscreen || quitting.load())
        return;
    const auto now = steady_clock::now();
    const auto wall = system_clock::now();
    const int64 early = pulseWallTarget - kit::PulseTimer::WallMicros(wall);
    if (kit::PulseTimer::PhaseLocked(rate) && early > 1000 && early < rate) {
        // The wall clock runs behind the monotonic one: never pulse before
        // the second has really turned. A jump of the wall clock (set by
        // hand, a time sync, a resume) leaves the target a second or more
        // away from it instead: the pulse goes out now, and the next one is
        // phased to the clock as it now reads.
        ArmLoopTimer(pulseTimer, now + microseconds(early));
        return;
    }
    // Served before the loop waits again: pulses of a slow window never
    // pile up. Standing, it needs no message made and freed each second.
    if (PostStanding(B_PULSE) == B_BUSY)
        PostMessage(B_PULSE);
    SchedulePulse(now, wall);
}
