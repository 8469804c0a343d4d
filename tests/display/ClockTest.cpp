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

#include <cstdio>
#include <cstdlib>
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

// Moves the clock of this process from outside, as a user setting the
// clock or a time sync would: libfaketime reads the file at every call.
bool SetClock(const char* file, const char* when)
{
    FILE* out = std::fopen(file, "w");
    if (out == nullptr)
        return false;
    std::fprintf(out, "@%s\n", when);
    return std::fclose(out) == 0;
}

} // namespace

TEST(Clock, JumpsOfTheWallClockTurnTheViewOver)
{
    const char* file = std::getenv("FAKETIME_TIMESTAMP_FILE");
    if (file == nullptr)
        GTEST_SKIP() << "needs libfaketime reading FAKETIME_TIMESTAMP_FILE";
    ASSERT_TRUE(SetClock(file, "2024-06-30 23:00:00"));
    ASSERT_TRUE(ClockStartsOn(2024, 6, 30));

    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", 6, 2024);
    ASSERT_TRUE(view->thisYearMonth);
    ShownView shown(view);
    shown.Locked([&] { view->Invalidate(); });

    // Forward over the end of the month, back over it and over midnight,
    // and a step back of less than a second's pulse.
    const struct
    {
        const char* when;
        int32 month, day;
        const char* english;
        const char* japanese;
    } jumps[] = {
        {"2024-08-15 10:00:00", 8, 15, "Thu Aug 15 10:00:0", "2024年8月15日 (木) 10:00:0"},
        {"2024-06-30 23:59:00", 6, 30, "Sun Jun 30 23:59:0", "2024年6月30日 (日) 23:59:0"},
        {"2024-06-29 08:30:00", 6, 29, "Sat Jun 29 08:30:0", "2024年6月29日 (土) 08:30:0"},
    };
#if defined(EDITION_JA)
    constexpr bool japanese = true;
#else
    constexpr bool japanese = false;
#endif
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.when);
        ASSERT_TRUE(SetClock(file, jump.when));
        const std::string expected = japanese ? jump.japanese : jump.english;
        // The next pulses redraw the header from the moved clock and turn
        // the grid over (the limit is only a safety net).
        std::string line;
        int32 month = 0;
        int32 day = 0;
        const bool turned = WaitUntil([&] {
            WithLock(shown.window, [&] {
                char text[kHeaderTextSize] = {};
                GetDateString(text);
                line = text;
                month = view->month;
                day = view->syncDay;
            });
            return line.substr(0, expected.size()) == expected && month == jump.month
                && day == jump.day;
        });
        EXPECT_TRUE(turned) << line << ", month " << month << ", day " << day;
        WithLock(shown.window, [&] {
            EXPECT_TRUE(view->thisYearMonth);
            EXPECT_EQ(view->year, 2024);
            EXPECT_EQ(shown.window->PulseRate(), 1000000);
        });
    }
}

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
