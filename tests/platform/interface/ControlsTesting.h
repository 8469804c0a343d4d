// Shared by the controls' tests: an application running in a thread of its
// own, windows that record the messages they get, and a window with a menu
// bar to drive through the headless screen.
#pragma once

#include "app/Application.h"
#include "app/Message.h"
#include "interface/Headless.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/MenuTracker.h"
#include "interface/Popup.h"
#include "interface/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kit::testing {

// Messages a handler received, for the test thread to wait on.
class Recorder
{
public:
    // Called from the receiving handler's thread. It stores a copy, so the entry stays valid after
    // the handler is done with the message, and wakes any thread in WaitFor.
    void Add(const BMessage& message)
    {
        std::lock_guard<std::mutex> guard(lock);
        messages.push_back(message);
        changed.notify_all();
    }
    // Takes the first message with `what`; false when none came in time.
    bool WaitFor(uint32 what, bigtime_t timeout, BMessage* out = nullptr)
    {
        std::unique_lock<std::mutex> guard(lock);
        // Fixed once, in microseconds from now, so that other messages waking the loop do not
        // lengthen the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
        while (true) {
            // The search comes before the wait, so a message that arrived before the call is taken
            // at once.
            for (auto it = messages.begin(); it != messages.end(); ++it) {
                if (it->what == what) {
                    if (out != nullptr)
                        *out = *it;
                    // Each recorded message answers one WaitFor. Those with another code stay, in
                    // their order, for later calls.
                    messages.erase(it);
                    return true;
                }
            }
            // Gives up the lock while it sleeps, which is what lets Add get in.
            if (changed.wait_until(guard, deadline) == std::cv_status::timeout)
                return false;
        }
    }
    // Counts without waiting or removing, so messages already taken by WaitFor do not show up
    // here.
    int32 Count(uint32 what)
    {
        std::lock_guard<std::mutex> guard(lock);
        int32 n = 0;
        for (const BMessage& m : messages)
            n += m.what == what;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        messages.clear();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<BMessage> messages;
};

class TestApp : public BApplication
{
public:
    TestApp()
        : BApplication("application/x-vnd.kit-controls-test")
    { }
    void MessageReceived(BMessage* message) override
    {
        recorder.Add(*message);
        BApplication::MessageReceived(message);
    }
    Recorder recorder;
};

// The application runs for the whole test program, in its own thread.
class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The application records its signature under the data folder: a
        // scratch one, not the user's.
        char dir[] = "/tmp/kit-controls-XXXXXX";
        // mkdtemp writes the final name into dir. The variable must be set before TestApp is
        // built, which is when the folder is needed.
        if (mkdtemp(dir) != nullptr)
            setenv("XDG_DATA_HOME", dir, 1);
        app = new TestApp();
        // Run does not return until the application quits, so it needs a thread besides the one
        // that runs the tests.
        thread = std::thread([] { app->Run(); });
    }
    void TearDown() override
    {
        // The order matters: the quit message ends Run, join waits for that, and only then may the
        // object be deleted that the thread was using.
        app->PostMessage(B_QUIT_REQUESTED);
        thread.join();
        delete app;
        app = nullptr;
    }
    // Static, so that AppRecorder and the thread's lambda reach it without the environment object.
    static TestApp* app;
    std::thread thread;
};
inline TestApp* AppEnvironment::app = nullptr;
// Registers during static initialisation, before the tests run. As an inline variable it is one
// object however many test sources include this header, so there is one application per program.
// The test framework owns and deletes the environment.
inline ::testing::Environment* const kAppEnvironment
    = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Usable from SetUp until TearDown, as the pointer is null outside that span.
inline Recorder& AppRecorder()
{
    return AppEnvironment::app->recorder;
}

// A window that records every message that reaches its MessageReceived.
class RecordingWindow : public BWindow
{
public:
    RecordingWindow(BRect frame, const char* title, window_type type = B_TITLED_WINDOW)
        : BWindow(frame, title, type, 0)
    { }
    void MessageReceived(BMessage* message) override
    {
        // Recorded first and then passed on, so the normal handling still takes place.
        recorder.Add(*message);
        BWindow::MessageReceived(message);
    }
    // Quits from the test thread and waits until the window is gone.
    void Close()
    {
        // Quit wants the lock held and destroys the window, so no Unlock follows and the pointer
        // must not be used afterwards.
        Lock();
        Quit();
    }
    Recorder recorder;
};

// File: New (Ctrl+N), -, Recent > {One, Two}, Disabled (Ctrl+D), About (to be_app)
// Color (radio mode): White, Red
class MenuWindow : public RecordingWindow
{
public:
    static MenuWindow* Open()
    {
        auto* window = new MenuWindow();
        window->Show();
        // After this the menu bar is on the screen and its item frames can be used for clicks.
        kit::headless::WaitIdle();
        return window;
    }

    MenuWindow()
        : RecordingWindow(BRect(100, 100, 399, 299), "Menus")
    {
        bar = new BMenuBar(BRect(0, 0, 10, 10), "menubar");
        auto* file = new BMenu("File");
        file->AddItem(new BMenuItem("New", new BMessage('new '), 'N'));
        file->AddSeparatorItem();
        auto* recent = new BMenu("Recent");
        recent->AddItem(new BMenuItem("One", new BMessage('one ')));
        recent->AddItem(new BMenuItem("Two", new BMessage('two ')));
        file->AddItem(recent);
        auto* disabled = new BMenuItem("Disabled", new BMessage('dead'), 'D');
        disabled->SetEnabled(false);
        file->AddItem(disabled);
        auto* about = new BMenuItem("About", new BMessage('abou'));
        // Sends this item's message to the application instead of the window, so a test finds it
        // in AppRecorder.
        about->SetTarget(be_app);
        file->AddItem(about);
        bar->AddItem(file);
        auto* color = new BMenu("Color");
        // Both colours send the same code, so a test tells them apart by the mark, through
        // MarkedColor.
        color->AddItem(new BMenuItem("White", new BMessage('colr')));
        color->AddItem(new BMenuItem("Red", new BMessage('colr')));
        color->ItemAt(0)->SetMarked(true);
        color->SetRadioMode(true);
        bar->AddItem(color);
        AddChild(bar);
    }

    BRect BarFrame()
    {
        Lock();
        BRect r = bar->Frame();
        Unlock();
        return r;
    }
    BRect TitleScreenFrame(int32 index)
    {
        Lock();
        BRect r = bar->ConvertToScreen(bar->ItemAt(index)->Frame());
        Unlock();
        return r;
    }
    BPoint TitleCenter(int32 index)
    {
        BRect r = TitleScreenFrame(index);
        return BPoint(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
    }
    // The menu open at `level` (1 = under the bar), or null.
    BMenu* OpenMenu(int32 level)
    {
        // Call it with the window locked, as the helpers here do. Level 0 is the bar itself: with
        // one menu open there are two levels, so 1 gives that menu and 2 gives null.
        const auto& levels = bar->Tracker()->Navigator().Levels();
        return level < static_cast<int32>(levels.size()) ? levels[level].menu : nullptr;
    }
    BPoint ItemCenter(int32 level, int32 index)
    {
        Lock();
        // Stays at (-1, -1) when no menu is open at that level.
        BPoint p(-1, -1);
        if (BMenu* menu = OpenMenu(level)) {
            BRect r = menu->ConvertToScreen(menu->ItemAt(index)->Frame());
            p = BPoint(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
        }
        Unlock();
        return p;
    }
    bool IsTracking()
    {
        Lock();
        bool tracking = bar->IsTracking();
        Unlock();
        return tracking;
    }
    kit::Popup* PopupAt(int32 level)
    {
        Lock();
        kit::Popup* popup = bar->Tracker()->PopupAt(level);
        Unlock();
        return popup;
    }
    BRect PopupFrame(int32 level)
    {
        Lock();
        kit::Popup* popup = bar->Tracker()->PopupAt(level);
        // Read while the lock is held. Without a popup the result is a default rectangle, which
        // IsValid reports as invalid.
        BRect r = popup != nullptr ? popup->Frame() : BRect();
        Unlock();
        return r;
    }
    std::string OpenMenuName(int32 level)
    {
        Lock();
        BMenu* menu = OpenMenu(level);
        // Empty both when no menu is open there and when the menu has no name.
        std::string name = menu != nullptr && menu->Name() != nullptr ? menu->Name() : "";
        Unlock();
        return name;
    }
    int32 Highlighted(int32 level)
    {
        Lock();
        BMenu* menu = OpenMenu(level);
        // -2 stands for no open menu at that level, a value no item index can have.
        int32 index = menu != nullptr ? menu->Highlighted() : -2;
        Unlock();
        return index;
    }
    int32 MarkedColor()
    {
        Lock();
        // Color was added to the bar second, hence 1. The result is 0 for White and 1 for Red.
        BMenu* color = bar->SubmenuAt(1);
        int32 index = color->IndexOf(color->FindMarked());
        Unlock();
        return index;
    }

    // Belongs to the window once AddChild has taken it, and goes away with it.
    BMenuBar* bar = nullptr;
};

} // namespace kit::testing
