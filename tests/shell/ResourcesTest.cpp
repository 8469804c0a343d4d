// The edition's resources: identity, version, launch flags and icons.
#include "Edition.h"
#include "ShellEdition.h"
#include "WindowIcon.h"

#include "app/AppDefs.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the identity and version values built into the program, then decodes its icons with
// ReadXpm and examines the pixels. ReadXpm turns an XPM text into a width, a height and one ARGB
// value per pixel. For bad input it must return width 0 and no pixels, which the last test relies
// on.
TEST(Resources, IdentityVersionAndLaunch)
{
    EXPECT_STREQ(appResources.signature, app_signature);
    EXPECT_STREQ(appResources.type, "application/x-vnd.Be-elfexecutable");
    const AppVersionInfo& v = appResources.appVersion;
    EXPECT_EQ(v.major, 2u);
    EXPECT_EQ(v.middle, 0u);
    EXPECT_EQ(v.minor, 3u);
    EXPECT_EQ(v.variety, 0u);
    EXPECT_EQ(v.internal, 0u);
    EXPECT_STREQ(v.shortInfo, "");
    EXPECT_STREQ(v.longInfo, "");
    const AppVersionInfo& s = appResources.systemVersion;
    EXPECT_EQ(s.major + s.middle + s.minor + s.variety + s.internal, 0u);
    EXPECT_EQ(appResources.flags, static_cast<uint32>(B_SINGLE_LAUNCH));
}

TEST(Resources, IconsOfTheirSizesOnAPlainBackground)
{
    const struct
    {
        const char* const* xpm;
        int32 side;
    } icons[] = {{appResources.smallIcon, 16}, {appResources.largeIcon, 32},
        {appResources.windowIcons[0], 48}, {appResources.windowIcons[1], 64}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.side);
        const IconPixels pixels = ReadXpm(icon.xpm);
        // The size checks stop the test on failure, since the code below reads the first pixel and
        // would fail on an empty list.
        ASSERT_EQ(pixels.width, icon.side);
        ASSERT_EQ(pixels.height, icon.side);
        ASSERT_EQ(pixels.argb.size(), static_cast<size_t>(icon.side * icon.side));
        // The top left pixel is taken as the background, and whatever differs from it counts as
        // ink. An icon must therefore not draw into that corner.
        const uint32 background = pixels.argb[0];
        std::set<uint32> ink;
        for (uint32 p : pixels.argb) {
            // The top byte is alpha, so each pixel must be fully opaque.
            EXPECT_EQ(p >> 24, 0xFFu);
            if (p != background)
                ink.insert(p);
        }
        // English: C, A, L in two colours; Japanese: characters in one.
        EXPECT_EQ(ink.size(), newViewShowsHolidays ? 1u : 2u);
        // The letters cover a fair part of the square, not a dot.
        size_t inked = 0;
        for (uint32 p : pixels.argb)
            inked += p != background;
        // A 16 by 16 icon has 256 pixels and 256 / 10 is 25, so at least 26 must be inked.
        EXPECT_GT(inked, pixels.argb.size() / 10);
    }
}

TEST(Resources, MalformedXpmGivesNoIcon)
{
    // Each array has one defect: a header without four numbers, two characters per pixel, a pixel
    // with no colour entry, a row shorter than the width, a colour that is not in # form, and a
    // width far beyond the row given.
    const char* const badHeader[] = {"16 x 16"};
    const char* const twoChars[] = {"1 1 1 2", "ab c #000000", "ab"};
    const char* const unknownKey[] = {"2 1 1 1", ". c #000000", ".x"};
    const char* const shortRow[] = {"2 1 1 1", ". c #000000", "."};
    const char* const badColor[] = {"1 1 1 1", ". c red", "."};
    const char* const huge[] = {"100000 1 1 1", ". c #000000", "."};
    const char* const* cases[]
        = {nullptr, badHeader, twoChars, unknownKey, shortRow, badColor, huge};
    for (const char* const* xpm : cases) {
        const IconPixels pixels = ReadXpm(xpm);
        EXPECT_EQ(pixels.width, 0);
        EXPECT_TRUE(pixels.argb.empty());
    }
    const char* const good[] = {"2 1 2 1", ". c None", "# c #102030", ".#"};
    const IconPixels pixels = ReadXpm(good);
    ASSERT_EQ(pixels.width, 2);
    // None gives 0, fully transparent, while a # colour gets 0xFF added as its alpha.
    EXPECT_EQ(pixels.argb[0], 0u);
    EXPECT_EQ(pixels.argb[1], 0xFF102030u);
}

} // namespace
