// Text shaped item by item must be what a Pango layout gives for the same
// line, to the glyph and to the pixel: widths, extents and drawing all come
// from it. The glyph cache's images and ink, from the kit's own FreeType
// faces, must be what cairo draws and Pango measures.
#include "server/Fonts.h"
#include "server/Painter.h"
#include "server/TextEngine.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pango/pangofc-font.h>
#include <set>
#include <string>
#include <thread>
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
    KIT_REQUIRES(te.Lock())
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
    KIT_REQUIRES(te.Lock())
{
    const ShapedText& s = te.Shaped(font, text.data(), static_cast<int>(text.size()));
    Drawn d;
    d.advance = s.advance;
    d.ink = s.ink;
    if (!s.Empty())
        d.pixels = Render([&s](cairo_t* cr) { s.Show(cr); });
    return d;
}

// The engine's line as a layout draws it: advance, ink width and pixels.
void ExpectAsLaidOut(TextEngine& te, const FontSpec& font, const std::string& text)
    KIT_REQUIRES(te.Lock())
{
    SCOPED_TRACE(std::string(font.family) + " " + std::string(font.style) + " "
        + std::to_string(font.size) + " [" + text + "]");
    const Drawn want = ByLayout(te, font, text);
    const Drawn got = ByEngine(te, font, text);
    EXPECT_EQ(got.advance, want.advance);
    EXPECT_EQ(got.ink.width, want.ink.width);
    EXPECT_TRUE(got.pixels == want.pixels) << "drawn differently";
}

// The standard fonts' descriptions are kept from the match that chose them;
// they must be what matching their family and style anew gives. First in
// the file, before any other test asks for these descriptions itself.
TEST(ShapingTest, StandardFontsDescribeAsTheirFamilyAndStyleMatch)
{
    for (kit::StandardFont which :
        {kit::StandardFont::Plain, kit::StandardFont::Bold, kit::StandardFont::Fixed}) {
        const FontSpec spec = kit::StandardFontSpec(which);
        SCOPED_TRACE(std::string(spec.family) + " " + std::string(spec.style));
        TextEngine& te = TextEngine::Get();
        kit::MutexLock lock(te.Lock());
        const kit::GText kept(pango_font_description_to_string(te.Description(spec)));
        PangoFontDescription* fresh = TextEngine::MatchDescription(spec);
        const kit::GText matched(pango_font_description_to_string(fresh));
        pango_font_description_free(fresh);
        EXPECT_STREQ(kept.get(), matched.get());
    }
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
    kit::MutexLock lock(te.Lock());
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

// A line of the last one's length with its separators in the same places
// keeps the last one's cuts and pieces where its characters around them are
// unchanged; where they change (kerning across a space, a letter beyond
// ASCII), it must still be what a layout gives.
TEST(ShapingTest, LinesLikeTheLastMatchALayout)
{
    const std::vector<std::string> texts = {
        "x1 23:45",
        "x1 T3:A5",
        "xA T3:Y5",
        "xY A3:T5",
        "x9 23:45",
        "\xc3\xa9 23:45", // two bytes before the first space
        "AT Y3:A5",
        "x9 23:44",
    };
    TextEngine& te = TextEngine::Get();
    kit::MutexLock lock(te.Lock());
    for (const char* family : {"Liberation Sans", "DejaVu Sans"})
        for (float size : {12.f, 31.f})
            for (const std::string& text : texts)
                ExpectAsLaidOut(te, {family, "Regular", size}, text);
}

// A clock's line, second after second across a change of hour: its digits
// come from pieces shaped ahead of it, a decade with the first line and all
// the rest with the next.
TEST(ShapingTest, AClocksLinesMatchALayoutSecondAfterSecond)
{
    TextEngine& te = TextEngine::Get();
    kit::MutexLock lock(te.Lock());
    for (const FontSpec& font : {FontSpec{"Liberation Sans", "Regular", 13.f},
             FontSpec{"DejaVu Sans", "Bold", 9.f}, FontSpec{"Noto Sans CJK JP", "Regular", 16.f}})
        for (int t = 59 * 60 + 45; t < 61 * 60 + 15; ++t) {
            char text[64];
            std::snprintf(text, sizeof text, "Thu Dec 24 %02d:%02d:%02d 2026 | 12月24日 %02d:%02d",
                t / 3600 + 9, t / 60 % 60, t % 60, t / 60 % 60, t % 60);
            ExpectAsLaidOut(te, font, text);
        }
}

// Shaping ahead pays only for a clock: lines whose words turn with their
// numbers (a month's title, page after page) shape what they show, while a
// line whose digits alone change shapes its digits ahead once.
TEST(ShapingTest, OnlyAClocksLinesShapeDigitsAhead)
{
    TextEngine& te = TextEngine::Get();
    kit::MutexLock lock(te.Lock());
    auto pieceMisses = [&te]() KIT_REQUIRES(te.Lock()) {
        for (const auto& [name, stats] : te.Statistics())
            if (std::strcmp(name, "pieces") == 0)
                return stats.misses;
        return uint64_t(0);
    };
    struct Case
    {
        std::vector<std::string> lines;
        bool ahead;
    };
    const std::vector<Case> cases = {
        {{"Dec -  1999", "Jan -  2000", "Feb -  2000", "Mar -  2000"}, false},
        {{"Sat 10:00:01", "Sat 10:00:02"}, true},
    };
    float size = 23.5f; // a size of its own per case: nothing shaped before
    for (const Case& c : cases) {
        const FontSpec font{"Liberation Sans", "Regular", size++};
        const uint64_t before = pieceMisses();
        for (const std::string& line : c.lines)
            ExpectAsLaidOut(te, font, line);
        SCOPED_TRACE(c.lines.front());
        // Ahead: every digit and pair of digits (110 pieces) at least.
        EXPECT_EQ(pieceMisses() - before >= 110, c.ahead);
    }
}

TEST(ShapingTest, LineExtentsAreThoseOfPangosFontMetrics)
{
    TextEngine& te = TextEngine::Get();
    kit::MutexLock lock(te.Lock());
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

// cairo's own image of the glyph, drawn with its origin at (ox, oy) of a
// side x side A8 surface, through the font's options with hinted metrics
// (cairo bounds a glyph's drawing by its metrics).
std::vector<unsigned char> CairoGlyph(PangoFont* font, PangoGlyph glyph, int side, int ox, int oy)
{
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_set_font_face(cr, cairo_scaled_font_get_font_face(scaled));
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(scaled, &matrix);
    cairo_set_font_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(scaled, options);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_glyph_t g{glyph, double(ox), double(oy)};
    cairo_show_glyphs(cr, &g, 1);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    std::vector<unsigned char> pixels(size_t(side) * side);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < side; ++y)
        std::memcpy(
            pixels.data() + size_t(y) * side, cairo_image_surface_get_data(s) + y * stride, side);
    cairo_surface_destroy(s);
    return pixels;
}

std::string FileOf(PangoFont* font)
{
    const char* file = nullptr;
    int index = 0;
    return kit::FontFile(font, file, index) ? file : "";
}

// How many mappings of the file the process has.
int MappingsOf(const std::string& path)
{
    // The maps name the file itself, not a link fontconfig may know it by.
    std::error_code error;
    const std::string file = std::filesystem::canonical(path, error).string();
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        n += slash != line.npos && line.compare(slash, line.npos, file) == 0;
    }
    return n;
}

std::string FamilyOf(PangoFont* font)
{
    const kit::PangoDescription d(pango_font_describe(font));
    return pango_font_description_get_family(d.get());
}

} // namespace

TEST(GlyphCacheTest, ImagesAndInkAreWhatCairoAndPangoGive)
{
    const std::string text = "AaBbGgJjQqTtWwYy@&%0123456789: (),. 2026\xe5\xb9\xb4"
                             "\xe6\x97\xa5\xe6\x9c\x88\xe7\x81\xab\xe6\xb0\xb4"
                             "\xe6\x9c\xa8\xe9\x87\x91\xe5\x9c\x9f";
    const std::vector<FontSpec> fonts = {{"Liberation Sans", "Regular"},
        {"Liberation Sans", "Bold"}, {"Liberation Serif", "Regular"}, {"Noto Sans CJK JP", "Bold"}};
    TextEngine& te = TextEngine::Get();
    kit::MutexLock lock(te.Lock());
    kit::GlyphCache cache;
    std::set<std::string> families;
    for (FontSpec font : fonts)
        for (float size : {9.f, 10.f, 12.f, 17.f, 24.f, 40.f}) {
            font.size = size;
            // The faces close between sizes: each opens again as it was.
            cache.Rest();
            const ShapedText& shaped = te.Shaped(font, text.data(), int(text.size()));
            ASSERT_FALSE(shaped.runs.empty());
            const int side = int(size) * 4 + 16, ox = side / 4, oy = side * 3 / 4;
            for (const ShapedText::Run& run : shaped.runs) {
                PangoFont* f = run.font.get();
                families.insert(FamilyOf(f));
                SCOPED_TRACE(
                    FamilyOf(f) + " " + std::string(font.style) + " " + std::to_string(size));
                PangoRectangle want, got;
                pango_glyph_string_extents(run.glyphs.get(), f, &want, nullptr);
                ASSERT_TRUE(cache.Ink(f, run.glyphs.get(), got));
                EXPECT_EQ(got.x, want.x);
                EXPECT_EQ(got.y, want.y);
                EXPECT_EQ(got.width, want.width);
                EXPECT_EQ(got.height, want.height);
                cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(f));
                for (int i = 0; i < run.glyphs->num_glyphs; ++i) {
                    const PangoGlyph glyph = run.glyphs->glyphs[i].glyph;
                    SCOPED_TRACE("glyph " + std::to_string(glyph));
                    const kit::GlyphImage* image = cache.Find(f, glyph);
                    ASSERT_TRUE(image);
                    // The metric box is cairo's ink box of the glyph.
                    cairo_glyph_t g{glyph, 0, 0};
                    cairo_text_extents_t e;
                    cairo_scaled_font_glyph_extents(scaled, &g, 1, &e);
                    EXPECT_EQ(image->boxLeft, e.x_bearing);
                    EXPECT_EQ(image->boxTop, e.y_bearing);
                    EXPECT_EQ(image->boxRight, e.x_bearing + e.width);
                    EXPECT_EQ(image->boxBottom, e.y_bearing + e.height);
                    // The image, laid at the origin, is cairo's to the pixel,
                    // and trimmed to its ink.
                    std::vector<unsigned char> laid(size_t(side) * side);
                    for (int y = 0; y < image->height; ++y)
                        for (int x = 0; x < image->width; ++x) {
                            const int lx = ox + image->left + x, ly = oy + image->top + y;
                            ASSERT_TRUE(lx >= 0 && ly >= 0 && lx < side && ly < side);
                            laid[size_t(ly) * side + lx]
                                = image->coverage[size_t(y) * image->width + x];
                        }
                    EXPECT_TRUE(laid == CairoGlyph(f, glyph, side, ox, oy)) << "drawn differently";
                    if (image->width > 0) {
                        auto at
                            = [&](int x, int y) { return image->coverage[y * image->width + x]; };
                        bool top = false, bottom = false, left = false, right = false;
                        for (int x = 0; x < image->width; ++x) {
                            top = top || at(x, 0);
                            bottom = bottom || at(x, image->height - 1);
                        }
                        for (int y = 0; y < image->height; ++y) {
                            left = left || at(0, y);
                            right = right || at(image->width - 1, y);
                        }
                        EXPECT_TRUE(top && bottom && left && right) << "not trimmed";
                    }
                }
            }
        }
    EXPECT_TRUE(families.count("Liberation Sans") && families.count("Liberation Serif"));
    EXPECT_TRUE(families.count("Noto Sans CJK JP"))
        << "no Noto Sans CJK JP (fonts-noto-cjk; scripts/bootstrap installs it)";
}

// Run in a process of its own, before any text of these fonts: the face
// opened ahead on another thread, while this one draws, is the one Pango
// falls back to and the kit's glyphs then come from (the file is not opened
// again), and they are drawn as Pango lays them out. For a standard font,
// whose match is kept, and for one matched anew.
TEST(FacesAhead, OpenedAheadIsTheOneDrawnFrom)
{
    const std::string sample = "\xe6\x97\xa5"; // a CJK character: a fallback font's
    TextEngine& te = TextEngine::Get();
    for (const FontSpec& font :
        {kit::StandardFontSpec(kit::StandardFont::Bold), FontSpec{"Liberation Serif", "", 13}}) {
        SCOPED_TRACE(std::string(font.family) + " " + std::string(font.style));
        std::string file;
        {
            // Pango's choice, by itemizing alone: no face is opened for it.
            kit::MutexLock lock(te.Lock());
            const kit::PangoDescription desc(pango_font_description_copy(te.Description(font)));
            pango_font_description_set_absolute_size(desc.get(), font.size * PANGO_SCALE);
            PangoAttrList* attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs, pango_attr_font_desc_new(desc.get()));
            GList* items
                = pango_itemize(te.Context(), sample.data(), 0, int(sample.size()), attrs, nullptr);
            for (GList* l = items; l; l = l->next) {
                auto* item = static_cast<PangoItem*>(l->data);
                const std::string f = FileOf(item->analysis.font);
                if (f.find("Liberation") == std::string::npos)
                    file = f;
                pango_item_free(item);
            }
            g_list_free(items);
            pango_attr_list_unref(attrs);
        }
        ASSERT_FALSE(file.empty()) << "no fallback font for CJK (fonts-noto-cjk)";
        ASSERT_EQ(MappingsOf(file), 0) << file << " was opened before";
        bool opened = false;
        std::thread ahead([&] { opened = kit::OpenFaceAhead(font, sample.c_str()); });
        {
            kit::MutexLock lock(te.Lock());
            ExpectAsLaidOut(te, {"Liberation Sans", "Regular", 12}, "File 12:00");
        }
        ahead.join();
        EXPECT_TRUE(opened);
        EXPECT_EQ(MappingsOf(file), 1); // the face opened ahead
        const std::string text = sample + "\xe6\x9c\x88 25";
        kit::Painter painter(120, 30);
        painter.DrawText(
            font, text.data(), int(text.size()), 2, 20, {0, 0, 0, 255}, {255, 255, 255, 255}, true);
        // And HarfBuzz's, for shaping: the kit's glyphs came from the face
        // opened ahead, not from another.
        EXPECT_EQ(MappingsOf(file), 2);
        kit::MutexLock lock(te.Lock());
        ExpectAsLaidOut(te, font, text);
    }
}

// Run in a process of its own: one that has drawn text through the kit maps
// each font file twice at most, HarfBuzz's mapping and the kit's own face's,
// not a third time for a cairo font.
TEST(FontFiles, DrawnFontsAreMappedByHarfBuzzAndTheKitAlone)
{
    const std::string text = "Tue 25 12:00 \xe6\x97\xa5\xe6\x9c\x88";
    const std::vector<FontSpec> fonts = {{"Liberation Sans", "Bold", 12}, {"DejaVu Serif", "", 17},
        {"Noto Sans CJK JP", "Regular", 10}};
    kit::Painter painter(400, 60);
    for (const FontSpec& font : fonts)
        painter.DrawText(
            font, text.data(), int(text.size()), 4, 40, {0, 0, 0, 255}, {255, 255, 255, 255}, true);
    std::set<std::string> files;
    {
        TextEngine& te = TextEngine::Get();
        kit::MutexLock lock(te.Lock());
        for (const FontSpec& font : fonts)
            for (const ShapedText::Run& run : te.Shaped(font, text.data(), int(text.size())).runs)
                files.insert(FileOf(run.font.get()));
    }
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
        EXPECT_LE(MappingsOf(file), 2) << file;
}
