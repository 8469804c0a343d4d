// Test helper: a CalendarApplication whose loop runs in a thread of its own
// on the headless server, with ways to wait until it and its windows have
// served what they were sent, and to reach the menus as a user would.
#pragma once

#include "CalendarApp.h"
#include "CalendarView.h"
#include "CalendarWindow.h"

#include "app/Handler.h"
#include "app/Message.h"
#include "interface/Headless.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/WindowList.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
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
        char pattern[] = "/tmp/shell-test-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/data");
        std::filesystem::create_directories(root + "/run");
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);

        app = new CalendarApplication(month, year);
        app->Lock();
        app->AddHandler(&sync);
        app->Unlock();
        loop = std::thread([this] { app->Run(); });
        Settle();
    }

    ~RunningApp()
    {
        if (loop.joinable()) {
            app->PostMessage(B_QUIT_REQUESTED);
            loop.join();
        }
        app->Lock();
        app->RemoveHandler(&sync);
        app->Unlock();
        delete app;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    // Waits until the application has served everything queued so far.
    void SyncApp()
    {
        std::unique_lock lock(sync.mutex);
        const int target = sync.served + 1;
        lock.unlock();
        BMessage message('sync');
        app->PostMessage(&message, &sync);
        lock.lock();
        sync.changed.wait_for(
            lock, std::chrono::seconds(20), [&] { return sync.served >= target; });
    }

    // Windows, then the application, then the windows again: enough for a
    // command to pass from a window to the application and on to a window.
    void Settle()
    {
        kit::headless::WaitIdle();
        SyncApp();
        kit::headless::WaitIdle();
    }

    // Ends the loop (as the last window's close does) and waits for it.
    bool WaitForEnd()
    {
        loop.join();
        return true;
    }

    // The open calendar windows, in the order the screen stacks them.
    std::vector<kit::headless::WindowInfo> CalendarWindows(const char* title) const
    {
        std::vector<kit::headless::WindowInfo> found;
        for (const auto& info : kit::headless::Windows()) {
            if (info.title == title && !info.popup)
                found.push_back(info);
        }
        return found;
    }

    CalendarApplication* app = nullptr;

private:
    std::string root;
    SyncHandler sync;
    std::thread loop;
};

// The item at `index` of the menu bar's menu `title` (of the Font menu's
// family `family` when given), found with the window locked.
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

// Runs f with the window locked and gives back what it returns.
template <class F> auto WithLock(BWindow* window, F f)
{
    window->Lock();
    auto result = f();
    window->Unlock();
    return result;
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
