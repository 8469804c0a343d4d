// CPU cost of the calendar view's redraws, on the headless server:
// a full CalendarView::Invalidate (header and grid) at two sizes, one pulse
// of a view that follows today, and the allocations of one grid Draw.
#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "YYMMDD.h"

#include "interface/Headless.h"
#include "interface/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace {

// Allocations made by the thread that measures, while it measures.
thread_local bool counting = false;
thread_local long allocations = 0;

// A following view (today's month) of the given size, shown in a window.
struct Shown
{
    Shown(float width, float height)
    {
        getToday();
        const TodaySnapshot today = lastTodaySnapshot();
        view = new CalendarView(
            BRect(0, 0, width - 1, height - 1), "CalendarView", today.month, today.year);
        window = new BWindow(BRect(0, 0, width - 1, height - 1), "bench", B_TITLED_WINDOW, 0);
        window->Lock();
        window->AddChild(view);
        window->Unlock();
        window->Show();
        kit::headless::WaitIdle();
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
    for (auto _ : state)
        shown.view->timerView->Pulse();
}
BENCHMARK(BM_FollowingPulse)->Unit(benchmark::kMicrosecond);

void BM_GridDrawAllocations(benchmark::State& state)
{
    Shown shown(200, 180);
    const BRect bounds = shown.view->Bounds();
    long counted = 0;
    long draws = 0;
    for (auto _ : state) {
        shown.window->Lock();
        allocations = 0;
        counting = true;
        shown.view->daysView->Draw(bounds);
        counting = false;
        counted += allocations;
        shown.window->Unlock();
        draws++;
    }
    state.counters["allocs_per_draw"] = draws ? static_cast<double>(counted) / draws : 0;
    if (counted != 0)
        state.SkipWithError("a grid Draw allocated");
}
BENCHMARK(BM_GridDrawAllocations)->Unit(benchmark::kMicrosecond);

} // namespace

void* operator new(std::size_t size)
{
    if (counting)
        allocations++;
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
