// kit::PulseTimer computes when a window's next pulse is due; each window's
// own loop waits for it (BLooper::ArmLoopTimer), so a pulse wakes only the
// window's thread.
#pragma once

#include "support/SupportDefs.h"

#include <chrono>

namespace kit {

class PulseTimer
{
public:
    static constexpr bigtime_t kSecond = 1000000;
    static constexpr bigtime_t kPhase = 15000;
    // Rates of whole seconds follow the wall clock's seconds.
    static constexpr bool PhaseLocked(bigtime_t rate) { return rate % kSecond == 0; }

    struct Deadline
    {
        std::chrono::steady_clock::time_point due;
        int64 wallTarget = 0; // the wall clock's microseconds at due, when phase-locked
    };
    // The next deadline for a rate after now: whole seconds land 15 ms after
    // a second of the wall clock.
    static Deadline NextDeadline(bigtime_t rate, std::chrono::steady_clock::time_point now,
        std::chrono::system_clock::time_point wallNow);
    static int64 WallMicros(std::chrono::system_clock::time_point t);
};

} // namespace kit
