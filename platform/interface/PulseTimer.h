// kit::PulseTimer posts B_PULSE to windows at their pulse rates, from one
// thread for the whole process that sleeps until the next deadline (and
// sleeps for good while no window wants pulses).
#pragma once

#include "app/SupportDefs.h"

#include <chrono>

class BWindow;

namespace kit {

class PulseTimer
{
public:
    static PulseTimer& Get();
    // rate 0 removes the window. Posting waits until the last pulse has
    // been served, so a slow window never piles them up.
    void Set(BWindow* window, bigtime_t rate);
    void Served(BWindow* window);

    // The next deadline for a rate after now: whole seconds land 15 ms after
    // a second of the wall clock. Exposed for tests.
    static std::chrono::steady_clock::time_point NextDeadline(bigtime_t rate,
        std::chrono::steady_clock::time_point now, std::chrono::system_clock::time_point wallNow);
    static constexpr bigtime_t kPhase = 15000;

private:
    PulseTimer() = default;
    void Loop();
};

} // namespace kit
