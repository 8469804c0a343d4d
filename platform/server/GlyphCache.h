// Coverage images of glyphs and their ink, rendered once per font and glyph
// from the kit's own FreeType faces and kept, so that drawing a line of text
// is blending a few small images into the buffer, and no cairo font is made
// for it. Caller holds TextEngine::Lock().
#pragma once

#include "server/BoundedCache.h"
#include "server/CairoHandles.h"
#include "server/FtFaces.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// Keeps of the coverage (w x h bytes, rows stride apart, its top left
// pixel at (left, top) from the glyph's origin) the pixels with ink, in
// image.
void TrimCoverage(
    const unsigned char* data, int w, int h, int stride, int left, int top, GlyphImage& image);

// How far along a text (in Pango units) a glyph can be placed: a
// PangoRectangle holds an int of units, two million pixels; glyphs past it
// are past any buffer, and a very long text leaves them out.
constexpr int64_t kFarthestUnits = std::numeric_limits<int>::max() / 2;
// A sum of advances as far as a rectangle can take it.
inline int ClampUnits(int64_t units)
{
    return int(std::clamp(units, -kFarthestUnits, kFarthestUnits));
}

// Adds b, moved by (dx, dy), to the ink a (Pango units); empty boxes add
// nothing.
void UniteInk(PangoRectangle& a, PangoRectangle b, int dx, int dy = 0);

class GlyphCache
{
public:
    GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;
    ~GlyphCache();

    // The glyph's image, or null when it cannot be drawn as coverage (a
    // colour glyph, a missing glyph Pango draws as a box, a font FtFaces
    // leaves to cairo). Pointers stay good until Trim.
    const GlyphImage* Find(PangoFont* font, PangoGlyph glyph);
    // The ink of the glyphs in the font, in Pango units from the string's
    // start, as pango_glyph_string_extents gives it; false when the font is
    // not one of the kit's or a glyph is missing (Pango's box).
    bool Ink(PangoFont* font, const PangoGlyphString* glyphs, PangoRectangle& ink);
    // Forgets the fonts least recently drawn once the images take more than
    // their share of memory (or there are too many fonts), and closes the
    // faces once no glyph has needed them for a while; called where no
    // pointer from Find is held.
    void Trim();
    const CacheStats& Stats() const { return fonts.Stats(); }
    // Closes the FreeType faces now, keeping the images and boxes; a glyph
    // not yet kept opens its face again.
    void Rest();
    // See FtFaces::OpenAhead: any thread, without TextEngine::Lock().
    void OpenAhead(const std::string& file, int index) { faces.OpenAhead(file, index); }
    // Grows each time images are forgotten: pointers from Find of an
    // earlier generation may be dangling.
    uint64_t Generation() const { return generation; }

private:
    struct Font
    {
        FtFont ft;                       // face null: resting, or not drawable here
        bool drawable = false;           // FtFaces renders it
        GObjectRef<PangoFont> reference; // keeps the key's font alive
        std::unordered_map<PangoGlyph, GlyphImage> glyphs;
        std::unordered_map<PangoGlyph, GlyphBox> boxes;
        std::size_t bytes = 0; // of its images and boxes
    };
    Font& FontOf(PangoFont* font);
    // Counts bytes more held by the font's entry.
    void Grew(Font& font, std::size_t bytes);
    // The glyph's box, kept; null when FreeType cannot load the glyph.
    const GlyphBox* BoxOf(Font& font, PangoGlyph glyph);
    // Whether the font is drawable here, its face opened again if resting.
    bool Opened(Font& font);
    void Clear();

    FtFaces faces;
    bool facesOpen = false;
    std::chrono::steady_clock::time_point lastRender;
    // Weighed by their images' bytes; added to without eviction, as a draw
    // holds pointers into it, and trimmed between draws.
    BoundedCache<PangoFont*, Font> fonts;
    PangoFont* lastFont = nullptr;
    Font* last = nullptr;
    uint64_t generation = 0;
};

} // namespace kit
