// A following view across midnight into a new year, and today's cell on a
// chosen date. Each case needs the clock started at its own moment by
// libfaketime (see CMakeLists.txt) and skips itself under any other clock.
#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "Edition.h"
#include "ShownView.h"
#include "Waiting.h"
#include "YYMMDD.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool ClockStartsOn(int32 year, int32 month, int32 day)
{
    const TodaySnapshot today = getTodaySnapshot();
    return today.year == year && today.month == month && today.day == day;
}

bool IsYellow(rgb_color c)
{
    return c.red == 255 && c.green == 255 && c.blue == 0;
}

// The inside corner of a cell, where no number is drawn.
BPoint CellCorner(const CalendarView& view, int32 column, int32 row)
{
    const DaysView& days = *view.daysView;
    return BPoint(days.left + view.cellWidth * column + 3, days.top + view.cellHeight * row + 3);
}

} // namespace

TEST(Clock, NewYearWithinTwoPulses)
{
    if (!ClockStartsOn(2024, 12, 31))
        GTEST_SKIP() << "needs the clock started at 2024-12-31 23:59:58";

    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", 12, 2024);
    ASSERT_TRUE(view->thisYearMonth);
    ShownView shown(view);
    shown.Locked([&] { view->Invalidate(); });
    ASSERT_EQ(shown.window->PulseRate(), 1000000);

    // The pulses move the view; wait for it (the limit is only a safety net).
    int32 year = 0;
    int32 month = 0;
    int32 syncDay = 0;
    WaitUntil([&] {
        WithLock(shown.window, [&] {
            year = view->year;
            month = view->month;
            syncDay = view->syncDay;
        });
        return year == 2025;
    });
    ASSERT_EQ(year, 2025);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(syncDay, 1);

    // Two pulses after 23:59:58 the clock reads 00:00:00 or, at worst, a
    // second later; the live line is the new year's.
    char line[kHeaderTextSize];
    GetDateString(line);
    const std::string expected = archiveClassName == std::string("CalendarViewJ")
        ? "2025年1月1日 (水) 00:00:0"
        : "Wed Jan  1 00:00:0";
    EXPECT_EQ(std::string(line).substr(0, expected.size()), expected) << line;

    // The grid was redrawn for January 2025: the 1st, a Wednesday, is today.
    kit::headless::WaitIdle();
    const BPoint today = CellCorner(*view, 3, 0);
    EXPECT_TRUE(IsYellow(shown.Pixel(today.x, today.y)));
    const BPoint before = CellCorner(*view, 2, 0);
    EXPECT_FALSE(IsYellow(shown.Pixel(before.x, before.y)));
}

TEST(Clock, TodaysCellOn31January2000)
{
    if (!ClockStartsOn(2000, 1, 31))
        GTEST_SKIP() << "needs the clock started on 2000-01-31";

    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", 1, 2000);
    ASSERT_TRUE(view->thisYearMonth);
    ShownView shown(view);
    shown.Locked([&] { view->Invalidate(); });

    // Row (31 - 1 + 5) / 7 = 5, column 1 (a Monday).
    for (int32 row = 0; row < 6; row++) {
        for (int32 column = 0; column < 7; column++) {
            SCOPED_TRACE(testing::Message() << column << ", " << row);
            const BPoint corner = CellCorner(*view, column, row);
            EXPECT_EQ(IsYellow(shown.Pixel(corner.x, corner.y)), column == 1 && row == 5);
        }
    }
    // The yellow fills the cell up to its lines (drawn over its edge).
    const DaysView& days = *view->daysView;
    const float W = view->cellWidth;
    const float H = view->cellHeight;
    EXPECT_TRUE(IsYellow(shown.Pixel(days.left + W + 1, days.top + H * 5 + 2)));
    EXPECT_TRUE(IsYellow(shown.Pixel(days.left + 2 * W - 2, days.top + H * 6 - 1)));
    EXPECT_TRUE(IsDark(shown.Pixel(days.left + W + 5, days.top + H * 5 + 1)));
}
