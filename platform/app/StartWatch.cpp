/*
 * Times a program's start-up and reports the step it is stuck in when no window shows within the
 * limit. WatchStartUp arms a detached thread that sleeps until StartShown wakes it or time runs
 * out. The armed and shown flags and the waiting callbacks share one mutex, while StartStepScope
 * counts steps in atomics that the expiring thread reads.
 */
#include "app/StartWatch.h"
#include "support/Locking.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <errno.h>
#include <thread>
#include <vector>

namespace kit {

namespace {

struct Watch
{
    Mutex mutex;
    std::condition_variable shownChanged;
    bool armed KIT_GUARDED_BY(mutex) = false;
    bool shown KIT_GUARDED_BY(mutex) = false;
    std::vector<std::function<void()>> waiting KIT_GUARDED_BY(mutex);
    std::atomic<int> under[3] = {0, 0, 0}; // per StartStep, how many are under way
};

Watch& TheWatch()
{
    static Watch* watch = new Watch; // outlives exit: the watch thread may still read it
    return *watch;
}

const char* Describe(StartStep step)
{
    switch (step) {
    case StartStep::Display:
        return "opening the display";
    case StartStep::Fonts:
        return "loading the font configuration";
    case StartStep::Window:
        break;
    }
    return "making its first window";
}

void Expired(StartGivenUp givenUp)
{
    Watch& w = TheWatch();
    StartStep step = StartStep::Window;
    // Display is tested first, so it is named when both steps are under way; with neither, the
    // message blames the window.
    for (StartStep s : {StartStep::Display, StartStep::Fonts})
        if (w.under[int(s)].load() > 0) {
            step = s;
            break;
        }
    const char* program = program_invocation_short_name;
    char message[200];
    std::snprintf(message, sizeof message,
        "%s: no window after %lld s of start-up, stuck %s; giving up",
        program && *program ? program : "kit",
        static_cast<long long>(std::chrono::seconds(kStartLimit).count()), Describe(step));
    givenUp(message);
}

} // namespace

void WatchStartUp(StartGivenUp givenUp)
{
    if (givenUp == nullptr)
        return;
    Watch& w = TheWatch();
    {
        MutexLock lock(w.mutex);
        // Tested and set under one lock, so two callers cannot both start a thread.
        if (w.armed || w.shown)
            return;
        w.armed = true;
    }
    std::thread([givenUp] {
        Watch& w = TheWatch();
        UniqueLock lock(w.mutex);
        // The predicate's last value decides, so a window shown just as the limit passes still
        // counts. Expired runs with the mutex held: a StartShown on another thread blocks until
        // givenUp returns.
        if (!w.shownChanged.wait_for(
                lock, kStartLimit, [&w]() KIT_REQUIRES(w.mutex) { return w.shown; }))
            Expired(givenUp);
    }).detach();
}

bool StartPending()
{
    Watch& w = TheWatch();
    MutexLock lock(w.mutex);
    return w.armed && !w.shown;
}

void StartShown()
{
    Watch& w = TheWatch();
    MutexLock lock(w.mutex);
    // Later windows stop here, so the callbacks run for the first one only.
    if (w.shown)
        return;
    w.shown = true;
    w.shownChanged.notify_all();
    // Under the lock: ForgetWhenShown waits for them to finish.
    for (auto& f : w.waiting)
        f();
    w.waiting.clear();
}

void WhenShown(std::function<void()> f)
{
    Watch& w = TheWatch();
    UniqueLock lock(w.mutex);
    if (w.armed && !w.shown) {
        w.waiting.push_back(std::move(f));
        return;
    }
    // Released first, so that f may itself call functions here that take the mutex.
    lock.Unlock();
    f();
}

void ForgetWhenShown()
{
    Watch& w = TheWatch();
    MutexLock lock(w.mutex);
    w.waiting.clear();
}

StartStepScope::StartStepScope(StartStep s)
    : step(s)
{
    // A count, not a flag: overlapping scopes of one step keep it marked until the last ends.
    TheWatch().under[int(step)]++;
}

StartStepScope::~StartStepScope()
{
    TheWatch().under[int(step)]--;
}

} // namespace kit
