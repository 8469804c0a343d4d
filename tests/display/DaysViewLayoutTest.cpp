// The day grid's layout: edges, cell size, headings and label sizes, from
// the calendar view's bounds. No window is needed: the layout is computed
// in the constructor and on every Invalidate.
#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "Edition.h"
#include "StringLabel.h"

#include "interface/Font.h"

#include "NotToday.h"

#include <gtest/gtest.h>

namespace {

// Checks the numbers the grid derives from the view's bounds: a width picks the fonts and a size
// class, the fonts set the header height and the grid's top, and the remaining space is split into
// 7 columns and 6 rows. The class is itself used as a width to size the day numbers, so they can
// differ from the size FrameResized takes from the real width. Several tests depend on the class a
// view had before its resize, so each test builds views of its own.
float Size(const StringLabel* label)
{
    return label->size;
}

// Calls the hook by hand, since a view without a window is sent no resize notice.
void ResizeView(CalendarView& view, float width, float height)
{
    view.ResizeTo(width, height);
    view.FrameResized(width, height);
}

} // namespace

// The header is 14 + 8 = 22 high and the grid starts at 22 + 12 + 4 = 38. With margins of 4 the
// cells are (196 - 4) / 7 = 27.4286 wide and (176 - 38) / 6 = 23 high. Heading k is centred at 4 +
// 27.4286 * (k + 0.5), its baseline 3 above the grid.
TEST(DaysViewLayout, WorkedExample200x180)
{
    CalendarView view(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    const DaysView& grid = *view.daysView;

    EXPECT_EQ(view.monthFontSize, 14);
    EXPECT_EQ(view.headerHeight, 22);
    // Width 200 has class 378, and 378 taken as a width falls in the band of size 12; 200 itself
    // would give 10.
    EXPECT_EQ(view.daysFontSize, 12);
    EXPECT_EQ(grid.sizeClass, 378);
    EXPECT_EQ(grid.left, 4);
    EXPECT_EQ(grid.top, 38);
    EXPECT_NEAR(view.cellWidth, 27.4286, 0.0001);
    EXPECT_EQ(view.cellHeight, 23);
    EXPECT_FLOAT_EQ(grid.right, 196);
    EXPECT_FLOAT_EQ(grid.bottom, 176);
    EXPECT_EQ(grid.gridRect, BRect(4, 38, 196, 176));

    // Each heading centred on its column.
    const float centres[7] = {17.714f, 45.143f, 72.571f, 100, 127.429f, 154.857f, 182.286f};
    for (int32 k = 0; k < 7; k++) {
        SCOPED_TRACE(k);
        const StringLabel& heading = *grid.columnLabels[k];
        EXPECT_STREQ(heading.text, shortHeadings[k]);
        EXPECT_NEAR(heading.origin.x, centres[k], 0.001);
        EXPECT_EQ(heading.origin.y, 35);
        EXPECT_EQ(heading.align, B_ALIGN_CENTER);
        EXPECT_EQ(heading.size, 12);
        EXPECT_EQ(heading.color, (rgb_color{0, 0, 0, 0}));
    }
    // The index is the day number, so there are 32 labels and entry 0 is only a filler.
    for (int32 i = 0; i < 32; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(grid.dayLabels[i]->text, std::to_string(i).c_str());
        EXPECT_EQ(Size(grid.dayLabels[i]), 12);
    }
}

// The widths of the form thresholds are the least at which a longer form
// may be chosen; a form is taken there only when all seven names fit.
TEST(DaysViewLayout, HeadingsByCellWidth)
{
    CalendarView view(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    const char* const* forms[] = {Daynames, shortHeadings, Singledaynames};
    const struct
    {
        float cellWidth;
        int32 longest; // index in forms of the longest form the width allows
    } cases[] = {
        {0, 2},
        {19.9f, 2},
        {20, 1},
        {53.9f, 1},
        {54, 0},
        {300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cellWidth);
        view.cellWidth = c.cellWidth;
        view.daysView->CalculateDaysLabels();
        int32 expected = c.longest;
        while (expected < 2 && !view.daysView->HeadingsFit(forms[expected], c.cellWidth))
            expected++;
        for (int32 k = 0; k < 7; k++) {
            EXPECT_STREQ(view.daysView->dayNames[k], forms[expected][k]);
            EXPECT_STREQ(view.daysView->columnLabels[k]->text, forms[expected][k]);
        }
    }
    // Wide columns hold the full names in any font.
    view.cellWidth = 300;
    view.daysView->CalculateDaysLabels();
    EXPECT_STREQ(view.daysView->dayNames[3], Daynames[3]);
}

// Seven separate names at every width a window takes, whatever the font.
TEST(DaysViewLayout, HeadingsNeverOverlap)
{
    CalendarView view(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    for (float width = 150; width <= 1920; width += 1) {
        SCOPED_TRACE(width);
        ResizeView(view, width, 180);
        const DaysView& grid = *view.daysView;
        float previousRight = -1e9f;
        for (int32 k = 0; k < 7; k++) {
            StringLabel& heading = *grid.columnLabels[k];
            BFont font;
            view.GetFont(&font);
            font.SetSize(heading.size);
            const float w = font.StringWidth(heading.text);
            const float l = heading.origin.x - w / 2, r = heading.origin.x + w / 2;
            ASSERT_GT(l, previousRight) << "heading " << k << " runs into the one before";
            previousRight = r;
        }
        ASSERT_LE(previousRight, width) << "the last heading stays in the view";
    }
}

TEST(DaysViewLayout, DayLabelsResizedOnlyOnAClassChange)
{
    CalendarView view(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    DaysView& grid = *view.daysView;
    ASSERT_EQ(Size(grid.dayLabels[1]), 12);

    // FrameResized takes 10 from the width, and the headings and the top follow it, but the day
    // labels keep 12 until the class changes.
    ResizeView(view, 300, 180); // same class 378
    EXPECT_EQ(view.daysFontSize, 10);
    EXPECT_EQ(Size(grid.dayLabels[1]), 12);
    EXPECT_EQ(Size(grid.columnLabels[0]), 10);
    EXPECT_EQ(grid.top, 22 + 10 + 4);

    ResizeView(view, 400, 180); // class 500
    EXPECT_EQ(view.daysFontSize, 18);
    EXPECT_EQ(Size(grid.dayLabels[31]), 18);
    EXPECT_EQ(Size(grid.columnLabels[6]), 18);

    // Unchanged bounds: the same geometry, and the day labels are left alone.
    const BRect before = grid.gridRect;
    // A size no band yields, so any resizing of the labels would show.
    grid.dayLabels[7]->SetSize(99);
    grid.Invalidate();
    EXPECT_EQ(grid.gridRect, before);
    EXPECT_EQ(Size(grid.dayLabels[7]), 99);
}

TEST(DaysViewLayout, FrameResizedBands)
{
    // Each view starts in the size class it is resized within, so the grid
    // keeps the day size that FrameResized takes from the width itself.
    const struct
    {
        float startWidth;
        float width;
        float month;
        float days;
        float header;
    } cases[] = {
        {90, 99.9f, 10, 8, 18},
        {120, 100, 12, 9, 20},
        {250, 200, 14, 10, 22},
        {400, 450, 18, 12, 26},
        {600, 500, 24, 18, 32},
        {600, 1500, 24, 18, 32},
        // Crossing into another class: the grid's class size wins.
        {250, 99.9f, 10, 9, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startWidth << " -> " << c.width);
        // A new view for each case, as the result depends on the starting class. From 250 to 99.9
        // the class drops to 100, which as a width gives 9, not the 8 of the width itself.
        CalendarView view(BRect(0, 0, c.startWidth, 180), "CalendarView", 6, kNotToday);
        ResizeView(view, c.width, 180);
        EXPECT_EQ(view.monthFontSize, c.month);
        EXPECT_EQ(view.daysFontSize, c.days);
        EXPECT_EQ(view.headerHeight, c.header);
        EXPECT_EQ(view.timerView->Bounds().Height(), c.header);
        EXPECT_EQ(view.timerView->Bounds().Width(), c.width);
    }
}

TEST(DaysViewLayout, HeightAloneLaysTheGridOutAgain)
{
    CalendarView view(BRect(0, 0, 200, 180), "CalendarView", 6, kNotToday);
    ResizeView(view, 200, 300);
    EXPECT_EQ(view.monthFontSize, 14);
    EXPECT_EQ(view.headerHeight, 22);
    // The days size is now 10, so the top is 36 and the rows share 296 - 36 = 260.
    EXPECT_NEAR(view.cellHeight, 43.333, 0.001); // 260 pixels of grid in 6 rows
}

TEST(DaysViewLayout, TooLowForItsHeaderGivesNegativeCells)
{
    // The bottom is 20 - 4 = 16, above the top at 38, so a row is -22 / 6 high; the layout does
    // not clamp it.
    CalendarView view(BRect(0, 0, 200, 20), "CalendarView", 6, kNotToday);
    EXPECT_LT(view.cellHeight, 0);
    EXPECT_LT(view.daysView->bottom, view.daysView->top);
}
