#include "server/GlyphCache.h"

#include "server/CairoHandles.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {
constexpr std::size_t kByteLimit = 4 << 20;
} // namespace

GlyphCache::~GlyphCache()
{
    Clear();
}

void GlyphCache::Clear()
{
    fonts.clear();
    lastFont = nullptr;
    last = nullptr;
    bytes = 0;
}

void GlyphCache::Trim()
{
    if (bytes > kByteLimit || fonts.size() > 256)
        Clear();
}

GlyphCache::Font& GlyphCache::FontOf(PangoFont* font)
{
    if (font == lastFont)
        return *last;
    auto it = fonts.find(font);
    if (it == fonts.end()) {
        Font entry;
        cairo_scaled_font_t* scaled = PANGO_IS_CAIRO_FONT(font)
            ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font))
            : nullptr;
        cairo_matrix_t matrix, ctm;
        if (scaled && cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS) {
            cairo_scaled_font_get_font_matrix(scaled, &matrix);
            cairo_scaled_font_get_ctm(scaled, &ctm);
        }
        // Glyphs land on the buffer's pixels only where the font's space is
        // the buffer's own.
        const bool plain = scaled && ctm.xx == 1 && ctm.yy == 1 && ctm.xy == 0 && ctm.yx == 0
            && ctm.x0 == 0 && ctm.y0 == 0;
        if (plain) {
            entry.scaled = scaled;
            // The same face, size and rendering, but with hinted metrics:
            // cairo bounds a glyph's drawing by its metrics, and unhinted
            // ones can lie inside the hinted outline (the top row of a T
            // at 10 px). The images themselves do not depend on them.
            const CairoFontOptions options(cairo_font_options_create());
            cairo_scaled_font_get_font_options(scaled, options.get());
            cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_ON);
            entry.hinted.reset(cairo_scaled_font_create(
                cairo_scaled_font_get_font_face(scaled), &matrix, &ctm, options.get()));
            if (cairo_scaled_font_status(entry.hinted.get()) != CAIRO_STATUS_SUCCESS)
                entry.hinted.reset();
        }
        entry.reference.reset(PANGO_FONT(g_object_ref(font)));
        it = fonts.emplace(font, std::move(entry)).first;
    }
    lastFont = font;
    last = &it->second;
    return *last;
}

GlyphImage GlyphCache::Render(const Font& font, PangoGlyph glyph)
{
    GlyphImage image;
    cairo_glyph_t g{glyph, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font.scaled, &g, 1, &e);
    if (e.width > 0 && e.height > 0) {
        image.boxLeft = e.x_bearing;
        image.boxTop = e.y_bearing;
        image.boxRight = e.x_bearing + e.width;
        image.boxBottom = e.y_bearing + e.height;
    }
    cairo_scaled_font_glyph_extents(font.hinted.get(), &g, 1, &e);
    if (!(e.width > 0 && e.height > 0) || e.width > 4096 || e.height > 4096)
        return image;
    // A margin beyond the metrics, in case the image still passes them.
    const int l = static_cast<int>(std::floor(e.x_bearing)) - 2;
    const int t = static_cast<int>(std::floor(e.y_bearing)) - 2;
    const int w = static_cast<int>(std::ceil(e.x_bearing + e.width)) + 2 - l;
    const int h = static_cast<int>(std::ceil(e.y_bearing + e.height)) + 2 - t;
    const CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    {
        const CairoContext cr(cairo_create(s.get()));
        cairo_set_scaled_font(cr.get(), font.hinted.get());
        cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
        g.x = -l;
        g.y = -t;
        cairo_show_glyphs(cr.get(), &g, 1);
    }
    cairo_surface_flush(s.get());
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    // Kept trimmed to the pixels with coverage.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (data[y * stride + x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 >= 0) {
        image.left = l + x0;
        image.top = t + y0;
        image.width = x1 - x0 + 1;
        image.height = y1 - y0 + 1;
        image.coverage.resize(static_cast<std::size_t>(image.width) * image.height);
        for (int y = 0; y < image.height; ++y)
            std::copy_n(data + (y0 + y) * stride + x0, image.width,
                image.coverage.begin() + static_cast<std::ptrdiff_t>(y) * image.width);
    }
    return image;
}

const GlyphImage* GlyphCache::Find(PangoFont* font, PangoGlyph glyph)
{
    if (!font || (glyph & PANGO_GLYPH_UNKNOWN_FLAG))
        return nullptr;
    Font& entry = FontOf(font);
    if (!entry.hinted)
        return nullptr;
    auto it = entry.glyphs.find(glyph);
    if (it == entry.glyphs.end()) {
        it = entry.glyphs.emplace(glyph, Render(entry, glyph)).first;
        bytes += it->second.coverage.size() + sizeof(GlyphImage) + 32;
    }
    return &it->second;
}

} // namespace kit
