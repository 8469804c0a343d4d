/*
 * Fills each font's entry on demand: FontOf finds or adds it, BoxOf and Find measure and render a
 * glyph at its first use, and later calls return what was kept. Filling never evicts, since a draw
 * may hold pointers into the entries; Trim does that between draws. Faces come and go separately:
 * Rest closes them while images stay, and Opened brings one back when a new glyph needs it. The
 * generation grows where entries are dropped, so holders can tell that their pointers are stale.
 */
#include "server/GlyphCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kit {

namespace {
constexpr std::size_t kByteLimit = 4 << 20;
constexpr std::size_t kFontLimit = 256;
// Glyphs come in bursts (a window's first frames, a resize, a new month);
// between them an open face is only memory, Noto Sans CJK's some 2 MB of
// tables FreeType copied in. A face rests this long after its last glyph
// and opens again (1 to 2 ms) for the next burst.
constexpr auto kFaceRest = std::chrono::milliseconds(500);

// Pango's rounding of a length in pixels to its units.
int Units(double d)
{
    // Halves go up for negative lengths too: -2.5 units become -2, where std::round would give -3.
    return static_cast<int>(std::floor(d * PANGO_SCALE + 0.5));
}
} // namespace

void TrimCoverage(
    const unsigned char* data, int w, int h, int stride, int left, int top, GlyphImage& image)
{
    // The bounds start inside out, so an x1 still at -1 after the scan means that no pixel had
    // ink.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (data[y * stride + x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    image.coverage.clear();
    image.left = image.top = image.width = image.height = 0;
    if (x1 < 0)
        return;
    // The offset moves with the trimmed edge: with left = 2 and the first inked column at 3, the
    // image starts 5 pixels from the origin.
    image.left = left + x0;
    image.top = top + y0;
    image.width = x1 - x0 + 1;
    image.height = y1 - y0 + 1;
    image.coverage.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        std::copy_n(data + (y0 + y) * stride + x0, image.width,
            image.coverage.begin() + static_cast<std::ptrdiff_t>(y) * image.width);
}

void UniteInk(PangoRectangle& a, PangoRectangle b, int dx, int dy)
{
    if (b.width <= 0 || b.height <= 0)
        return;
    b.x += dx;
    b.y += dy;
    // An empty a is replaced, not united, or its position would stretch the ink to a place where
    // nothing is drawn.
    if (a.width <= 0 || a.height <= 0) {
        a = b;
        return;
    }
    // Both edges are found before a.x and a.y change, as the sums below need the old ones: a at 0
    // with width 10 and b at 8 with width 6 give width 14.
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    a.width = std::max(a.x + a.width, b.x + b.width) - left;
    a.height = std::max(a.y + a.height, b.y + b.height) - top;
    a.x = left;
    a.y = top;
}

GlyphCache::GlyphCache()
    : fonts(kFontLimit, kByteLimit)
{ }

GlyphCache::~GlyphCache()
{
    Clear();
}

void GlyphCache::Rest()
{
    // The entries' handles go first, because closing the faces makes them dangle. drawable stays
    // true, which is how Opened knows a resting font from one that failed.
    fonts.ForEach([](PangoFont*, Font& entry) { entry.ft = {}; });
    faces.Clear();
    facesOpen = false;
}

bool GlyphCache::Opened(Font& entry)
{
    // A font whose face fails to open turns undrawable and is not tried again while its entry
    // lives. The time below is renewed even when the face was open already, which puts off the
    // rest in Trim.
    if (!entry.ft.face && entry.drawable) {
        entry.ft = faces.Open(entry.reference.get());
        entry.drawable = entry.ft.face != nullptr;
    }
    facesOpen = facesOpen || entry.drawable;
    lastRender = std::chrono::steady_clock::now();
    return entry.drawable;
}

void GlyphCache::Clear()
{
    ++generation;
    fonts.Clear();
    faces.Clear();
    facesOpen = false;
    // last points into fonts, so it has to go with the entries.
    lastFont = nullptr;
    last = nullptr;
}

void GlyphCache::Trim()
{
    if (fonts.Shrink() > 0) {
        ++generation;
        lastFont = nullptr;
        last = nullptr;
    }
    // The newest font alone past the bound: nothing else to forget.
    if (fonts.Weight() > kByteLimit)
        Clear();
    else if (facesOpen && std::chrono::steady_clock::now() - lastRender >= kFaceRest)
        Rest();
}

void GlyphCache::Grew(Font& font, std::size_t bytes)
{
    font.bytes += bytes;
    // Reweigh gets the entry's new total, not the growth.
    fonts.Reweigh(font.reference.get(), font.bytes);
}

GlyphCache::Font& GlyphCache::FontOf(PangoFont* font)
{
    if (font == lastFont)
        return *last;
    Font* entry = fonts.Find(font);
    if (!entry) {
        Font fresh;
        // The entry is keyed by address; holding a reference keeps that address from being reused
        // by another font.
        fresh.reference.reset(PANGO_FONT(g_object_ref(font)));
        fresh.drawable = true; // until its face fails to open
        entry = &fonts.Add(font, std::move(fresh), 0);
        Opened(*entry);
    }
    lastFont = font;
    last = entry;
    return *last;
}

const GlyphBox* GlyphCache::BoxOf(Font& font, PangoGlyph glyph)
{
    auto it = font.boxes.find(glyph);
    if (it == font.boxes.end()) {
        GlyphBox box;
        // A failure is not kept, so the glyph is tried again at the next call.
        if (!Opened(font) || !FtFaces::Box(font.ft, glyph, box))
            return nullptr;
        it = font.boxes.emplace(glyph, box).first;
        Grew(font, sizeof(GlyphBox) + 32);
    }
    // Pointers to unordered_map elements survive a rehash, so this one stays good while more
    // glyphs are added.
    return &it->second;
}

bool GlyphCache::Ink(PangoFont* font, const PangoGlyphString* glyphs, PangoRectangle& ink)
{
    ink = {};
    if (!font)
        return false;
    Font& entry = FontOf(font);
    if (!entry.drawable)
        return false;
    // Pango's sum of the glyphs' ink boxes, each rounded to its units.
    int64_t x = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& g = glyphs->glyphs[i];
        const PangoGlyphGeometry& at = g.geometry;
        // Stopping here keeps the ink so far and still succeeds; it also makes the narrowing of x
        // to int below exact.
        if (x > kFarthestUnits || x < -kFarthestUnits)
            break;
        const int pos = int(x);
        x += at.width;
        // An empty glyph has moved x by its width already, but adds no ink.
        if (g.glyph == PANGO_GLYPH_EMPTY)
            continue;
        if (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG)
            return false;
        const GlyphBox* box = BoxOf(entry, g.glyph);
        if (!box)
            return false;
        UniteInk(ink, {Units(box->x), Units(box->y), Units(box->width), Units(box->height)},
            pos + at.x_offset, at.y_offset);
    }
    return true;
}

const GlyphImage* GlyphCache::Find(PangoFont* font, PangoGlyph glyph)
{
    if (!font || (glyph & PANGO_GLYPH_UNKNOWN_FLAG))
        return nullptr;
    Font& entry = FontOf(font);
    if (!entry.drawable)
        return nullptr;
    auto it = entry.glyphs.find(glyph);
    if (it == entry.glyphs.end()) {
        const GlyphBox* box = BoxOf(entry, glyph);
        GlyphImage image;
        if (!box || !Opened(entry) || !FtFaces::Render(entry.ft, glyph, image))
            return nullptr;
        if (!box->Empty()) {
            image.boxLeft = box->x;
            image.boxTop = box->y;
            image.boxRight = box->x + box->width;
            image.boxBottom = box->y + box->height;
        }
        it = entry.glyphs.emplace(glyph, std::move(image)).first;
        // The size is read from the kept image, since image was moved from.
        Grew(entry, it->second.coverage.size() + sizeof(GlyphImage) + 32);
    }
    return &it->second;
}

} // namespace kit
