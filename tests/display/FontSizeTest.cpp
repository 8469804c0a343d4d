// The width bands: header and grid font sizes, and size classes.
#include "CalendarGraphics.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FontSize, BandsByWidth)
{
    const struct
    {
        float width;
        float month;
        float days;
        int32 sizeClass;
    } cases[] = {
        {-5, 10, 8, 100},
        {0, 10, 8, 100},
        {99.9f, 10, 8, 100},
        {100, 12, 9, 140},
        {139.9f, 12, 9, 140},
        {140, 14, 10, 378},
        {377.9f, 14, 10, 378},
        {378, 18, 12, 500},
        {499.9f, 18, 12, 500},
        {500, 24, 18, 1000},
        {5000, 24, 18, 1000},
        {NAN, 24, 18, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(GetFontSize(c.width, sizeThresh, monthFontSizeList), c.month);
        EXPECT_EQ(HeaderFontSize(c.width), c.month);
        EXPECT_EQ(GetFontSize(c.width, sizeThresh, daysFontSizeList), c.days);
        EXPECT_EQ(GetSizeIndex(c.width), c.sizeClass);
    }
}

TEST(FontSize, SizeClassPassedBackFallsIntoTheNextBand)
{
    // What the grid obtains for its day numbers: the class used as a width.
    const struct
    {
        float width;
        float days;
    } cases[] = {{50, 9}, {120, 10}, {200, 12}, {400, 18}, {800, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const float sizeClass = static_cast<float>(GetSizeIndex(c.width));
        EXPECT_EQ(GetFontSize(sizeClass, sizeThresh, daysFontSizeList), c.days);
        // As a new view's grid takes it, and the start makes its fonts for.
        EXPECT_EQ(GridFontSize(c.width), c.days);
    }
}
