// Waiting in tests: for a condition that another thread makes true, and
// for a window's lock around a few reads or writes.
#pragma once

#include "interface/Headless.h"
#include "interface/Window.h"

#include <chrono>
#include <cstddef>
#include <thread>
#include <type_traits>

// How long a test waits for what should take a moment before it gives up:
// a safety net against hanging, never a measurement.
inline constexpr std::chrono::seconds kWaitLimit{20};

// Polls pred until it holds; false if it still does not after limit.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::steady_clock::duration limit = kWaitLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Runs f with the window locked and gives back what it returns, if anything.
template <class F> auto WithLock(BWindow* window, F f)
{
    window->Lock();
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        window->Unlock();
    } else {
        auto result = f();
        window->Unlock();
        return result;
    }
}

// The windows on screen; popups (menus, drag outlines) only when asked for.
inline size_t VisibleWindows(bool popups)
{
    size_t count = 0;
    for (const auto& info : kit::headless::Windows())
        count += !info.hidden && (popups || !info.popup) ? 1 : 0;
    return count;
}
