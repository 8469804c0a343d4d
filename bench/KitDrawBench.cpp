// Redraw and measuring costs of the kit. Headless by default; run under a
// display to include presenting through the X11 server.
#include "interface/Font.h"
#include "interface/Headless.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/Fonts.h"

#include "ShowInWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// A month grid as the calendar draws it: 42 cells, 39 short strings, 10 lines.
class GridView : public BView
{
public:
    explicit GridView(BRect frame)
        : BView(frame, "grid", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    { }
    void Draw(BRect) override
    {
        BRect b = Bounds();
        // BRect edges are inclusive, so Width() is one less than the pixel count: a 200 x 180 view
        // gives cells of 200 / 7 = 28.6 by (180 - 40) / 6 = 23.3 under a strip 40 high.
        float cw = (b.Width() + 1) / 7, ch = (b.Height() + 1 - 40) / 6;
        SetHighColor(128, 255, 128);
        FillRect(b);
        SetHighColor(255, 255, 255);
        for (int i = 0; i < 42; ++i) {
            float x = (i % 7) * cw, y = 40 + (i / 7) * ch;
            // The fill stays one unit inside the cell on every side, so the green background shows
            // between cells.
            FillRect(BRect(x + 1, y + 1, x + cw - 1, y + ch - 1));
        }
        SetHighColor(0, 0, 0);
        for (int i = 1; i <= 6; ++i)
            StrokeLine(BPoint(i * cw, 40), BPoint(i * cw, b.bottom));
        for (int i = 1; i <= 4; ++i)
            StrokeLine(BPoint(0, 40 + i * ch), BPoint(b.right, 40 + i * ch));
        SetDrawingMode(B_OP_OVER);
        SetFontSize(ch > 30 ? 18 : 10);
        static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        for (int i = 0; i < 7; ++i)
            DrawString(days[i], BPoint(i * cw + 2, 36));
        char buf[8];
        for (int d = 1; d <= 31; ++d) {
            std::snprintf(buf, sizeof buf, "%d", d);
            // Day 1 lands in cell 3 (row 0, column 3) and day 31 in cell 33 (row 4, column 5),
            // well within the 42 cells.
            int cell = d + 2;
            DrawString(buf, BPoint((cell % 7) * cw + cw / 2 - 4, 40 + (cell / 7) * ch + ch / 2));
        }
        DrawString("June - 1999", BPoint(4, 16));
        // The drawing mode belongs to the view and outlasts this call, so it is put back for the
        // fills of the next Draw.
        SetDrawingMode(B_OP_COPY);
    }
};

// A grid of width x height (the benchmark's two arguments), redrawn whole.
void BM_Redraw(benchmark::State& state)
{
    auto* view = new GridView(BRect(0, 0, state.range(0) - 1, state.range(1) - 1));
    BWindow* window = ShowInWindow(view, "bench");
    // Held through the whole loop, so the window's own thread cannot handle the updates between
    // these calls.
    window->Lock();
    for (auto _ : state) {
        view->Invalidate();
        window->UpdateIfNeeded(); // fill, then Draw
        window->Sync();           // to the screen
    }
    window->Quit();
}
// Process CPU time takes in work done on other threads, which the benchmark thread's own time
// would miss.
BENCHMARK(BM_Redraw)
    ->Args({200, 180})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

// What a clock does each second: a strip with a new line of text, presented.
void BM_ClockStrip(benchmark::State& state)
{
    auto* view = new BView(BRect(0, 0, 199, 179), "v", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    BWindow* window = ShowInWindow(view, "clock");
    window->Lock();
    int second = 0;
    char text[64];
    for (auto _ : state) {
        // With second at 3661 this prints 00:01:01: the text starts over after 3600 iterations and
        // is new each time until then.
        std::snprintf(
            text, sizeof text, "Wed Jan  1 00:%02d:%02d 2025", second / 60 % 60, second % 60);
        ++second;
        view->SetHighColor(128, 255, 128);
        view->FillRect(BRect(0, 0, 199, 21));
        view->SetHighColor(0, 0, 0);
        view->DrawString(text, BPoint(4, 16));
        view->Sync();
    }
    window->Quit();
}
BENCHMARK(BM_ClockStrip)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_StringWidthCached(benchmark::State& state)
{
    BFont font(be_plain_font);
    // Measured once ahead of the loop, so the timed calls are repeats of a known string.
    font.StringWidth("Wed Jan  1 00:00:00 2025");
    for (auto _ : state)
        benchmark::DoNotOptimize(font.StringWidth("Wed Jan  1 00:00:00 2025"));
}
BENCHMARK(BM_StringWidthCached);

void BM_StringWidthFresh(benchmark::State& state)
{
    // Taken outside the loop, so the timing covers the measuring alone, on the same string as the
    // cached case.
    kit::FontSpec spec = be_plain_font->Spec();
    for (auto _ : state)
        benchmark::DoNotOptimize(kit::TextWidthUncached(spec, "Wed Jan  1 00:00:00 2025", -1));
}
BENCHMARK(BM_StringWidthFresh);

} // namespace

BENCHMARK_MAIN();
