// Text shaped item by item must be what a Pango layout gives for the same
// line, to the glyph and to the pixel: widths, extents and drawing all come
// from it.
#include "server/TextEngine.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using kit::FontSpec;
using kit::ShapedText;
using kit::TextEngine;

struct Drawn
{
    float advance = 0;
    PangoRectangle ink{};
    std::vector<unsigned char> pixels;
};

constexpr int kW = 900, kH = 120, kX = 7, kY = 80;

std::vector<unsigned char> Render(const std::function<void(cairo_t*)>& show)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, kX, kY);
    show(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(s) * kH);
    cairo_surface_destroy(s);
    return pixels;
}

// The reference: a one-line layout of the text in the font.
Drawn ByLayout(TextEngine& te, const FontSpec& font, const std::string& text)
{
    PangoLayout* layout = pango_layout_new(te.Context());
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    PangoFontDescription* desc = pango_font_description_copy(te.Description(font));
    pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
    Drawn d;
    if (PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0)) {
        PangoRectangle logical, exact;
        pango_layout_line_get_pixel_extents(line, &d.ink, &logical);
        pango_layout_line_get_extents(line, nullptr, &exact);
        d.advance = static_cast<float>(exact.width) / PANGO_SCALE;
        d.pixels = Render([line](cairo_t* cr) { pango_cairo_show_layout_line(cr, line); });
    }
    g_object_unref(layout);
    return d;
}

Drawn ByEngine(TextEngine& te, const FontSpec& font, const std::string& text)
{
    const ShapedText& s = te.Shaped(font, text.data(), static_cast<int>(text.size()));
    Drawn d;
    d.advance = s.advance;
    d.ink = s.ink;
    if (!s.Empty())
        d.pixels = Render([&s](cairo_t* cr) { s.Show(cr); });
    return d;
}

TEST(ShapingTest, ItemsShapedAloneMatchALayoutOfTheLine)
{
    const std::vector<std::string> texts = {
        "Tue Dec 22 02:37:41 2026",
        "Sat Jan  1 00:00:00 2000",
        "02:37:41", // no letter
        "12 -  2026",
        " !\"#$%&'()*+,-./"
        "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
        "AVAWAToTyYoLT Te. Wa,",        // kerning pairs
        "office ffl fi",                // ligatures
        "Ünïcödé café naïve",           // precomposed accents
        "e\xcc\x81 a\xcc\x8a",          // combining marks
        "2026年12月22日 (火) 02:37:41", // Latin and CJK: several fonts
        "日月火水木金土",
        "שלום world", // right to left
        "tab\there",
        "two\nlines",
        "bad \xff\xfe bytes",
        "December",
        " ",
    };
    const std::vector<std::string> families = {"Liberation Sans", "DejaVu Sans", "Liberation Serif",
        "Noto Sans CJK JP", "DejaVu Sans Mono"};
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    for (const std::string& family : families)
        for (const char* style : {"Regular", "Bold"})
            for (float size : {9.f, 12.f, 17.5f, 31.f})
                for (const std::string& text : texts) {
                    const FontSpec font{family, style, size};
                    const Drawn want = ByLayout(te, font, text);
                    const Drawn got = ByEngine(te, font, text);
                    SCOPED_TRACE(
                        family + " " + style + " " + std::to_string(size) + " [" + text + "]");
                    EXPECT_EQ(got.advance, want.advance);
                    EXPECT_EQ(got.ink.x, want.ink.x);
                    EXPECT_EQ(got.ink.y, want.ink.y);
                    EXPECT_EQ(got.ink.width, want.ink.width);
                    EXPECT_EQ(got.ink.height, want.ink.height);
                    EXPECT_TRUE(got.pixels == want.pixels) << "drawn differently";
                }
}

// A clock's line, second after second across a change of hour: its digits
// come from pieces shaped ahead of it, a decade at a time.
TEST(ShapingTest, AClocksLinesMatchALayoutSecondAfterSecond)
{
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    for (const FontSpec& font : {FontSpec{"Liberation Sans", "Regular", 13.f},
             FontSpec{"DejaVu Sans", "Bold", 9.f}, FontSpec{"Noto Sans CJK JP", "Regular", 16.f}})
        for (int t = 59 * 60 + 45; t < 61 * 60 + 15; ++t) {
            char text[64];
            std::snprintf(text, sizeof text, "Thu Dec 24 %02d:%02d:%02d 2026 | 12月24日 %02d:%02d",
                t / 3600 + 9, t / 60 % 60, t % 60, t / 60 % 60, t % 60);
            const Drawn want = ByLayout(te, font, text);
            const Drawn got = ByEngine(te, font, text);
            SCOPED_TRACE(
                std::string(font.family) + " " + std::to_string(font.size) + " [" + text + "]");
            EXPECT_EQ(got.advance, want.advance);
            EXPECT_EQ(got.ink.width, want.ink.width);
            EXPECT_TRUE(got.pixels == want.pixels) << "drawn differently";
        }
}

TEST(ShapingTest, LineExtentsAreThoseOfPangosFontMetrics)
{
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    for (const char* family : {"Liberation Sans", "DejaVu Sans", "Noto Sans CJK JP", "Nimbus Sans"})
        for (const char* style : {"Regular", "Bold", "Italic"})
            for (float size : {7.f, 10.f, 12.f, 17.5f, 48.f}) {
                SCOPED_TRACE(std::string(family) + " " + style + " " + std::to_string(size));
                const kit::PangoDescription desc(
                    pango_font_description_copy(te.Description({family, style, size})));
                pango_font_description_set_absolute_size(desc.get(), size * PANGO_SCALE);
                const kit::GObjectRef<PangoFont> font(pango_font_map_load_font(
                    pango_context_get_font_map(te.Context()), te.Context(), desc.get()));
                ASSERT_TRUE(font);
                const kit::PangoMetrics want(pango_font_get_metrics(font.get(), nullptr));
                const kit::LineExtents got = kit::FaceLineExtents(font.get());
                EXPECT_EQ(got.ascent, pango_font_metrics_get_ascent(want.get()));
                EXPECT_EQ(got.descent, pango_font_metrics_get_descent(want.get()));
                EXPECT_EQ(got.height, pango_font_metrics_get_height(want.get()));
            }
}

} // namespace
