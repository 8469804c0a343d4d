// Test helper: a CalendarApplication whose loop runs in a thread of its own
// on the headless server, with ways to wait until it and its windows have
// served what they were sent, and to reach the menus as a user would.
#pragma once

#include "CalendarApp.h"
#include "CalendarView.h"
#include "CalendarWindow.h"
#include "TempEnv.h"
#include "Waiting.h"

#include "app/Handler.h"
#include "app/Message.h"
#include "interface/Headless.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/WindowList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers 'sync' once every message queued before it has been served.
class SyncHandler : public BHandler
{
public:
    SyncHandler()
        : BHandler("sync")
    { }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != 'sync') {
            BHandler::MessageReceived(message);
            return;
        }
        std::lock_guard lock(mutex);
        served++;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    int served = 0;
};

class RunningApp
{
public:
    RunningApp(int32 month, int32 year)
    {
        app = new CalendarApplication(month, year);
        app->Lock();
        app->AddHandler(sync.get());
        app->Unlock();
        // The thread touches only what it is given, so that it can be left
        // behind (see Stop) without reaching into a destroyed RunningApp.
        loop = std::thread([app = app, ended = ended] {
            app->Run();
            std::lock_guard lock(ended->mutex);
            ended->done = true;
            ended->changed.notify_all();
        });
        if (!Settle())
            ADD_FAILURE() << "the application did not settle after starting";
    }

    ~RunningApp()
    {
        Stop();
        if (abandoned)
            return;
        app->Lock();
        app->RemoveHandler(sync.get());
        app->Unlock();
        delete app;
    }

    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    // Waits until the application has served everything queued so far;
    // false if it has not within the limit.
    bool SyncApp()
    {
        std::unique_lock lock(sync->mutex);
        const int target = sync->served + 1;
        lock.unlock();
        BMessage message('sync');
        app->PostMessage(&message, sync.get());
        lock.lock();
        return sync->changed.wait_for(lock, kWaitLimit, [&] { return sync->served >= target; });
    }

    // Windows, then the application, then the windows again: enough for a
    // command to pass from a window to the application and on to a window.
    bool Settle()
    {
        const bool windows = kit::headless::WaitIdle();
        const bool application = SyncApp();
        return kit::headless::WaitIdle() && windows && application;
    }

    // Waits for the loop to end by itself, as the last window's close ends
    // it; false if it has not within the limit (it is then told to quit).
    bool WaitForEnd()
    {
        if (!LoopEnded(kWaitLimit)) {
            Stop();
            return false;
        }
        loop.join();
        return true;
    }

    // The test's own folders (see TempEnv), removed with it.
    const TempEnv& Env() const { return env; }

    CalendarApplication* app = nullptr;

private:
    // Set by the loop's thread once Run() has returned.
    struct LoopEnd
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };

    bool LoopEnded(std::chrono::steady_clock::duration limit)
    {
        std::unique_lock lock(ended->mutex);
        return ended->changed.wait_for(lock, limit, [&] { return ended->done; });
    }

    // Tells a running loop to quit and joins it. A loop that will not end
    // even then is left running with its application, never deleted under
    // it, so that the test fails instead of hanging.
    void Stop()
    {
        if (!loop.joinable())
            return;
        app->PostMessage(B_QUIT_REQUESTED);
        if (LoopEnded(kWaitLimit)) {
            loop.join();
            return;
        }
        ADD_FAILURE() << "the application's loop did not end when told to quit";
        loop.detach();
        abandoned = true;
        static_cast<void>(sync.release()); // the loop may still serve it
    }

    TempEnv env;
    std::unique_ptr<SyncHandler> sync = std::make_unique<SyncHandler>();
    std::shared_ptr<LoopEnd> ended = std::make_shared<LoopEnd>();
    std::thread loop;
    bool abandoned = false;
};

// The item at `index` of the menu bar's menu `title`; the window locked.
inline BMenuItem* MenuItemOf(BWindow* window, const char* title, int32 index)
{
    BMenuBar* bar = static_cast<BMenuBar*>(window->FindView("menubar"));
    for (int32 i = 0; bar != nullptr && i < bar->CountItems(); i++) {
        BMenuItem* titleItem = bar->ItemAt(i);
        if (std::string(titleItem->Label()) == title && titleItem->Submenu() != nullptr)
            return titleItem->Submenu()->ItemAt(index);
    }
    return nullptr;
}

// Chooses a menu item as a click would: the item sends its message.
inline void Choose(BWindow* window, BMenuItem* item)
{
    window->Lock();
    item->Invoke();
    window->Unlock();
}

// The running calendar windows, left to right (the cascade's order).
inline std::vector<CalendarWindow*> RunningCalendarWindows()
{
    std::vector<CalendarWindow*> found;
    kit::ForEachWindow([&](BWindow* window) {
        if (CalendarWindow* calendar = dynamic_cast<CalendarWindow*>(window))
            found.push_back(calendar);
    });
    std::sort(found.begin(), found.end(),
        [](CalendarWindow* a, CalendarWindow* b) { return a->Frame().left < b->Frame().left; });
    return found;
}
