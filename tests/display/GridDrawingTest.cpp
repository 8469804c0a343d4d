// The day grid as drawn: day numbers in their cells and colours, empty
// cells, and the lines, probed on the headless screen where the layout's
// formulas put them.
#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "ShownView.h"
#include "StringLabel.h"

#include <gtest/gtest.h>

namespace {

// Draws real calendar views on the headless screen and probes pixels to check numbers, colours,
// empty cells and lines. Grid builds a view for one month, sets its holiday flag under the
// window's lock and asks for a redraw; InkOf then sorts the ink inside one cell into a colour. The
// probe points come from the view's own layout fields, so they follow the layout. The tests of
// lines use February 1998, whose empty lower rows keep digits away from the probes.
struct Grid
{
    explicit Grid(int32 month, int32 year, bool holidays, float height = 180)
        : view(new CalendarView(BRect(0, 0, 200, height), "CalendarView", month, year))
        , shown(view)
    {
        shown.Locked([&] {
            // Set before Invalidate, so that the redraw already marks the holidays or leaves them
            // out.
            view->showHolidays = holidays;
            view->Invalidate();
        });
    }

    // The inside of a cell, clear of its lines.
    BRect Cell(int32 column, int32 row) const
    {
        const DaysView& grid = *view->daysView;
        const float W = view->cellWidth;
        const float H = view->cellHeight;
        // The insets skip the lines, which lie 1 pixel left of a column's edge and 1 below a row's
        // edge.
        return BRect(grid.left + W * column + 2, grid.top + H * row + 3,
            grid.left + W * (column + 1) - 3, grid.top + H * (row + 1) - 2);
    }

    Ink InkOf(int32 column, int32 row) const { return InkIn(shown, Cell(column, row)); }

    // Must stay declared before shown, which is initialised from it.
    CalendarView* view;
    ShownView shown;
};

} // namespace

// A day's cell is (day - 1 + weekday of the 1st), split by 7 into row and column. 10 Jan 2000
// gives 9 + 6 = 15, so row 2, column 1. A holiday's red wins over Saturday's blue, and 22 March
// 1999 is red because the equinox holiday fell on a Sunday.
TEST(GridDrawing, DayNumbersByWeekdayAndHoliday)
{
    const struct
    {
        const char* what;
        int32 month, year;
        bool holidays;
        int32 column, row;
        Ink ink;
    } cases[] = {
        {"1 Jan 2000, a Saturday", 1, 2000, false, 6, 0, Ink::Blue},
        {"1 Jan 2000, a Saturday holiday", 1, 2000, true, 6, 0, Ink::Red},
        {"10 Jan 2000, the second Monday", 1, 2000, true, 1, 2, Ink::Red},
        {"10 Jan 2000 unmarked", 1, 2000, false, 1, 2, Ink::Black},
        {"11 Jan 2000", 1, 2000, true, 2, 2, Ink::Black},
        {"30 Jan 2000, a Sunday", 1, 2000, false, 0, 5, Ink::Red},
        {"31 Jan 2000", 1, 2000, false, 1, 5, Ink::Black},
        {"after 31 Jan 2000", 1, 2000, false, 2, 5, Ink::White},
        {"before 1 Jan 2000", 1, 2000, false, 5, 0, Ink::White},
        {"23 Sep 2000, a Saturday", 9, 2000, false, 6, 3, Ink::Blue},
        {"23 Sep 2000, a Saturday holiday", 9, 2000, true, 6, 3, Ink::Red},
        {"22 Mar 1999, Monday after the equinox", 3, 1999, true, 1, 3, Ink::Red},
        {"22 Mar 1999 unmarked", 3, 1999, false, 1, 3, Ink::Black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Grid grid(c.month, c.year, c.holidays);
        EXPECT_EQ(grid.InkOf(c.column, c.row), c.ink);
    }
}

// The month starts on a Sunday and has 28 days, so it fills exactly rows 0 to 3.
TEST(GridDrawing, February1998LeavesTheLastTwoRowsEmpty)
{
    Grid grid(2, 1998, false);
    for (int32 column = 0; column < 7; column++) {
        SCOPED_TRACE(column);
        EXPECT_NE(grid.InkOf(column, 0), Ink::White);
        EXPECT_NE(grid.InkOf(column, 3), Ink::White);
        EXPECT_EQ(grid.InkOf(column, 4), Ink::White);
        EXPECT_EQ(grid.InkOf(column, 5), Ink::White);
    }
}

// The baseline lies half the font size below the middle of the cell: 38 + (23 + 12) / 2 = 55.5 for
// the 1st. The 31st is in row (30 + 6) / 7 = 5, so it lies 5 * 23 = 115 lower.
TEST(GridDrawing, DayLabelsPlacedByTheFormula)
{
    Grid grid(1, 2000, true);
    const CalendarView& view = *grid.view;
    const DaysView& days = *view.daysView;
    const StringLabel& first = *days.dayLabels[1];
    EXPECT_FLOAT_EQ(first.origin.x, 6.5f * view.cellWidth + days.left);
    EXPECT_FLOAT_EQ(first.origin.y, days.top + (23 + 12) * 0.5f);
    EXPECT_EQ(first.color, (rgb_color{255, 0, 0, 0}));
    EXPECT_EQ(first.align, B_ALIGN_CENTER);
    EXPECT_EQ(days.dayLabels[31]->origin.y, days.top + 23 * 5 + (23 + 12) * 0.5f);
    EXPECT_EQ(days.dayLabels[31]->color, (rgb_color{0, 0, 0, 0}));
}

TEST(GridDrawing, BackgroundBorderAndLines)
{
    Grid grid(2, 1998, false);
    const CalendarView& view = *grid.view;
    const DaysView& days = *view.daysView;
    const float W = view.cellWidth;
    const float H = view.cellHeight;
    const ShownView& shown = grid.shown;

    // Left of the grid, which starts at x 4. Screen pixels carry alpha 255, while label colours
    // have 0.
    EXPECT_EQ(shown.Pixel(1, 100), (rgb_color{128, 255, 128, 255}));
    EXPECT_EQ(shown.Pixel(days.left, days.top + 50), (rgb_color{0, 0, 0, 255}));
    EXPECT_EQ(shown.Pixel(days.right, days.top + 50), (rgb_color{0, 0, 0, 255}));
    EXPECT_EQ(shown.Pixel(100, days.bottom), (rgb_color{0, 0, 0, 255}));
    for (int32 i = 1; i <= 6; i++) {
        SCOPED_TRACE(i);
        // The middle of row 4, which has no numbers this month, so dark here can only be the line.
        EXPECT_TRUE(IsDark(shown.Pixel(W * i + days.left - 1, days.top + H * 4 + H / 2)));
        EXPECT_TRUE(IsWhite(shown.Pixel(W * i + days.left + 2, days.top + H * 4 + H / 2)));
    }
    for (int32 i = 1; i <= 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(IsDark(shown.Pixel(days.left + 3, H * i + days.top + 1)));
        EXPECT_TRUE(IsWhite(shown.Pixel(days.left + 3, H * i + days.top + 4)));
    }
}

// The limit is strict: (128 - 38) / 6 is exactly 15 and gets no column lines, while (131 - 38) / 6
// = 15.5 does.
TEST(GridDrawing, ColumnLinesOnlyAboveFifteenPixelRows)
{
    // Height 132 gives rows of 15 pixels, 135 rows of 15.5 (top 38, margin 4).
    const struct
    {
        float height;
        float cellHeight;
        bool lines;
    } cases[] = {{132, 15, false}, {135, 15.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Grid grid(2, 1998, false, c.height);
        // Stops here if the layout changes, since the heights would no longer sit on the two sides
        // of the limit.
        ASSERT_EQ(grid.view->cellHeight, c.cellHeight);
        const DaysView& days = *grid.view->daysView;
        const float W = grid.view->cellWidth;
        const float y = days.top + c.cellHeight * 4 + c.cellHeight / 2;
        for (int32 i = 1; i <= 6; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(IsDark(grid.shown.Pixel(W * i + days.left - 1, y)), c.lines);
        }
        // The row lines are there either way.
        EXPECT_TRUE(IsDark(grid.shown.Pixel(days.left + 3, c.cellHeight * 2 + days.top + 1)));
    }
}

TEST(GridDrawing, LeavesTheLastLabelsStateOnTheView)
{
    // 28 February 1998 is a Saturday: the last label drawn is blue.
    Grid grid(2, 1998, false);
    CalendarView& view = *grid.view;
    grid.shown.Locked([&] {
        // Drawn by hand under the lock, so the colour, mode and font read next are those this call
        // left behind.
        view.daysView->Draw(view.Bounds());
        EXPECT_EQ(view.HighColor(), (rgb_color{0, 0, 255, 0}));
        EXPECT_EQ(view.DrawingMode(), B_OP_OVER);
        BFont font;
        view.GetFont(&font);
        EXPECT_EQ(font.Size(), view.daysView->dayLabels[28]->size);
    });
}
