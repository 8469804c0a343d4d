// The painter's text, the last step of the text engine (TextEngine.h): the
// shaped line's coverage, from the glyph cache's images or, for what they
// cannot give (a layout, a colour glyph), from cairo, becomes one mask laid
// into the buffer by LayMask. Two shortcuts skip the mask where the result
// is the same: glyphs clear of each other laid straight (LayPlaced, and
// over a held fill only where they changed), and text in over mode that
// cairo draws, blended by cairo itself (a colour glyph keeps its colours).
#include "server/PainterImpl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace kit {

bool Painter::Impl::PlaceGlyphs(
    const ShapedText& shaped, GlyphCache& cache, int x, int y, IRect& box)
{
    placed.clear();
    runSpans.clear();
    box = {0, 0, -1, -1};
    if (shaped.line)
        return false; // tabs, line breaks, right to left: cairo draws the layout
    for (const ShapedText::Run& run : shaped.runs) {
        bool overlap = false, boxes = false;
        double left = 0, top = 0, right = 0, bottom = 0; // the run's metric boxes so far
        const size_t first = placed.size();
        int64 pos = run.x; // units along a text of any length
        for (int i = 0; i < run.glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& g = run.glyphs->glyphs[i];
            // Past what an int of units holds the glyphs are off any buffer.
            if (pos > kFarthestUnits)
                break;
            if (g.glyph != PANGO_GLYPH_EMPTY) {
                if (g.attr.is_color)
                    return false;
                const GlyphImage* image = cache.Find(run.font.get(), g.glyph);
                if (!image)
                    return false;
                // Glyph origins on whole pixels, as cairo puts them.
                const int ox = x + PixelOf(int(pos) + g.geometry.x_offset);
                const int oy = y + PixelOf(g.geometry.y_offset - run.y);
                if (image->boxRight > image->boxLeft) {
                    const double l = ox + image->boxLeft, r = ox + image->boxRight;
                    const double t = oy + image->boxTop, b = oy + image->boxBottom;
                    if (boxes) {
                        overlap = overlap || (r > left && l < right && b > top && t < bottom);
                        left = std::min(left, l);
                        right = std::max(right, r);
                        top = std::min(top, t);
                        bottom = std::max(bottom, b);
                    } else {
                        left = l, right = r, top = t, bottom = b;
                        boxes = true;
                    }
                }
                if (image->width > 0) {
                    const int gx = ox + image->left;
                    const int gy = oy + image->top;
                    const IRect r{gx, gy, gx + image->width - 1, gy + image->height - 1};
                    box = placed.empty() ? r : box.Union(r);
                    placed.push_back({image, gx, gy});
                }
            }
            pos += g.geometry.width;
        }
        runSpans.push_back({first, placed.size(), overlap});
    }
    return true;
}

// The mask is indexed from box's top left, so box has to enclose every placed image, as the one
// from PlaceGlyphs does.
void Painter::Impl::FillLineMask(const IRect& box)
{
    const int w = box.Width(), h = box.Height();
    lineMask.assign(size_t(w) * h, 0);
    bool drawn = false;
    for (const RunSpan& run : runSpans) {
        if (run.first == run.end)
            continue;
        // An overlapping run over another one: its sum first, apart.
        const bool apart = run.overlap && drawn;
        if (apart)
            runMask.assign(size_t(w) * h, 0);
        std::vector<uint8>& into = apart ? runMask : lineMask;
        for (size_t k = run.first; k < run.end; ++k) {
            const Placed& p = placed[k];
            const GlyphImage& g = *p.image;
            for (int j = 0; j < g.height; ++j) {
                const uint8* from = g.coverage.data() + size_t(j) * g.width;
                uint8* to = into.data() + size_t(p.y - box.t + j) * w + (p.x - box.l);
                // In an overlapping run coverage adds up and stops at 255: 100 and 100 make 200.
                // Elsewhere one is laid over the other: 100 on 100 gives 100 + Mul(100, 155) =
                // 161.
                if (run.overlap)
                    for (int i = 0; i < g.width; ++i)
                        to[i] = uint8(std::min(255, to[i] + from[i]));
                else
                    for (int i = 0; i < g.width; ++i)
                        to[i] = uint8(from[i] + Mul(to[i], 255 - from[i]));
            }
        }
        // The finished sum is laid over the earlier runs as one layer; adding straight into
        // lineMask would have summed their coverage in as well.
        if (apart)
            for (size_t i = 0; i < lineMask.size(); ++i)
                lineMask[i] = uint8(runMask[i] + Mul(lineMask[i], 255 - runMask[i]));
        drawn = true;
    }
}

// Entry 255 is the high colour and entry 0 the low one; black on white has 127 in each channel at
// coverage 128. blendReady is needed because the remembered colours start zeroed and could match
// the first request before the table is filled.
void Painter::Impl::PrepareBlend(rgb_color high, rgb_color low)
{
    if (high == blendHigh && low == blendLow && blendReady)
        return;
    for (uint32 a = 0; a < 256; ++a) {
        const uint32 ia = 255 - a;
        blend[a] = OpaquePixel(std::min(255u, Mul(high.red, a) + Mul(low.red, ia)),
            std::min(255u, Mul(high.green, a) + Mul(low.green, ia)),
            std::min(255u, Mul(high.blue, a) + Mul(low.blue, ia)));
    }
    blendHigh = high;
    blendLow = low;
    blendReady = true;
}

Painter::Impl::OverTable& Painter::Impl::OverTableOf(uint32 high, uint32 onto)
{
    for (OverTable& t : overTables)
        if (t.stamp && t.high == high && t.onto == onto)
            return t;
    if (++overStamp == 0) {
        // Stamps wrapped: no entry may count by an old one.
        for (OverTable& t : overTables) {
            t.stamp = 0;
            std::fill(std::begin(t.stamps), std::end(t.stamps), 0u);
        }
        overStamp = 1;
    }
    OverTable& t = overTables[overNext];
    overNext = (overNext + 1) % std::size(overTables);
    t.high = high;
    t.onto = onto;
    t.stamp = overStamp;
    return t;
}

void Painter::Impl::LayRow(const uint8* coverage, uint32* to, int count, rgb_color high, bool copy)
{
    if (copy) {
        for (int x = 0; x < count; ++x)
            if (const uint32 a = coverage[x])
                to[x] = blend[a];
        return;
    }
    const uint32 solid = OpaquePixel(high);
    OverTable* table = nullptr;
    for (int x = 0; x < count; ++x) {
        const uint32 a = coverage[x];
        if (!a)
            continue;
        if (a == 255) {
            to[x] = solid;
            continue;
        }
        const uint32 d = to[x];
        if (!table || table->onto != d)
            table = &OverTableOf(solid, d);
        if (table->stamps[a] != table->stamp) {
            const uint32 ia = 255 - a;
            table->pixel[a]
                = OpaquePixel(std::min(255u, Mul(high.red, a) + Mul(d >> 16 & 0xff, ia)),
                    std::min(255u, Mul(high.green, a) + Mul(d >> 8 & 0xff, ia)),
                    std::min(255u, Mul(high.blue, a) + Mul(d & 0xff, ia)));
            table->stamps[a] = table->stamp;
        }
        to[x] = table->pixel[a];
    }
}

// lineMask must have been filled for this same box, since its rows are box.Width() bytes long and
// begin at box.l.
void Painter::Impl::LayLineMask(const IRect& box, rgb_color high, rgb_color low, bool copy)
{
    if (copy)
        PrepareBlend(high, low);
    cairo_surface_flush(surface.get());
    uint8* dst = cairo_image_surface_get_data(surface.get());
    const int ds = cairo_image_surface_get_stride(surface.get());
    const int w = box.Width();
    WriteClipped(box, [&](const IRect& r) {
        for (int y = r.t; y <= r.b; ++y)
            LayRow(lineMask.data() + size_t(y - box.t) * w + (r.l - box.l),
                reinterpret_cast<uint32*>(dst + size_t(y) * ds) + r.l, r.Width(), high, copy);
    });
}

bool Painter::Impl::PlacedInSequence(bool copy) const
{
    for (const RunSpan& run : runSpans)
        if (run.overlap)
            return false;
    // Images left to right, each starting right of the one before, clear
    // of all but that one, and clear of it too where a shared pixel could
    // not be laid twice.
    int before = INT_MIN, last = INT_MIN; // right edges: all but the last, the last
    int lastLeft = INT_MIN;
    // With images over columns 10 to 17 and 16 to 20, over mode gives up at the second, while copy
    // mode goes on. A third image must then start at 18 or later, clear of the first, though it
    // may still share columns with the second.
    for (const Placed& p : placed) {
        if (p.x <= lastLeft || p.x <= before || (!copy && p.x <= last))
            return false;
        before = std::max(before, last);
        last = p.x + p.image->width - 1;
        lastLeft = p.x;
    }
    return true;
}

// Relies on PlacedInSequence having returned true for the same copy mode. only limits what is
// written, not which glyphs are walked, so neighbours reaching into it are laid there too.
void Painter::Impl::LayPlaced(rgb_color high, rgb_color low, bool copy, const IRect& only)
{
    if (copy)
        PrepareBlend(high, low);
    cairo_surface_flush(surface.get());
    uint8* dst = cairo_image_surface_get_data(surface.get());
    const int ds = cairo_image_surface_get_stride(surface.get());
    IRect laid{0, 0, -1, -1};
    uint8 shared[256];
    const Placed* previous = nullptr;
    for (const Placed& p : placed) {
        const GlyphImage& g = *p.image;
        const IRect within = ForClipped(
            IRect{p.x, p.y, p.x + g.width - 1, p.y + g.height - 1}.Intersect(only),
            [&](const IRect& r) {
                for (int y = r.t; y <= r.b; ++y) {
                    const uint8* from = g.coverage.data() + size_t(y - p.y) * g.width;
                    uint32* to = reinterpret_cast<uint32*>(dst + size_t(y) * ds);
                    int x = r.l;
                    // Pixels the glyph before shares: their coverage as the
                    // line's mask adds it up, laid again over that glyph's.
                    // This glyph starts right of that one's start, so the
                    // columns they share begin at x.
                    if (previous && y >= previous->y && y < previous->y + previous->image->height) {
                        const GlyphImage& q = *previous->image;
                        const uint8* under = q.coverage.data() + size_t(y - previous->y) * q.width;
                        // In over mode the glyph before ends left of x, so the loop below does
                        // nothing. In copy mode, coverage 60 on top of 100 gives 60 + Mul(100,
                        // 195) = 136, and the pixel becomes blend[136] in place of the blend[100]
                        // laid for the glyph before.
                        const int sharedEnd = std::min(r.r, previous->x + q.width - 1);
                        while (x <= sharedEnd) {
                            // An overlap wider than the scratch row is laid in pieces of 256
                            // columns.
                            const int end = std::min(sharedEnd, x + int(sizeof shared) - 1);
                            for (int i = x; i <= end; ++i) {
                                const uint32 a = from[i - p.x];
                                shared[i - x] = uint8(a + Mul(under[i - previous->x], 255 - a));
                            }
                            LayRow(shared, to + x, end - x + 1, high, copy);
                            x = end + 1;
                        }
                    }
                    if (x <= r.r)
                        LayRow(from + (x - p.x), to + x, r.r - x + 1, high, copy);
                }
            });
        // ForClipped leaves cairo untold, so the parts are joined here and marked dirty once after
        // the loop.
        if (!within.IsEmpty())
            laid = laid.IsEmpty() ? within : laid.Union(within);
        previous = &p;
    }
    if (!laid.IsEmpty())
        cairo_surface_mark_dirty_rectangle(
            surface.get(), laid.l, laid.t, laid.Width(), laid.Height());
}

namespace {
IRect PlacedBox(const Painter::Impl::Placed& p)
{
    return {p.x, p.y, p.x + p.image->width - 1, p.y + p.image->height - 1};
}

// What two lines of placed glyphs cover where they differ.
IRect Differing(
    const std::vector<Painter::Impl::Placed>& was, const std::vector<Painter::Impl::Placed>& now)
{
    IRect d;
    const size_t n = std::max(was.size(), now.size());
    // Glyphs are compared by index: a changed digit costs its old and new boxes, while an inserted
    // glyph makes those it shifts differ too. Going up to the longer count takes in glyphs added
    // or gone at the end.
    for (size_t i = 0; i < n; ++i) {
        const bool old = i < was.size(), fresh = i < now.size();
        if (old && fresh && was[i].image == now[i].image && was[i].x == now[i].x
            && was[i].y == now[i].y)
            continue;
        if (old)
            d = d.Union(PlacedBox(was[i]));
        if (fresh)
            d = d.Union(PlacedBox(now[i]));
    }
    return d;
}
} // namespace

// On success the held fill is used up here and not through Settle, which would paint all of it and
// forget lastLine. The checks come before any change, so after false the caller can still call
// Touch and draw another way.
bool Painter::Impl::LayOverHeld(
    const IRect& box, rgb_color high, rgb_color low, bool copy, uint64 generation)
{
    // Only glyphs laid one by one, each pixel by the glyphs over it alone,
    // and all within the fill: then the fill and the line decide every
    // pixel they touch, and pixels of unchanged glyphs come out as before.
    // (A fill is held only in a buffer without alpha.)
    if (!heldFill.held || !(box.Union(heldFill.box) == heldFill.box) || !PlacedInSequence(copy))
        return false;
    const HeldFill fill = heldFill;
    heldFill.held = false;
    const LineLook look{fill.box, fill.color, high, low, copy, clipSerial, generation};
    LastLine& last = lastLine;
    // The old image pointers are followed only when the looks match, glyph generation included. If
    // a last digit goes from columns 50 to 56 to columns 51 to 57, just 50 to 57 is filled, laid
    // and marked; an identical line writes nothing.
    const IRect redraw = last.valid && last.look == look
        ? Differing(last.placed, placed).Intersect(fill.box)
        : fill.box;
    if (!redraw.IsEmpty()) {
        FillSolid(redraw, fill.color);
        // All glyphs are passed, not just the changed ones: the fill has wiped whatever parts of
        // their neighbours reach into redraw.
        LayPlaced(high, low, copy, redraw);
        Mark(redraw);
    }
    last.valid = true;
    last.look = look;
    // placed is left with the older line's glyphs, which PlaceGlyphs clears before the next text;
    // swapping lets both vectors keep their storage.
    last.placed.swap(placed);
    return true;
}

void Painter::Impl::MaskLineMask(const IRect& box, rgb_color high, rgb_color low, bool copy)
{
    const int w = box.Width(), h = box.Height();
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    std::vector<uint8> coverage(size_t(stride) * h), solid;
    for (int j = 0; j < h; ++j)
        std::copy_n(lineMask.data() + size_t(j) * w, w, coverage.data() + size_t(j) * stride);
    auto mask = [&](std::vector<uint8>& bits, rgb_color c) {
        const CairoSurface m(
            cairo_image_surface_create_for_data(bits.data(), CAIRO_FORMAT_A8, w, h, stride));
        SetColor(cr.get(), c);
        cairo_mask_surface(cr.get(), m.get(), box.l, box.t);
    };
    // The low colour goes first, at full strength wherever there is any coverage; the high colour
    // is then blended over it. The other order would bury the text.
    if (copy) {
        solid = coverage;
        for (uint8& a : solid)
            a = a ? 0xff : 0;
        mask(solid, low);
    }
    mask(coverage, high);
}

Painter::Impl::Masks& Painter::Impl::MasksOf(int w, int h)
{
    if (w > masks.width || h > masks.height) {
        FreeMasks();
        masks.width = std::max(w, 64);
        masks.height = std::max(h, 32);
        masks.glyphs.reset(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, masks.width, masks.height));
        masks.glyphsCr.reset(cairo_create(masks.glyphs.get()));
    }
    const int cw = std::max(w, masks.usedWidth), ch = std::max(h, masks.usedHeight);
    cairo_surface_t* s = masks.glyphs.get();
    cairo_surface_flush(s);
    uint8* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < ch; ++y)
        std::memset(data + size_t(y) * stride, 0, size_t(cw) * 4);
    cairo_surface_mark_dirty(s);
    masks.usedWidth = w;
    masks.usedHeight = h;
    return masks;
}

// Keeps at most 65536 pixels. It may free the surfaces MasksOf handed out, so it is called after
// their last use.
void Painter::Impl::TrimMasks()
{
    if (masks.width * masks.height > 512 * 128)
        FreeMasks();
}

void Painter::Impl::CairoLineMask(const ShapedText& shaped, int x, int y, const IRect& box)
{
    const int w = box.Width(), h = box.Height();
    Masks& m = MasksOf(w, h);
    cairo_set_source_rgba(m.glyphsCr.get(), 0, 0, 0, 1);
    cairo_move_to(m.glyphsCr.get(), x - box.l, y - box.t);
    shaped.Show(m.glyphsCr.get());
    cairo_new_path(m.glyphsCr.get());
    cairo_surface_flush(m.glyphs.get());
    const uint8* src = cairo_image_surface_get_data(m.glyphs.get());
    const int ss = cairo_image_surface_get_stride(m.glyphs.get());
    lineMask.resize(size_t(w) * h);
    for (int j = 0; j < h; ++j) {
        const uint32* row = reinterpret_cast<const uint32*>(src + size_t(j) * ss);
        for (int i = 0; i < w; ++i)
            lineMask[size_t(j) * w + i] = uint8(row[i] >> 24);
    }
    TrimMasks();
}

float Painter::DrawText(const FontSpec& font, const char* text, int length, int x, int y,
    rgb_color high, rgb_color low, bool copy)
{
    if (!text || length <= 0)
        return 0;
    TextEngine& te = TextEngine::Get();
    MutexLock lock(te.Lock());
    te.Glyphs().Trim();
    const ShapedText& shaped = te.Shaped(font, text, length);
    if (shaped.Empty())
        return 0;
    if (impl->clipNothing)
        return shaped.advance;
    IRect box;
    const bool placed = impl->PlaceGlyphs(shaped, te.Glyphs(), x, y, box);
    if (placed && impl->LayOverHeld(box, high, low, copy, te.Glyphs().Generation()))
        return shaped.advance;
    impl->Touch();
    if (placed) {
        if (!box.IsEmpty()) {
            if (!impl->withAlpha && impl->PlacedInSequence(copy)) {
                impl->LayPlaced(high, low, copy, impl->Whole());
            } else {
                impl->FillLineMask(box);
                impl->LayMask(box, high, low, copy);
            }
            impl->Mark(box);
        }
        return shaped.advance;
    }
    const PangoRectangle& ink = shaped.ink;
    if (ink.width <= 0 || ink.height <= 0)
        return shaped.advance;
    cairo_t* cr = impl->cr.get();
    if (!copy) {
        // Over: the glyphs blend straight into what is there.
        Impl::SetColor(cr, high);
        cairo_move_to(cr, x, y);
        shaped.Show(cr);
        cairo_new_path(cr);
        impl->Mark({x + ink.x - 1, y + ink.y - 1, x + ink.x + ink.width, y + ink.y + ink.height});
        return shaped.advance;
    }
    // Copy: cairo's coverage goes into the line's mask first, so that the
    // low colour can be laid under every pixel it touches, then the high
    // colour blended over it, as the kit lays its own glyphs' mask.
    const IRect around{x + ink.x - 1, y + ink.y - 1, x + ink.x + ink.width, y + ink.y + ink.height};
    impl->CairoLineMask(shaped, x, y, around);
    impl->LayMask(around, high, low, copy);
    impl->Mark(around);
    return shaped.advance;
}

} // namespace kit
