// The header: title or live line, its two drawing modes, the pulse rate it
// gets from its view, and the day-change check.
#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "Edition.h"
#include "HeaderTexts.h"
#include "ShownView.h"
#include "StringLabel.h"
#include "YYMMDD.h"

#include "app/Message.h"
#include "interface/Bitmap.h"

#include "NotToday.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Whether the header shows text (dark pixels) in the band of its baseline,
// in the `width` pixels from x on.
bool HeaderHasTextFrom(const ShownView& shown, float x, float width = 40)
{
    for (float y = 6; y <= 20; y++) {
        for (float px = x; px < x + width; px++) {
            if (IsDark(shown.Pixel(px, y)))
                return true;
        }
    }
    return false;
}

} // namespace

TEST(Header, TitleForAnotherMonthDrawnDirectly)
{
    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    ShownView shown(view);
    shown.Locked([&] { view->Invalidate(); });

    TimerView& header = *view->timerView;
    EXPECT_EQ(header.drawView, nullptr);
    EXPECT_EQ(header.bitmap, nullptr);
    EXPECT_EQ(header.Bounds().Height(), 22);
    ASSERT_NE(header.monthLabel, nullptr);
    EXPECT_EQ(header.monthLabel->text, Title(view->month, view->year, view->cellWidth));
    EXPECT_EQ(header.monthLabel->origin, BPoint(14, 18));
    EXPECT_EQ(header.monthLabel->drawPoint, BPoint(14, 18));
    EXPECT_EQ(header.monthLabel->size, 14);
    EXPECT_EQ(header.monthLabel->align, B_ALIGN_LEFT);
    EXPECT_EQ(shown.window->PulseRate(), 0);

    EXPECT_EQ(shown.Pixel(2, 2), (rgb_color{128, 255, 128, 255}));
    EXPECT_TRUE(HeaderHasTextFrom(shown, 14));
    for (float y = 0; y <= 21; y++)
        EXPECT_FALSE(IsDark(shown.Pixel(12, y))) << y;
}

TEST(Header, ReturningToTodaysMonthShowsTheLiveLine)
{
    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    ShownView shown(view);
    shown.Locked([&] {
        const TodaySnapshot today = getTodaySnapshot();
        view->month = today.month;
        view->year = today.year;
        view->Invalidate();
    });
    EXPECT_TRUE(view->thisYearMonth);
    EXPECT_EQ(shown.window->PulseRate(), 1000000);
    // The live line starts at x = 4, left of where a title would.
    EXPECT_TRUE(HeaderHasTextFrom(shown, 4, 9));

    shown.Locked([&] {
        view->year = kNotToday;
        view->Invalidate();
    });
    EXPECT_FALSE(view->thisYearMonth);
    EXPECT_EQ(shown.window->PulseRate(), 0);
}

TEST(Header, DayChangeCheckMovesTheView)
{
    const TodaySnapshot today = getTodaySnapshot();
    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", today.month, today.year);
    ShownView shown(view);
    ASSERT_TRUE(view->thisYearMonth);
    shown.Locked([&] {
        // As if the view had last taken the date a month and a day ago.
        view->syncDay = 0;
        view->month = today.month % 12 + 1;
        view->year = today.year - 1;
        view->timerView->Draw(view->timerView->Bounds());
    });
    const TodaySnapshot now = lastTodaySnapshot();
    EXPECT_EQ(view->syncDay, now.day);
    EXPECT_EQ(view->month, now.month);
    EXPECT_EQ(view->year, now.year);
    EXPECT_TRUE(view->thisYearMonth);
}

TEST(Header, RebuiltViewComposesOffScreen)
{
    CalendarView original(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    original.viewColor = {255, 200, 128, 0};
    BMessage archive;
    original.Archive(&archive);
    auto* view = static_cast<CalendarView*>(CalendarView::Instantiate(&archive));
    ASSERT_NE(view, nullptr);
    ShownView shown(view);
    shown.Locked([&] { view->Invalidate(); });

    TimerView& header = *view->timerView;
    ASSERT_NE(header.drawView, nullptr);
    ASSERT_NE(header.bitmap, nullptr);
    EXPECT_TRUE(header.bitmap->IsValid());
    EXPECT_EQ(header.bitmap->Bounds(), BRect(0, 0, 200, 22));
    EXPECT_EQ(shown.Pixel(2, 2), (rgb_color{255, 200, 128, 255}));
    EXPECT_TRUE(HeaderHasTextFrom(shown, 14));

    // Widening the header widens the drawing view, not the bitmap.
    shown.Locked([&] {
        shown.window->ResizeTo(300, 180);
        view->ResizeTo(300, 180);
    });
    EXPECT_EQ(header.drawView->Bounds().Width(), 300);
    EXPECT_EQ(header.bitmap->Bounds().Width(), 200);
}

TEST(Header, WindowViewWithResizeModeNoneComposesOffScreen)
{
    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    view->SetResizingMode(B_FOLLOW_NONE);
    ShownView shown(view);
    EXPECT_NE(view->timerView->drawView, nullptr);
}

TEST(Header, WithoutABitmapItDrawsDirectly)
{
    // Far too wide for an off-screen bitmap; the window shows a part of it.
    auto* view = new CalendarView(BRect(0, 0, 40000, 180), "CalendarView", 6, kNotToday);
    view->SetResizingMode(B_FOLLOW_NONE);
    ShownView shown(view, BRect(0, 0, 300, 180));
    shown.Locked([&] { view->Invalidate(); });
    EXPECT_EQ(view->timerView->drawView, nullptr);
    EXPECT_EQ(view->timerView->bitmap, nullptr);
    EXPECT_TRUE(HeaderHasTextFrom(shown, 14));
}

// A header makes its off-screen bitmap when it is first attached; one
// deleted before that has none, and its destructor must not reach for it.
// This case can fail only by crashing (or under the sanitizers).
TEST(Header, DestroyedWithoutEverBeingAttached)
{
    CalendarView view(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    auto* header = new TimerView(BRect(0, 0, 100, 20), "Timer", &view);
    ASSERT_EQ(header->Window(), nullptr);
    delete header;
}

TEST(Header, GetDateStringIsTheLiveLine)
{
    char buffer[kHeaderTextSize];
    std::memset(buffer, 'x', sizeof buffer);
    GetDateString(buffer);
    char expected[kHeaderTextSize] = {};
    FormatLiveLine(expected, lastTodaySnapshot());
    EXPECT_STREQ(buffer, expected);
    EXPECT_EQ(buffer[kHeaderTextSize - 1], '\0');
}

TEST(Header, LeavesItsStateOnTheHeader)
{
    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    ShownView shown(view);
    TimerView& header = *view->timerView;
    shown.Locked([&] {
        // The title: the label's colour, size and mode.
        header.Invalidate();
        EXPECT_EQ(header.HighColor(), (rgb_color{0, 0, 0, 0}));
        EXPECT_EQ(header.DrawingMode(), B_OP_OVER);

        // The live line: black, the header's size, the mode left as it was.
        const TodaySnapshot today = getTodaySnapshot();
        view->month = today.month;
        view->year = today.year;
        view->CheckThisYearMonth();
        header.SetDrawingMode(B_OP_COPY);
        header.Invalidate();
        EXPECT_EQ(header.HighColor(), (rgb_color{0, 0, 0, 255}));
        EXPECT_EQ(header.DrawingMode(), B_OP_COPY);
        BFont font;
        header.GetFont(&font);
        EXPECT_EQ(font.Size(), view->monthFontSize);
    });
}

TEST(Header, FollowsItsWindowsSize)
{
    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    ShownView shown(view);
    kit::headless::Resize(shown.window, 520, 400);
    ASSERT_TRUE(kit::headless::WaitIdle());
    shown.Locked([&] {
        EXPECT_EQ(view->Bounds().Width(), 519);
        EXPECT_EQ(view->monthFontSize, 24);
        EXPECT_EQ(view->headerHeight, 32);
        EXPECT_EQ(view->daysFontSize, 18);
        EXPECT_EQ(view->timerView->Frame(), BRect(0, 0, 519, 32));
        EXPECT_FLOAT_EQ(view->cellWidth, (519.0f - 8) / 7);
        EXPECT_EQ(view->daysView->top, 32 + 18 + 4);
    });
    // The title moved with the new size; the grid is below the taller header.
    EXPECT_EQ(view->timerView->monthLabel->origin, BPoint(14, 28));
    EXPECT_TRUE(IsWhite(shown.Pixel(100, 60)));
    EXPECT_EQ(shown.Pixel(100, 30), (rgb_color{128, 255, 128, 255}));
}
