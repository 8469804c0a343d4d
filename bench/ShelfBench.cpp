// A shelf taking, moving and dropping one replicant of many views: the cost
// of the window's tree bookkeeping and of the visible regions it redraws
// with. Headless.
#include "app/Message.h"
#include "interface/Headless.h"
#include "interface/Shelf.h"
#include "interface/View.h"
#include "interface/Window.h"

#include <benchmark/benchmark.h>

namespace {

enum Layout { kGrid, kStacked };

// The archive of a view of 600 x 500 holding count children: in a grid of
// small cells, or all on one spot (each hides the ones below).
BMessage ManyViews(int count, Layout layout)
{
    BView root(BRect(0, 0, 599, 499), "many", B_FOLLOW_NONE, B_WILL_DRAW);
    int columns = 200;
    for (int i = 0; i < count; ++i) {
        float x = layout == kGrid ? float(i % columns) * 3 : 10;
        float y = layout == kGrid ? float(i / columns) * 3 : 10;
        root.AddChild(new BView(BRect(x, y, x + 2, y + 2), "cell", B_FOLLOW_NONE, B_WILL_DRAW));
    }
    BMessage archive;
    root.Archive(&archive, true);
    return archive;
}

// Add, move and remove, each drawn to the back buffer.
void BM_ShelfReplicant(benchmark::State& state)
{
    BMessage archive = ManyViews(int(state.range(0)), Layout(state.range(1)));
    auto* window = new BWindow(BRect(0, 0, 799, 599), "shelf", B_TITLED_WINDOW, 0);
    window->Lock();
    auto* container = new BView(window->Bounds(), "container", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(container);
    auto* shelf = new BShelf(container);
    window->Unlock();
    window->Show();
    kit::headless::WaitIdle();
    window->Lock();
    for (auto _ : state) {
        BPoint at(20, 20);
        shelf->AddReplicant(&archive, &at);
        window->UpdateIfNeeded();
        shelf->MoveReplicant(shelf->ReplicantAt(0), BPoint(60, 40));
        window->UpdateIfNeeded();
        shelf->DeleteReplicant(0);
        window->UpdateIfNeeded();
    }
    delete shelf;
    window->Quit();
}
BENCHMARK(BM_ShelfReplicant)
    ->ArgsProduct({{1000, 3000, 10000, 30000}, {kGrid, kStacked}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
