#include "app/StartTrace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kit {

namespace {

enum Level { kOff, kFirstPresent, kAll };

Level ReadLevel()
{
    auto on = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && v[0] != '\0' && v[0] != '0';
    };
    if (on("KIT_TRACE_START"))
        return kAll;
    return on("KIT_TRACE_FIRST_PRESENT") ? kFirstPresent : kOff;
}

Level TheLevel()
{
    static const Level level = ReadLevel();
    return level;
}

void Print(const char* phase)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // One write per line, so that threads do not interleave inside one.
    std::fprintf(stderr, "kit-trace %lld.%06ld %s\n", static_cast<long long>(now.tv_sec),
        now.tv_nsec / 1000, phase);
}

// Before the library's other static objects (fonts among them) are built.
__attribute__((constructor(101))) void LibraryLoaded()
{
    TracePhase("libkit-loaded");
}

} // namespace

void TracePhase(const char* phase)
{
    if (TheLevel() == kAll)
        Print(phase);
}

void TraceFirstPresent()
{
    static std::atomic<bool> done{false};
    if (TheLevel() == kOff || done.exchange(true))
        return;
    Print("first-present");
}

} // namespace kit
