#include "interface/WindowList.h"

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
    std::mutex mutex;
    std::condition_variable cond;
    std::set<BWindow*> windows;
};
List& L()
{
    static List* l = new List; // outlives every window thread
    return *l;
}

void ActivateFront()
{
    std::lock_guard lock(L().mutex);
    BWindow* front = nullptr;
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
        std::lock_guard lock(L().mutex);
        L().windows.insert(w);
    }
    if (AccessibleSink* sink = CurrentAccessibleSink())
        sink->WindowsChanged();
}

void UnregisterWindow(BWindow* w)
{
    {
        std::lock_guard lock(L().mutex);
        L().windows.erase(w);
    }
    L().cond.notify_all();
    if (AccessibleSink* sink = CurrentAccessibleSink())
        sink->WindowsChanged();
}

void ForEachWindow(const std::function<void(BWindow*)>& f)
{
    std::lock_guard lock(L().mutex);
    for (BWindow* w : L().windows)
        f(w);
}

void NotifyIdle()
{
    {
        std::lock_guard lock(L().mutex);
    }
    L().cond.notify_all();
}

bool WaitForIdle(uint64 token, int timeoutMs)
{
    std::unique_lock lock(L().mutex);
    return L().cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [token] {
        for (BWindow* w : L().windows)
            if (w->IdleToken() < token)
                return false;
        return true;
    });
}

bool WaitForIdle(uint64 token, int timeoutMs, const std::vector<BWindow*>& sent)
{
    std::unique_lock lock(L().mutex);
    return L().cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (BWindow* w : sent)
            if (L().windows.count(w) != 0 && w->IdleToken() < token)
                return false;
        return true;
    });
}

} // namespace kit
