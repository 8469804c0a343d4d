// Shared by the benchmarks: a view shown in a window of its own size.
#pragma once

#include "interface/Headless.h"
#include "interface/View.h"
#include "interface/Window.h"

// Shows view in a new titled window with the view's frame and waits until
// it is on screen. The window owns the view; Lock() and Quit() end both.
inline BWindow* ShowInWindow(BView* view, const char* title)
{
    auto* window = new BWindow(view->Frame(), title, B_TITLED_WINDOW, 0);
    window->Lock();
    window->AddChild(view);
    window->Unlock();
    window->Show();
    kit::headless::WaitIdle();
    return window;
}
