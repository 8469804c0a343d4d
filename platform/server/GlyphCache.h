// Coverage images of glyphs, rendered once per font and glyph and kept, so
// that drawing a line of text is blending a few small images into the
// buffer, without cairo's per-call set-up. Caller holds TextEngine::Lock().
#pragma once

#include "server/CairoHandles.h"

#include <pango/pangocairo.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace kit {

// A glyph's coverage (one byte a pixel, rows of width bytes) and where its
// top left pixel lies from the glyph's origin on the baseline.
struct GlyphImage
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> coverage;
    // The box the font's own (unhinted) metrics give the glyph, from its
    // origin; empty when it has no ink. cairo tells overlapping glyphs by
    // these boxes, and the kit combines coverage as it does.
    double boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
};

class GlyphCache
{
public:
    GlyphCache() = default;
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;
    ~GlyphCache();

    // The glyph's image, or null when it cannot be drawn as coverage (a
    // colour glyph, a missing glyph Pango draws as a box, a font that is not
    // cairo's). Pointers stay good until Trim.
    const GlyphImage* Find(PangoFont* font, PangoGlyph glyph);
    // Forgets everything once the images take more than their share of
    // memory; called where no pointer from Find is held.
    void Trim();

private:
    struct Font
    {
        cairo_scaled_font_t* scaled = nullptr; // the font's own, not referenced
        CairoScaledFont hinted;                // null: not drawable here
        GObjectRef<PangoFont> reference;       // keeps the key's font alive
        std::unordered_map<PangoGlyph, GlyphImage> glyphs;
    };
    Font& FontOf(PangoFont* font);
    static GlyphImage Render(const Font& font, PangoGlyph glyph);
    void Clear();

    std::unordered_map<PangoFont*, Font> fonts;
    PangoFont* lastFont = nullptr;
    Font* last = nullptr;
    std::size_t bytes = 0;
};

} // namespace kit
