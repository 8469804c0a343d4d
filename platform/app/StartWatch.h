// A program's start-up, watched: a program that arms the watch and has not
// shown a window within kStartLimit (fonts that never load, a display
// that never answers) ends with a message naming the step it was in,
// instead of running on unseen. Until its first window is shown it holds no
// single-launch socket, so no later start is handed to a copy that shows
// nothing.
#pragma once

#include "support/SupportDefs.h"

#include <chrono>
#include <functional>

// For a program's main: the kit's WatchStartUp (below), public.
KIT_EXPORT void WatchStartUp(void (*givenUp)(const char* message));

namespace kit {

constexpr auto kStartLimit = std::chrono::seconds(15);

// The steps a message can name, in the order a start goes through them.
enum class StartStep { Display, Fonts, Window };

// What a program does with a start that has shown nothing in time: given
// the message naming the step, it ends the process (the kit itself never
// exits a program).
using StartGivenUp = void (*)(const char* message);
// Arms the watch for this process (once; later calls do nothing).
void WatchStartUp(StartGivenUp givenUp);
// Whether a watch is armed and the first window not yet shown.
bool StartPending();
// A window's pixels reached the display: the watch ends, and what waited
// for it (WhenShown) runs, on this thread.
void StartShown();
// Runs f once the first window is shown: at once when it has been, or when
// no watch is armed. ForgetWhenShown drops what still waits.
void WhenShown(std::function<void()> f);
void ForgetWhenShown();

// Marks a step under way for its scope.
class StartStepScope
{
public:
    explicit StartStepScope(StartStep step);
    ~StartStepScope();
    StartStepScope(const StartStepScope&) = delete;
    StartStepScope& operator=(const StartStepScope&) = delete;

private:
    StartStep step;
};

} // namespace kit
