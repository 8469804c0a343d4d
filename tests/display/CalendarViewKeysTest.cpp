// The month keys and the wheel on a calendar view in a plain window, as a
// replicant host holds it: the view takes the keys once clicked, and each
// key moves it as the matching menu command would.
#include "CalendarView.h"
#include "ShownView.h"
#include "YYMMDD.h"

#include "app/KeyInfo.h"
#include "interface/Headless.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Moves the month shown by a calendar, first through StepYearMonth alone and then by input events
// on a shown view. The fixture clicks the view once, since keys reach it only with the focus. The
// key and wheel tests then write a start month with Set, send one event and let ExpectShows wait
// for idle before it compares. The view's fields are touched under the window's lock because the
// window's own loop works on them too.
constexpr int32 kMax = std::numeric_limits<int32>::max();

// Months carry into years: 12/1999 plus 13 is month 25 of 1999, so 1/2001, and 3/2000 minus 25 is
// month -22, so 2/1998. A step past an end lands on the end itself, 1/1 or 12/kMax, whatever the
// start month. The int64 extremes must clamp without overflowing on the way.
TEST(StepYearMonth, MovesAcrossYearsAndStopsAtTheEnds)
{
    const struct
    {
        int64 months;
        int32 month, year;
        int32 expectMonth, expectYear;
    } cases[] = {
        {1, 6, 1999, 7, 1999},
        {1, 12, 1999, 1, 2000},
        {-1, 1, 2000, 12, 1999},
        {13, 12, 1999, 1, 2001},
        {-25, 3, 2000, 2, 1998},
        {-1, 1, 1, 1, 1},
        {-1000, 5, 3, 1, 1},
        {1, 12, kMax, 12, kMax},
        {std::numeric_limits<int64>::max(), 1, 1, 12, kMax},
        {std::numeric_limits<int64>::min(), 12, kMax, 1, 1},
        {0, 7, 2024, 7, 2024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.year << " by " << c.months);
        int32 month = c.month;
        int32 year = c.year;
        StepYearMonth(c.months, &month, &year);
        EXPECT_EQ(month, c.expectMonth);
        EXPECT_EQ(year, c.expectYear);
    }
}

class CalendarViewKeys : public testing::Test
{
protected:
    CalendarViewKeys()
        : view(new CalendarView(BRect(0, 0, 200, 160), "CalendarView", 6, 1999))
        , shown(view)
    {
        // A click on the header, as on a replicant in its host.
        const BPoint header = view->ConvertToScreen(BPoint(100, 5));
        kit::headless::Click(static_cast<int>(header.x), static_cast<int>(header.y));
        kit::headless::WaitIdle();
    }

    // Writes only month and year; thisYearMonth and the pulse rate are left for the view to bring
    // in line, which ExpectShows checks.
    void Set(int32 month, int32 year)
    {
        shown.Locked([&] {
            view->month = month;
            view->year = year;
            view->Invalidate();
        });
    }

    void ExpectShows(int32 month, int32 year)
    {
        kit::headless::WaitIdle();
        WithLock(shown.window, [&] {
            EXPECT_EQ(view->month, month);
            EXPECT_EQ(view->year, year);
            const TodaySnapshot today = lastTodaySnapshot();
            const bool following = month == today.month && year == today.year;
            EXPECT_EQ(view->thisYearMonth, following);
            // Only the current month needs a tick, one a second (the rate is in microseconds); a
            // view on another month must switch it off.
            EXPECT_EQ(shown.window->PulseRate(), following ? 1000000 : 0);
        });
    }

    // Must stay declared before shown, which is initialised from it.
    CalendarView* view;
    ShownView shown;
};

TEST_F(CalendarViewKeys, AClickGivesTheViewTheFocus)
{
    EXPECT_TRUE(WithLock(shown.window, [&] { return view->IsFocus(); }));
}

// At an end the year keys leave the month alone: Shift with Page Up on 6/1 stays at 6/1, where a
// step of -12 through StepYearMonth would give 1/1.
TEST_F(CalendarViewKeys, PageKeysMoveByMonthAndYear)
{
    const struct
    {
        int32 month, year;
        uint32 key, modifiers;
        int32 expectMonth, expectYear;
    } cases[] = {
        {6, 1999, B_PAGE_DOWN, 0, 7, 1999},
        {12, 1999, B_PAGE_DOWN, 0, 1, 2000},
        {1, 2000, B_PAGE_UP, 0, 12, 1999},
        {6, 1999, B_PAGE_DOWN, B_SHIFT_KEY, 6, 2000},
        {6, 1999, B_PAGE_UP, B_SHIFT_KEY, 6, 1998},
        {1, 1, B_PAGE_UP, 0, 1, 1},
        {6, 1, B_PAGE_UP, B_SHIFT_KEY, 6, 1},
        {12, kMax, B_PAGE_DOWN, 0, 12, kMax},
        {6, kMax, B_PAGE_DOWN, B_SHIFT_KEY, 6, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.month << "/" << c.year << " key " << c.key << " mods " << c.modifiers);
        Set(c.month, c.year);
        kit::headless::KeyPress(c.key, c.modifiers);
        ExpectShows(c.expectMonth, c.expectYear);
    }
}

TEST_F(CalendarViewKeys, HomeFollowsTodayAgain)
{
    // A month far from today, so that the check cannot pass unless the key moved the view.
    Set(3, 1850);
    kit::headless::KeyPress(B_HOME);
    const TodaySnapshot today = getTodaySnapshot();
    ExpectShows(today.month, today.year);
}

// A delta of 7 from 6/1999 gives 1/2000, while 0.2 and NaN move nothing. Infinity is cut to 1200
// months, hence 6/2099.
TEST_F(CalendarViewKeys, TheWheelMovesByMonthsOverAnyPartOfTheView)
{
    // Over the grid and over the header (a child view that passes it on).
    const BPoint grid = view->ConvertToScreen(BPoint(100, 120));
    const BPoint header = view->ConvertToScreen(BPoint(100, 5));
    const struct
    {
        BPoint where;
        float delta;
        int32 expectMonth, expectYear;
    } cases[] = {
        {grid, 1, 7, 1999},
        {grid, -1, 5, 1999},
        {header, 1, 7, 1999},
        {grid, 3, 9, 1999},
        {grid, 7, 1, 2000},
        {grid, 0.2f, 6, 1999},
        {grid, std::numeric_limits<float>::quiet_NaN(), 6, 1999},
        {grid, std::numeric_limits<float>::infinity(), 6, 2099},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.where.y << " by " << c.delta);
        Set(6, 1999);
        // Wheel takes only a delta, so the pointer has to be in place first.
        kit::headless::MoveMouse(static_cast<int>(c.where.x), static_cast<int>(c.where.y));
        kit::headless::Wheel(c.delta);
        ExpectShows(c.expectMonth, c.expectYear);
    }
}

} // namespace
