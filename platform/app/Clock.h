// The kit's clock: CLOCK_MONOTONIC in microseconds. Every process of the
// machine reads the same clock, so its times can be compared across
// processes (a shelf's front stamp) and serve as socket deadlines.
#pragma once

#include "support/SupportDefs.h"

namespace kit {

bigtime_t MonotonicNow();

} // namespace kit
