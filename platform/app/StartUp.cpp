/*
 * Decides which early start-up steps run ahead of need, and starts the helper threads for them.
 * Both runners ask StartTuningOn, which reads the environment and the CPU count once and passes
 * them to StartTuningKeeps for the decision. When a step is off, RunAhead does the work inline,
 * while RunAheadJoined leaves it to its caller.
 */
#include "app/StartUp.h"

#include "app/CpuPlace.h"
#include "support/Locking.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

namespace kit {

namespace {

// Indexed by StartTuning's value, so the order must match the enum.
constexpr const char* kStepNames[] = {"fontconfig", "server", "fonts", "faces"};

} // namespace

bool StartTuningKeeps(const char* value, StartTuning step, int cpus)
{
    if (!value || !*value || !std::strcmp(value, "on"))
        return cpus > 1 && step != StartTuning::Fonts;
    if (!std::strcmp(value, "all"))
        return true;
    // "off", "none" and names unknown here keep nothing.
    const std::string_view wanted = kStepNames[static_cast<size_t>(step)];
    // Names match whole and spaces are not trimmed: for "server,fonts" and Fonts, "server" fails,
    // seven characters go, then "fonts" matches.
    std::string_view rest(value);
    while (true) {
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == wanted)
            return true;
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
}

bool StartTuningOn(StartTuning step)
{
    static const char* const value = std::getenv("KIT_START_TUNING");
    static const int cpus = UsableCpus();
    return StartTuningKeeps(value, step, cpus);
}

void RunAhead(StartTuning step, std::function<void()> work)
{
    if (!StartTuningOn(step)) {
        work();
        return;
    }
    // The capture calls CurrentCpu() on the calling thread, so the helper learns which CPU to
    // avoid.
    std::thread([work = std::move(work), maker = CurrentCpu()] {
        AvoidCpu(maker);
        work();
    }).detach();
}

bool RunAheadJoined(StartTuning step, std::function<void()> work)
{
    if (!StartTuningOn(step))
        return false;
    // Made at the first call, after the kit's own statics: destroyed, and so
    // joined, before them.
    static Mutex lock;
    static std::vector<std::jthread> threads; // under lock
    MutexLock hold(lock);
    threads.emplace_back([work = std::move(work), maker = CurrentCpu()] {
        AvoidCpu(maker);
        work();
    });
    return true;
}

} // namespace kit
