#include "interface/PulseTimer.h"

#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/Window.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace kit {

namespace {

struct Entry
{
    bigtime_t rate = 0;
    std::chrono::steady_clock::time_point due;
    int64 wallTarget = 0; // whole-second rates: the wall-clock time aimed at
    bool pending = false; // posted, not yet served
};

int64 WallMicros(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

void Schedule(
    Entry& e, std::chrono::steady_clock::time_point now, std::chrono::system_clock::time_point wall)
{
    e.due = PulseTimer::NextDeadline(e.rate, now, wall);
    if (e.rate % 1000000 == 0)
        e.wallTarget = WallMicros(wall)
            + std::chrono::duration_cast<std::chrono::microseconds>(e.due - now).count();
}

struct State
{
    std::mutex mutex;
    std::condition_variable cond;
    std::map<BWindow*, Entry> windows;
    bool running = false;
};

State& S()
{
    static State* s = new State; // the thread may outlive static destruction
    return *s;
}

} // namespace

PulseTimer& PulseTimer::Get()
{
    static PulseTimer t;
    return t;
}

std::chrono::steady_clock::time_point PulseTimer::NextDeadline(bigtime_t rate,
    std::chrono::steady_clock::time_point now, std::chrono::system_clock::time_point wallNow)
{
    using namespace std::chrono;
    if (rate % 1000000 != 0)
        return now + microseconds(rate);
    // Phase-locked: the wall clock's next (second + 15 ms) at least one rate
    // after the last such point, turned into a monotonic deadline so that
    // sleeping is immune to clock steps.
    int64 wall = duration_cast<microseconds>(wallNow.time_since_epoch()).count();
    int64 base = (wall - kPhase) / 1000000 * 1000000 + kPhase;
    if (wall - kPhase < 0)
        base = -1000000 + kPhase;
    int64 target = base + rate;
    return now + microseconds(target - wall);
}

void PulseTimer::Set(BWindow* window, bigtime_t rate)
{
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (rate <= 0) {
        s.windows.erase(window);
    } else {
        Entry& e = s.windows[window];
        e.rate = rate;
        Schedule(e, std::chrono::steady_clock::now(), std::chrono::system_clock::now());
        if (!s.running) {
            s.running = true;
            std::thread([] { PulseTimer::Get().Loop(); }).detach();
        }
    }
    s.cond.notify_all();
}

void PulseTimer::Served(BWindow* window)
{
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    if (it != s.windows.end())
        it->second.pending = false;
}

void PulseTimer::Loop()
{
    State& s = S();
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.windows.empty()) {
            s.cond.wait(lock);
            continue;
        }
        auto next = std::chrono::steady_clock::time_point::max();
        for (auto& [w, e] : s.windows)
            next = std::min(next, e.due);
        if (std::chrono::steady_clock::now() < next) {
            s.cond.wait_until(lock, next);
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        auto wall = std::chrono::system_clock::now();
        for (auto& [w, e] : s.windows) {
            if (e.due > now)
                continue;
            int64 early = e.wallTarget - WallMicros(wall);
            if (e.rate % 1000000 == 0 && early > 1000 && early < e.rate) {
                // The wall clock runs behind the monotonic one: never fire
                // before the second has really turned.
                e.due = now + std::chrono::microseconds(early);
                continue;
            }
            if (!e.pending) {
                e.pending = true;
                w->PostMessage(B_PULSE);
            }
            Schedule(e, now, wall);
        }
    }
}

} // namespace kit
