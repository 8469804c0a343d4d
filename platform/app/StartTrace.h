// Start-up timestamps for measuring where a program's first second goes.
// KIT_TRACE_START=1 prints every phase; KIT_TRACE_FIRST_PRESENT=1 only the
// first time a window's pixels go to the display. Lines go to stderr as
// "kit-trace <wall-clock µs since the epoch> <phase>", comparable with a
// shell's $EPOCHREALTIME taken just before exec.
#pragma once

#include "support/SupportDefs.h"

// For a program's own phases: the kit's TracePhase (below), public.
KIT_EXPORT void TracePhase(const char* phase);

namespace kit {

// Prints the phase when KIT_TRACE_START is set. Cheap when it is not.
void TracePhase(const char* phase);
// Prints "first-present" once per process when either variable is set.
void TraceFirstPresent();

} // namespace kit
