// CPU cost of the calendar view's redraws, on the headless server:
// a full CalendarView::Invalidate (header and grid) at two sizes, one pulse
// of a view that follows today (the same second again, and a new second
// each pulse as a running clock has), and the allocations of one grid Draw.
#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "ShowInWindow.h"
#include "YYMMDD.h"

#include "interface/Window.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>

namespace {

// Allocations made by the thread that measures, while it measures: all of
// them, and those the calendar's own code makes (its direct caller lies in
// the edition library; the rest are the kit's).
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long displayAllocations = 0;
const void* displayImage = nullptr;
const void* runtimeImage = nullptr; // operator new[] and friends pass through it

// The clock the calendar reads: the real one, or while set a second that
// the benchmark moves on itself. time() is looked up through the process's
// symbols, so this definition stands in for the C library's.
std::atomic<time_t> fakeNow{0};

const void* ImageOf(const void* address)
{
    Dl_info info;
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// A following view (today's month) of the given size, shown in a window.
struct Shown
{
    Shown(float width, float height)
    {
        const TodaySnapshot today = getTodaySnapshot();
        view = new CalendarView(
            BRect(0, 0, width - 1, height - 1), "CalendarView", today.month, today.year);
        window = ShowInWindow(view, "bench");
        // No pulses of its own while measured: the benchmark drives them.
        window->Lock();
        window->SetPulseRate(0);
        window->Unlock();
    }
    ~Shown()
    {
        window->Lock();
        window->Quit();
    }
    CalendarView* view;
    BWindow* window;
};

// One measured pulse, a function of its own so that bench/pulse-cost can
// count its instructions alone (callgrind --toggle-collect).
[[gnu::noinline]] void MeasuredPulse(CalendarView* view)
{
    view->timerView->Pulse();
    asm volatile("" ::: "memory");
}

void BM_FullInvalidate(benchmark::State& state)
{
    Shown shown(state.range(0), state.range(1));
    for (auto _ : state) {
        shown.window->Lock();
        shown.view->Invalidate();
        shown.window->Unlock();
    }
}
BENCHMARK(BM_FullInvalidate)->Args({200, 180})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_FollowingPulse(benchmark::State& state)
{
    Shown shown(200, 180);
    shown.view->timerView->Pulse();
    for (auto _ : state)
        MeasuredPulse(shown.view);
}
BENCHMARK(BM_FollowingPulse)->Unit(benchmark::kMicrosecond);

// A following pulse whose clock line is new each time: only its seconds
// (and every minute its minutes) differ from the line before.
void BM_FollowingPulseNewSecond(benchmark::State& state)
{
    Shown shown(200, 180);
    fakeNow = 1735689600;           // 2025-01-01 00:00:00 UTC
    shown.view->timerView->Pulse(); // moves the grid to that day, once
    // The clock's second line shapes all its digits ahead, once: what every
    // later second costs is measured from the third.
    fakeNow += 1;
    shown.view->timerView->Pulse();
    for (auto _ : state) {
        fakeNow += 1;
        MeasuredPulse(shown.view);
    }
    fakeNow = 0;
}
BENCHMARK(BM_FollowingPulseNewSecond)->Unit(benchmark::kMicrosecond);

void BM_GridDrawAllocations(benchmark::State& state)
{
    Shown shown(200, 180);
    const BRect bounds = shown.view->Bounds();
    displayImage = ImageOf(reinterpret_cast<const void*>(&GetSizeIndex));
    runtimeImage = ImageOf(
        reinterpret_cast<const void*>(static_cast<void* (*)(std::size_t)>(&::operator new[])));
    long counted = 0;
    long countedDisplay = 0;
    long draws = 0;
    for (auto _ : state) {
        shown.window->Lock();
        allocations = 0;
        displayAllocations = 0;
        counting = true;
        shown.view->daysView->Draw(bounds);
        counting = false;
        counted += allocations;
        countedDisplay += displayAllocations;
        shown.window->Unlock();
        draws++;
    }
    const double perDraw = draws ? 1.0 / draws : 0;
    state.counters["allocs_per_draw"] = counted * perDraw;
    state.counters["display_allocs_per_draw"] = countedDisplay * perDraw;
    if (countedDisplay != 0)
        state.SkipWithError("the grid's own code allocated while drawing");
    else if (counted != 0)
        state.SkipWithError("the kit allocated while drawing the grid");
}
BENCHMARK(BM_GridDrawAllocations)->Unit(benchmark::kMicrosecond);

} // namespace

extern "C" time_t time(time_t* out) noexcept
{
    time_t now = fakeNow;
    if (now == 0) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        now = ts.tv_sec;
    }
    if (out)
        *out = now;
    return now;
}

// GCC takes the replaced pair below for a mismatch of new and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (counting) {
        counting = false; // backtrace and dladdr may allocate themselves
        allocations++;
        void* frames[4];
        const int depth = backtrace(frames, 4);
        int caller = 1;
        while (caller < depth - 1 && ImageOf(frames[caller]) == runtimeImage)
            caller++;
        if (caller < depth && ImageOf(frames[caller]) == displayImage)
            displayAllocations++;
        counting = true;
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char** argv)
{
    setenv("KIT_SERVER", "headless", 0);
    setenv("KIT_SCREEN", "2000x1200", 0);
    setenv("TZ", "UTC", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
