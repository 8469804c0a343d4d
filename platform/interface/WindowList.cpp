/*
 * Keeps one process-wide set of registered windows behind a mutex, to find the one that came
 * forward last and to wait until windows have caught up with an idle token. Stamps and tokens live
 * in the windows as atomics. Waiters sleep on the condition variable and recheck when a window is
 * removed or NotifyIdle runs.
 */
#include "interface/WindowList.h"
#include "support/Locking.h"

#include "app/DisplayHooks.h"
#include "interface/Accessible.h"
#include "interface/Window.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace kit {

namespace {
struct List
{
    kit::Mutex mutex;
    std::condition_variable cond;
    std::set<BWindow*> windows KIT_GUARDED_BY(mutex);
};
List& L()
{
    static List* l = new List; // outlives every window thread
    return *l;
}

void ActivateFront()
{
    kit::MutexLock lock(L().mutex);
    BWindow* front = nullptr;
    // Stamp 0 never wins: of 0, 500 and 900, the window with 900 is chosen.
    for (BWindow* w : L().windows)
        if (w->FrontStamp() > 0 && (!front || w->FrontStamp() > front->FrontStamp()))
            front = w;
    // Posted, not called: this runs on a listener's thread, and the list
    // stays locked only for the choice.
    if (front)
        front->PostMessage(BWindow::kMsgActivate);
}

} // namespace

void RegisterWindow(BWindow* w)
{
    SetFrontWindowHook(&ActivateFront);
    {
        kit::MutexLock lock(L().mutex);
        L().windows.insert(w);
    }
    if (AccessibleSink* sink = CurrentAccessibleSink())
        sink->WindowsChanged();
}

void UnregisterWindow(BWindow* w)
{
    {
        kit::MutexLock lock(L().mutex);
        L().windows.erase(w);
    }
    L().cond.notify_all();
    if (AccessibleSink* sink = CurrentAccessibleSink())
        sink->WindowsChanged();
}

void ForEachWindow(const std::function<void(BWindow*)>& f)
{
    kit::MutexLock lock(L().mutex);
    for (BWindow* w : L().windows)
        f(w);
}

void NotifyIdle()
{
    {
        // The token is stored without this mutex. Taking it briefly means a waiter has either yet
        // to check or is already asleep, so the notify cannot fall between its check and its
        // sleep.
        kit::MutexLock lock(L().mutex);
    }
    L().cond.notify_all();
}

bool WaitForIdle(uint64 token, int timeoutMs)
{
    kit::UniqueLock lock(L().mutex);
    return L().cond.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [token]() KIT_REQUIRES(L().mutex) {
            // With token 5, windows at 5 and 4 keep it waiting; an empty list passes at once.
            for (BWindow* w : L().windows)
                if (w->IdleToken() < token)
                    return false;
            return true;
        });
}

bool WaitForIdle(uint64 token, int timeoutMs, const std::vector<BWindow*>& sent)
{
    kit::UniqueLock lock(L().mutex);
    return L().cond.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [&]() KIT_REQUIRES(L().mutex) {
            // Membership is tested before w is dereferenced, since it may have been unregistered
            // and deleted.
            for (BWindow* w : sent)
                if (L().windows.count(w) != 0 && w->IdleToken() < token)
                    return false;
            return true;
        });
}

} // namespace kit
