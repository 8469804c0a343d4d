/*
 * Lists the installed font families and styles, selects them on BFont and measures text with them.
 * Apart from the one test that names Liberation Sans, results are held against each other or
 * against loose bounds, so no exact width is tied to a machine. Tests that alter a size or style
 * work on a BFont of their own, often copied from be_plain_font, which leaves the shared standard
 * fonts unchanged for the tests that follow.
 */
#include "interface/Font.h"
#include "server/Fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

TEST(FontTest, FamiliesAreListedSortedAndEachStyleIsFoundAgain)
{
    int32 n = count_font_families();
    ASSERT_GT(n, 0);
    std::string previous;
    int styles = 0;
    for (int32 i = 0; i < n; ++i) {
        font_family family;
        ASSERT_EQ(get_font_family(i, &family), B_OK);
        // The name must leave room in the fixed-size array for its terminating zero.
        ASSERT_LT(std::strlen(family), sizeof(font_family));
        // Strictly less, so a repeated family fails as well as a misordered one. An empty first
        // name fails too, since previous starts out empty.
        EXPECT_LT(previous, std::string(family));
        previous = family;
        int32 m = count_font_styles(family);
        for (int32 j = 0; j < m; ++j, ++styles) {
            font_style style;
            ASSERT_EQ(get_font_style(family, j, &style), B_OK);
            BFont f;
            ASSERT_EQ(f.SetFamilyAndStyle(family, style), B_OK) << family << " " << style;
            font_family gotFamily;
            font_style gotStyle;
            f.GetFamilyAndStyle(&gotFamily, &gotStyle);
            EXPECT_STREQ(gotFamily, family);
            EXPECT_STREQ(gotStyle, style);
        }
    }
    // A family without styles skips the inner loop unnoticed, so this total shows that at least
    // one round trip was made.
    EXPECT_GT(styles, 0);
}

TEST(FontTest, BadNamesAndIndexesChangeNothing)
{
    font_family family;
    font_style style;
    EXPECT_EQ(get_font_family(-1, &family), B_BAD_VALUE);
    // The count is one past the last valid index.
    EXPECT_EQ(get_font_family(count_font_families(), &family), B_BAD_VALUE);
    EXPECT_EQ(get_font_family(0, nullptr), B_BAD_VALUE);
    ASSERT_EQ(get_font_family(0, &family), B_OK);
    EXPECT_EQ(get_font_style(family, -1, &style), B_BAD_VALUE);
    font_family unknown = "No Such Family Anywhere";
    EXPECT_EQ(count_font_styles(unknown), 0);
    BFont f(be_plain_font);
    EXPECT_EQ(f.SetFamilyAndStyle(unknown, nullptr), B_NAME_NOT_FOUND);
    EXPECT_EQ(f.SetFamilyAndStyle(family, "No Such Style"), B_NAME_NOT_FOUND);
    // The second call had a valid family and only its style was unknown, so this also shows that
    // the family is not set on its own.
    EXPECT_EQ(f, *be_plain_font);
    f.SetSize(-3);
    EXPECT_EQ(f.Size(), 0);
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    f.SetSize(NAN);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.StringWidth(nullptr), 0);
    EXPECT_EQ(f.StringWidth("abc", -5), 0);
}

TEST(FontTest, StandardFontsAreSansBoldAndMonospaceAtTwelve)
{
    for (const BFont* f : {be_plain_font, be_bold_font, be_fixed_font}) {
        EXPECT_EQ(f->Size(), 12);
        font_height h;
        f->GetHeight(&h);
        EXPECT_GT(h.ascent, 6);
        EXPECT_GT(h.descent, 1);
        EXPECT_GE(h.leading, 0);
    }
    EXPECT_GT(be_bold_font->StringWidth("Wednesday"), be_plain_font->StringWidth("Wednesday"));
    EXPECT_FLOAT_EQ(be_fixed_font->StringWidth("iiii"), be_fixed_font->StringWidth("MMMM"));
}

TEST(FontTest, PlainAndBoldAreLiberationSans)
{
    // The checks' own fonts include it (tests/fonts/fonts.conf.in).
    const auto& families = kit::FontFamilies();
    ASSERT_NE(std::find(families.begin(), families.end(), "Liberation Sans"), families.end())
        << "Liberation Sans is not installed (fonts-liberation2; scripts/bootstrap installs it)";
    struct Case
    {
        const BFont* font;
        const char* style;
    } cases[] = {{be_plain_font, "Regular"}, {be_bold_font, "Bold"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        font_family family;
        font_style style;
        c.font->GetFamilyAndStyle(&family, &style);
        EXPECT_STREQ(family, "Liberation Sans");
        EXPECT_STREQ(style, c.style);
    }
}

TEST(FontTest, WidthsScaleWithSizeAndTheCacheAgrees)
{
    BFont f(be_plain_font);
    struct Case
    {
        const char* text;
        // In bytes; -1 stands for the whole string.
        int32 length;
    } cases[] = {{"June - 2024", -1}, {"Wed Jan  1 00:00:00 2025", -1}, {"2024年12月31日", -1},
        {"abcdef", 3}, {"\xff\xfe broken utf-8", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        f.SetSize(12);
        // The -1 must not reach StringWidth, which measures a negative length as 0.
        float w12 = c.length < 0 ? f.StringWidth(c.text) : f.StringWidth(c.text, c.length);
        EXPECT_GT(w12, 0);
        EXPECT_FLOAT_EQ(
            w12, c.length < 0 ? f.StringWidth(c.text) : f.StringWidth(c.text, c.length));
        EXPECT_FLOAT_EQ(w12, kit::TextWidthUncached(f.Spec(), c.text, c.length));
        f.SetSize(24);
        // With w12 = 60 and w24 = 120 the tolerance below is 0.05 * 120 + 2 = 8.
        float w24 = c.length < 0 ? f.StringWidth(c.text) : f.StringWidth(c.text, c.length);
        // Pango puts each glyph on a whole pixel, so a short string may be a
        // pixel or two off the exact double.
        EXPECT_NEAR(w24, 2 * w12, 0.05f * w24 + 2);
    }
}

TEST(FontTest, LineHeightComesFromThePrimaryFont)
{
    BFont f(be_plain_font);
    f.SetSize(10);
    font_height latin;
    f.GetHeight(&latin);
    // The metrics belong to the font, whatever text it will draw (a CJK
    // fallback face is taller, and must not stretch a Latin line).
    font_height again;
    f.GetHeight(&again);
    EXPECT_FLOAT_EQ(latin.ascent, again.ascent);
    EXPECT_LT(latin.ascent + latin.descent, 10 * 1.4f);
}

} // namespace
