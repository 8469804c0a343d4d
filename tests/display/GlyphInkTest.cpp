// The weekday headings and day numbers at every size of the grid lose no
// ink: each glyph as drawn has ink in the top and bottom rows that cairo
// gives the same glyph drawn alone, unclipped (with hinted metrics, which
// bound the hinted outline; unhinted ones cut the top row of a 10 px T),
// in both drawing modes.
#include "CalendarGraphics.h"
#include "Edition.h"
#include "ShownView.h"

#include "interface/Font.h"
#include "server/TextEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kX = 6;
constexpr float kY = 30;

class TextView : public BView
{
public:
    TextView()
        : BView(BRect(0, 0, 299, 49), "text", B_FOLLOW_NONE, B_WILL_DRAW)
    {
        SetViewColor(255, 255, 255);
        SetLowColor(255, 255, 255);
    }
    void Draw(BRect) override
    {
        if (text.empty())
            return;
        SetFont(be_bold_font);
        SetFontSize(size);
        SetHighColor(0, 0, 0);
        SetDrawingMode(mode);
        DrawString(text.c_str(), BPoint(kX, kY));
    }
    std::string text;
    float size = 12;
    drawing_mode mode = B_OP_COPY;
};

// The darkest pixel of a glyph's top and of its bottom row, in view pixels.
struct Edges
{
    int topX, topY, bottomX, bottomY;
};

// The glyph drawn alone by cairo with its origin at (ox, oy) of the view.
Edges EdgesOf(cairo_scaled_font_t* hinted, PangoGlyph glyph, int ox, int oy)
{
    constexpr int kSize = 100, kOrigin = 50;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, kSize, kSize);
    cairo_t* cr = cairo_create(s);
    cairo_set_scaled_font(cr, hinted);
    cairo_glyph_t g{glyph, kOrigin, kOrigin};
    cairo_show_glyphs(cr, &g, 1);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    Edges e{-1, -1, -1, -1};
    for (int y = 0; y < kSize; ++y) {
        int best = 0, bestX = -1;
        for (int x = 0; x < kSize; ++x)
            if (data[y * stride + x] > best) {
                best = data[y * stride + x];
                bestX = x;
            }
        if (bestX < 0)
            continue;
        if (e.topY < 0) {
            e.topX = ox + bestX - kOrigin;
            e.topY = oy + y - kOrigin;
        }
        e.bottomX = ox + bestX - kOrigin;
        e.bottomY = oy + y - kOrigin;
    }
    cairo_surface_destroy(s);
    return e;
}

// The edges of the text's glyphs drawn with the baseline's left end at
// (kX, kY), placed as in the shaped line the kit draws.
std::vector<Edges> GlyphEdges(const kit::FontSpec& font, const std::string& text)
{
    std::vector<Edges> edges;
    kit::TextEngine& te = kit::TextEngine::Get();
    kit::MutexLock lock(te.Lock());
    const kit::ShapedText& shaped = te.Shaped(font, text.data(), int(text.size()));
    for (const kit::ShapedText::Run& run : shaped.runs) {
        cairo_scaled_font_t* scaled
            = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run.font.get()));
        cairo_matrix_t matrix, ctm;
        cairo_scaled_font_get_font_matrix(scaled, &matrix);
        cairo_scaled_font_get_ctm(scaled, &ctm);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_scaled_font_get_font_options(scaled, options);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_scaled_font_t* hinted = cairo_scaled_font_create(
            cairo_scaled_font_get_font_face(scaled), &matrix, &ctm, options);
        cairo_font_options_destroy(options);
        int pos = run.x;
        for (int i = 0; i < run.glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& g = run.glyphs->glyphs[i];
            if (g.glyph != PANGO_GLYPH_EMPTY) {
                const int ox = int(kX + std::floor((pos + g.geometry.x_offset) / 1024.0 + 0.5));
                const int oy = int(kY + std::floor((g.geometry.y_offset - run.y) / 1024.0 + 0.5));
                const Edges e = EdgesOf(hinted, g.glyph, ox, oy);
                if (e.topY >= 0)
                    edges.push_back(e);
            }
            pos += g.geometry.width;
        }
        cairo_scaled_font_destroy(hinted);
    }
    return edges;
}

bool Inked(const ShownView& shown, int x, int y)
{
    return !IsWhite(shown.Pixel(float(x), float(y)));
}

} // namespace

TEST(GlyphInk, HeadingsAndDayNumbersReachTheirInkExtents)
{
    std::vector<std::string> texts;
    for (const char* const* table : {Daynames, shortHeadings, Singledaynames})
        for (int k = 0; k < 7; ++k)
            texts.push_back(table[k]);
    for (int day = 1; day <= 31; ++day)
        texts.push_back(std::to_string(day));
    auto* view = new TextView;
    ShownView shown(view);
    int checked = 0;
    for (const float size : daysFontSizeList)
        for (const drawing_mode mode : {B_OP_COPY, B_OP_OVER})
            for (const std::string& text : texts) {
                shown.Locked([&] {
                    view->text = text;
                    view->size = size;
                    view->mode = mode;
                    view->Invalidate();
                });
                BFont font(be_bold_font);
                font.SetSize(size);
                SCOPED_TRACE(
                    text + " at " + std::to_string(size) + (mode == B_OP_COPY ? " copy" : " over"));
                const std::vector<Edges> edges = GlyphEdges(font.Spec(), text);
                EXPECT_FALSE(edges.empty());
                for (const Edges& e : edges) {
                    EXPECT_TRUE(Inked(shown, e.topX, e.topY)) << "top " << e.topX << "," << e.topY;
                    EXPECT_TRUE(Inked(shown, e.bottomX, e.bottomY))
                        << "bottom " << e.bottomX << "," << e.bottomY;
                    checked++;
                }
            }
    EXPECT_GT(checked, 0);
}
