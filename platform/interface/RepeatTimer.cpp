/*
 * One worker thread waits on a condition variable for either the deadline or a change of state.
 * Start and Stop change the shared fields under the lock, raise generation and wake the thread,
 * which drops its old wait and reads the fields anew. The thread is made by the first Start,
 * survives Stop and is joined by the destructor.
 */
#include "interface/RepeatTimer.h"

#include "app/Looper.h"

#include <chrono>

namespace kit {

RepeatTimer::~RepeatTimer()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        quitting = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void RepeatTimer::Start(const BMessenger& messenger, uint32 code, bigtime_t us)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        target = messenger;
        what = code;
        // A period of zero or less becomes 1000 microseconds, so the loop can't spin.
        period = us > 0 ? us : 1000;
        running = true;
        generation++;
        if (!thread.joinable())
            thread = std::thread([this] { Loop(); });
    }
    wake.notify_all();
}

void RepeatTimer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        running = false;
        generation++;
    }
    wake.notify_all();
}

bool RepeatTimer::IsRunning() const
{
    std::lock_guard<std::mutex> guard(lock);
    return running;
}

void RepeatTimer::Loop()
{
    kit::NameThisThread("kit repeat");
    std::unique_lock<std::mutex> guard(lock);
    while (!quitting) {
        if (!running) {
            wake.wait(guard);
            continue;
        }
        uint64 seen = generation;
        // Counted from the end of the last send, so a slow send delays later ticks.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(period);
        bool changed
            = wake.wait_until(guard, deadline, [&] { return quitting || generation != seen; });
        if (changed)
            continue;
        BMessenger to = target;
        uint32 code = what;
        // Posting takes the target's queue lock: never while holding ours.
        guard.unlock();
        if (to.SendMessage(code) != B_OK) {
            // A Start during the send raised generation; its new target must not be stopped by the
            // old one's failure.
            guard.lock();
            if (generation == seen)
                running = false;
            continue;
        }
        guard.lock();
    }
}

} // namespace kit
