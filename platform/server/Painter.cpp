#include "server/Painter.h"

#include "server/CairoHandles.h"
#include "server/TextEngine.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace kit {

namespace {
// The pixel of an opaque colour in cairo's xRGB and ARGB layouts.
constexpr uint32 OpaquePixel(uint32 red, uint32 green, uint32 blue)
{
    return 0xff000000u | red << 16 | green << 8 | blue;
}
constexpr uint32 OpaquePixel(rgb_color c)
{
    return OpaquePixel(c.red, c.green, c.blue);
}
} // namespace

struct Painter::Impl
{
    CairoSurface surface;
    CairoContext cr; // drawing into surface
    bool external = false;
    bool withAlpha = false;
    bool clipNothing = false;
    IRect clipFrame; // bounds of the clip, or the whole buffer
    Region clip;     // the clip when clipped, within the buffer
    bool clipped = false;
    // Copy-mode text's pixel for each coverage, for the last colours used.
    uint32 blend[256] = {};
    rgb_color blendHigh{}, blendLow{};
    bool blendReady = false;
    Region changed;

    // A line of text as the kit draws it itself: each glyph's image from the
    // glyph cache at its pixel, and their coverage added up in one mask the
    // size of the line's box (kept from one text to the next).
    struct Placed
    {
        const GlyphImage* image;
        int x, y; // the image's top left pixel in the buffer
    };
    std::vector<Placed> placed;
    // The placed glyphs of each run, and whether cairo, which draws a run
    // at a time, would take them as overlapping.
    struct RunSpan
    {
        size_t first, end;
        bool overlap;
    };
    std::vector<RunSpan> runSpans;
    std::vector<uint8> lineMask, runMask;

    // Places the glyphs of the text with its baseline's left end at (x, y);
    // false when a glyph must be left to cairo. box: what they cover.
    bool PlaceGlyphs(const ShapedText& shaped, GlyphCache& cache, int x, int y, IRect& box)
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
            int pos = run.x;
            for (int i = 0; i < run.glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& g = run.glyphs->glyphs[i];
                if (g.glyph != PANGO_GLYPH_EMPTY) {
                    if (g.attr.is_color)
                        return false;
                    const GlyphImage* image = cache.Find(run.font, g.glyph);
                    if (!image)
                        return false;
                    // Glyph origins on whole pixels, as cairo puts them.
                    const int ox = x + PixelOf(pos + g.geometry.x_offset);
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
    static int PixelOf(int pangoUnits)
    {
        return static_cast<int>(std::floor(static_cast<double>(pangoUnits) / PANGO_SCALE + 0.5));
    }

    // The placed glyphs' coverage in lineMask, one row of box.Width() bytes
    // each, combined as cairo combines them: glyphs of a run it takes as
    // overlapping add up in a mask of their own, and the rest, runs and
    // glyphs alike, are laid one over the other.
    void FillLineMask(const IRect& box)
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
                    if (run.overlap)
                        for (int i = 0; i < g.width; ++i)
                            to[i] = uint8(std::min(255, to[i] + from[i]));
                    else
                        for (int i = 0; i < g.width; ++i)
                            to[i] = uint8(from[i] + Mul(to[i], 255 - from[i]));
                }
            }
            if (apart)
                for (size_t i = 0; i < lineMask.size(); ++i)
                    lineMask[i] = uint8(runMask[i] + Mul(lineMask[i], 255 - runMask[i]));
            drawn = true;
        }
    }

    // Copy-mode text's pixel for each coverage, for the colours given.
    void PrepareBlend(rgb_color high, rgb_color low)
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
    // pixman's rounded product of two 8-bit values.
    static uint32 Mul(uint32 a, uint32 b)
    {
        uint32 t = a * b + 0x80;
        return (t + (t >> 8)) >> 8;
    }

    // Lays lineMask (over box) into a buffer without alpha: copy makes each
    // covered pixel the low colour with the high one over it by the
    // coverage; over blends the high colour into what is there, in
    // pixman's arithmetic for OVER either way.
    void LayLineMask(const IRect& box, rgb_color high, rgb_color low, bool copy)
    {
        if (copy)
            PrepareBlend(high, low);
        cairo_surface_flush(surface.get());
        uint8* dst = cairo_image_surface_get_data(surface.get());
        const int ds = cairo_image_surface_get_stride(surface.get());
        const int w = box.Width();
        const uint32 solid = OpaquePixel(high);
        WriteClipped(box, [&](const IRect& r) {
            for (int y = r.t; y <= r.b; ++y) {
                const uint8* from = lineMask.data() + size_t(y - box.t) * w - box.l;
                uint32* to = reinterpret_cast<uint32*>(dst + size_t(y) * ds);
                for (int x = r.l; x <= r.r; ++x) {
                    const uint32 a = from[x];
                    if (!a)
                        continue;
                    if (copy) {
                        to[x] = blend[a];
                    } else if (a == 255) {
                        to[x] = solid;
                    } else {
                        const uint32 d = to[x], ia = 255 - a;
                        to[x] = OpaquePixel(
                            std::min(255u, Mul(high.red, a) + Mul(d >> 16 & 0xff, ia)),
                            std::min(255u, Mul(high.green, a) + Mul(d >> 8 & 0xff, ia)),
                            std::min(255u, Mul(high.blue, a) + Mul(d & 0xff, ia)));
                    }
                }
            }
        });
    }

    // The same into a buffer with alpha, through cairo's masks (its
    // premultiplied arithmetic), within cairo's clip.
    void MaskLineMask(const IRect& box, rgb_color high, rgb_color low, bool copy)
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
        if (copy) {
            solid = coverage;
            for (uint8& a : solid)
                a = a ? 0xff : 0;
            mask(solid, low);
        }
        mask(coverage, high);
    }

    // Scratch masks for text in B_OP_COPY, kept from one text to the next
    // and cleared before each: the glyphs drawn in black, their coverage and
    // where it is not 0. The glyphs go to a 32-bit surface because pixman
    // composites glyphs onto A8 only through its slow general path.
    struct Masks
    {
        CairoSurface glyphs;
        CairoContext glyphsCr;
        CairoSurface coverage;
        CairoSurface solid;
        int width = 0;
        int height = 0;
        int usedWidth = 0; // the part the last text wrote
        int usedHeight = 0;
    } masks;

    void FreeMasks() { masks = {}; }
    // Masks of at least w x h, 0 wherever the last text left coverage.
    // Parts beyond w x h stay 0 and so mask nothing.
    Masks& MasksOf(int w, int h)
    {
        if (w > masks.width || h > masks.height) {
            FreeMasks();
            masks.width = std::max(w, 64);
            masks.height = std::max(h, 32);
            masks.glyphs.reset(
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, masks.width, masks.height));
            masks.glyphsCr.reset(cairo_create(masks.glyphs.get()));
            // Only a buffer with alpha lays text through cairo's masks.
            if (withAlpha) {
                masks.coverage.reset(
                    cairo_image_surface_create(CAIRO_FORMAT_A8, masks.width, masks.height));
                masks.solid.reset(
                    cairo_image_surface_create(CAIRO_FORMAT_A8, masks.width, masks.height));
            }
        }
        int cw = std::max(w, masks.usedWidth), ch = std::max(h, masks.usedHeight);
        for (cairo_surface_t* s : {masks.glyphs.get(), masks.coverage.get(), masks.solid.get()}) {
            if (!s)
                continue;
            cairo_surface_flush(s);
            uint8* data = cairo_image_surface_get_data(s);
            int stride = cairo_image_surface_get_stride(s);
            int bytes = cairo_image_surface_get_format(s) == CAIRO_FORMAT_A8 ? cw : cw * 4;
            for (int y = 0; y < ch; ++y)
                std::memset(data + size_t(y) * stride, 0, bytes);
            cairo_surface_mark_dirty(s);
        }
        masks.usedWidth = w;
        masks.usedHeight = h;
        return masks;
    }
    // Text far larger than a label's leaves masks too big to keep.
    void TrimMasks()
    {
        if (masks.width * masks.height > 512 * 128)
            FreeMasks();
    }

    // Text in B_OP_COPY on a buffer without alpha: each pixel the glyphs
    // (drawn in black into glyphs, their box at ox, oy) touch becomes the
    // low colour with the high one laid over it by the coverage, in
    // pixman's arithmetic for OVER, so the result is what two masked
    // cairo fills would give, without their setup for a few hundred pixels.
    void LayCoverage(cairo_surface_t* glyphs, const IRect& box, rgb_color high, rgb_color low)
    {
        PrepareBlend(high, low);
        cairo_surface_flush(surface.get());
        uint8* dst = cairo_image_surface_get_data(surface.get());
        const int ds = cairo_image_surface_get_stride(surface.get());
        const uint8* src = cairo_image_surface_get_data(glyphs);
        const int ss = cairo_image_surface_get_stride(glyphs);
        auto lay = [&](const IRect& r) {
            for (int y = r.t; y <= r.b; ++y) {
                const uint32* from
                    = reinterpret_cast<const uint32*>(src + size_t(y - box.t) * ss) - box.l;
                uint32* to = reinterpret_cast<uint32*>(dst + size_t(y) * ds);
                for (int x = r.l; x <= r.r; ++x)
                    if (const uint32 a = from[x] >> 24)
                        to[x] = blend[a];
            }
        };
        WriteClipped(box, lay);
    }

    // A solid colour on a buffer without alpha: the pixels written as they
    // are, what cairo's fill would leave, without its path and compositor.
    void FillSolid(const IRect& box, rgb_color c)
    {
        cairo_surface_flush(surface.get());
        uint8* dst = cairo_image_surface_get_data(surface.get());
        const int ds = cairo_image_surface_get_stride(surface.get());
        const uint32 pixel = OpaquePixel(c);
        WriteClipped(box, [&](const IRect& r) {
            for (int y = r.t; y <= r.b; ++y) {
                uint32* row = reinterpret_cast<uint32*>(dst + size_t(y) * ds);
                std::fill(row + r.l, row + r.r + 1, pixel);
            }
        });
    }

    // Calls write with each part of box within the buffer and the clip,
    // then tells cairo those pixels changed behind its back.
    template <class F> void WriteClipped(const IRect& box, F&& write)
    {
        const IRect within = box.Intersect(Whole());
        if (within.IsEmpty())
            return;
        if (clipped) {
            for (const IRect& r : clip.Rects())
                if (IRect part = r.Intersect(within); !part.IsEmpty())
                    write(part);
        } else {
            write(within);
        }
        cairo_surface_mark_dirty_rectangle(
            surface.get(), within.l, within.t, within.Width(), within.Height());
    }

    void Attach(CairoSurface s)
    {
        cr.reset();
        surface = std::move(s);
        cr.reset(cairo_create(surface.get()));
        // Shapes are exact pixels; only text is antialiased.
        cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
        clipFrame = Whole();
        clipNothing = false;
        clipped = false;
    }
    IRect Whole() const
    {
        return {0, 0, cairo_image_surface_get_width(surface.get()) - 1,
            cairo_image_surface_get_height(surface.get()) - 1};
    }
    void Mark(const IRect& r)
    {
        IRect v = r.Intersect(clipFrame);
        if (!v.IsEmpty()) {
            changed.Include(v);
            changed.Simplify(32);
        }
    }
    static void SetColor(cairo_t* cr, rgb_color c)
    {
        cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
    }
    // Sets the source for a pattern: a solid colour or an 8 x 8 tile fixed
    // to the buffer's origin.
    void SetSource(rgb_color high, rgb_color low, const pattern& p)
    {
        if (p == B_SOLID_HIGH) {
            SetColor(cr.get(), high);
            return;
        }
        if (p == B_SOLID_LOW) {
            SetColor(cr.get(), low);
            return;
        }
        const CairoSurface tile(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8));
        cairo_surface_flush(tile.get());
        uint8* data = cairo_image_surface_get_data(tile.get());
        int stride = cairo_image_surface_get_stride(tile.get());
        for (int y = 0; y < 8; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            for (int x = 0; x < 8; ++x)
                row[x] = OpaquePixel((p.data[y] & (0x80 >> x)) ? high : low);
        }
        cairo_surface_mark_dirty(tile.get());
        const CairoPattern pat(cairo_pattern_create_for_surface(tile.get()));
        cairo_pattern_set_extend(pat.get(), CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pat.get(), CAIRO_FILTER_NEAREST);
        cairo_set_source(cr.get(), pat.get());
    }
    void Rect(const IRect& r) { cairo_rectangle(cr.get(), r.l, r.t, r.r - r.l + 1, r.b - r.t + 1); }
    void Ellipse(double cx, double cy, double rx, double ry)
    {
        if (rx <= 0 || ry <= 0)
            return;
        cairo_save(cr.get());
        cairo_translate(cr.get(), cx, cy);
        cairo_scale(cr.get(), rx, ry);
        cairo_new_sub_path(cr.get());
        cairo_arc(cr.get(), 0, 0, 1, 0, 2 * M_PI);
        cairo_close_path(cr.get());
        cairo_restore(cr.get());
    }
    void RoundRect(double l, double t, double w, double h, double rx, double ry)
    {
        rx = std::clamp(rx, 0.0, w / 2);
        ry = std::clamp(ry, 0.0, h / 2);
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr.get(), l, t, w, h);
            return;
        }
        auto corner = [&](double cx, double cy, double a0) {
            cairo_save(cr.get());
            cairo_translate(cr.get(), cx, cy);
            cairo_scale(cr.get(), rx, ry);
            cairo_arc(cr.get(), 0, 0, 1, a0, a0 + M_PI / 2);
            cairo_restore(cr.get());
        };
        cairo_new_sub_path(cr.get());
        corner(l + w - rx, t + ry, -M_PI / 2);
        corner(l + w - rx, t + h - ry, 0);
        corner(l + rx, t + h - ry, M_PI / 2);
        corner(l + rx, t + ry, M_PI);
        cairo_close_path(cr.get());
    }
};

namespace {
CairoSurface NewWhite(int w, int h)
{
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1)));
    const CairoContext c(cairo_create(s.get()));
    cairo_set_source_rgb(c.get(), 1, 1, 1);
    cairo_paint(c.get());
    return s;
}
} // namespace

Painter::Painter(int width, int height)
    : impl(std::make_unique<Impl>())
{
    impl->Attach(NewWhite(width, height));
}

Painter::Painter(uint8* bits, int width, int height, int bytesPerRow, bool withAlpha)
    : impl(std::make_unique<Impl>())
{
    impl->external = true;
    impl->withAlpha = withAlpha;
    impl->Attach(CairoSurface(cairo_image_surface_create_for_data(bits,
        withAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, std::max(width, 1),
        std::max(height, 1), bytesPerRow)));
}

Painter::~Painter() = default;

int Painter::Width() const
{
    return cairo_image_surface_get_width(impl->surface.get());
}
int Painter::Height() const
{
    return cairo_image_surface_get_height(impl->surface.get());
}
int Painter::BytesPerRow() const
{
    return cairo_image_surface_get_stride(impl->surface.get());
}
uint8* Painter::Bits()
{
    return cairo_image_surface_get_data(impl->surface.get());
}
const uint8* Painter::Bits() const
{
    return cairo_image_surface_get_data(impl->surface.get());
}

void Painter::Resize(int width, int height)
{
    if (impl->external || (width == Width() && height == Height()))
        return;
    CairoSurface s = NewWhite(width, height);
    {
        const CairoContext c(cairo_create(s.get()));
        cairo_set_source_surface(c.get(), impl->surface.get(), 0, 0);
        cairo_paint(c.get());
    }
    impl->Attach(std::move(s));
    impl->changed.IntersectWith(impl->Whole());
}

void Painter::SetClip(const Region& clip)
{
    cairo_t* cr = impl->cr.get();
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    Region& c = impl->clip;
    c = clip;
    c.IntersectWith(impl->Whole());
    impl->clipNothing = c.IsEmpty();
    impl->clipFrame = c.Frame();
    impl->clipped = true;
    for (const IRect& r : c.Rects())
        impl->Rect(r);
    if (impl->clipNothing)
        cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
}

Region Painter::TakeChanged()
{
    Region r;
    std::swap(r, impl->changed);
    return r;
}

const Region& Painter::Changed() const
{
    return impl->changed;
}
void Painter::MarkChanged(const IRect& r)
{
    impl->changed.Include(r.Intersect(impl->Whole()));
}

void Painter::FillRect(const IRect& r, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    if (!impl->withAlpha && (p == B_SOLID_HIGH || p == B_SOLID_LOW)) {
        impl->FillSolid(r, p == B_SOLID_HIGH ? high : low);
    } else {
        impl->SetSource(high, low, p);
        impl->Rect(r);
        cairo_fill(impl->cr.get());
    }
    impl->Mark(r);
}

void Painter::StrokeLine(
    int x0, int y0, int x1, int y1, rgb_color high, rgb_color low, const pattern& p)
{
    if (impl->clipNothing)
        return;
    cairo_t* cr = impl->cr.get();
    IRect box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    if (x0 == x1 || y0 == y1) {
        FillRect(box, high, low, p);
        return;
    }
    // Bresenham; each run of pixels on one row (or column) becomes a filled
    // rectangle, so both end points are in and nothing is added.
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    bool xMajor = dx >= dy;
    int x = x0, y = y0;
    int runStartX = x, runStartY = y;
    int err = xMajor ? 2 * dy - dx : 2 * dx - dy;
    int steps = xMajor ? dx : dy;
    auto flush = [&](int ex, int ey) {
        cairo_rectangle(cr, std::min(runStartX, ex), std::min(runStartY, ey),
            std::abs(ex - runStartX) + 1, std::abs(ey - runStartY) + 1);
    };
    cairo_new_path(cr);
    for (int i = 0; i < steps; ++i) {
        int px = x, py = y;
        bool minorStep = err >= 0; // a tie steps, as the textbook form does
        if (xMajor) {
            x += sx;
            if (minorStep) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
        } else {
            y += sy;
            if (minorStep) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
        }
        if (minorStep) {
            flush(px, py);
            runStartX = x;
            runStartY = y;
        }
    }
    flush(x, y);
    impl->SetSource(high, low, p);
    cairo_fill(cr);
    impl->Mark(box);
}

void Painter::FillEllipse(const IRect& r, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    cairo_new_path(impl->cr.get());
    impl->Ellipse((r.l + r.r + 1) / 2.0, (r.t + r.b + 1) / 2.0, r.Width() / 2.0, r.Height() / 2.0);
    impl->SetSource(high, low, p);
    cairo_fill(impl->cr.get());
    impl->Mark(r);
}

void Painter::StrokeEllipse(const IRect& r, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    if (r.Width() <= 2 || r.Height() <= 2) {
        FillEllipse(r, high, low, p);
        return;
    }
    cairo_t* cr = impl->cr.get();
    double cx = (r.l + r.r + 1) / 2.0, cy = (r.t + r.b + 1) / 2.0;
    cairo_new_path(cr);
    impl->Ellipse(cx, cy, r.Width() / 2.0, r.Height() / 2.0);
    impl->Ellipse(cx, cy, r.Width() / 2.0 - 1, r.Height() / 2.0 - 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    impl->SetSource(high, low, p);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    impl->Mark(r);
}

void Painter::FillRoundRect(
    const IRect& r, float rx, float ry, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    cairo_new_path(impl->cr.get());
    impl->RoundRect(r.l, r.t, r.Width(), r.Height(), rx, ry);
    impl->SetSource(high, low, p);
    cairo_fill(impl->cr.get());
    impl->Mark(r);
}

void Painter::StrokeRoundRect(
    const IRect& r, float rx, float ry, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    if (r.Width() <= 2 || r.Height() <= 2) {
        FillRect(r, high, low, p);
        return;
    }
    cairo_t* cr = impl->cr.get();
    cairo_new_path(cr);
    impl->RoundRect(r.l, r.t, r.Width(), r.Height(), rx, ry);
    impl->RoundRect(r.l + 1, r.t + 1, r.Width() - 2, r.Height() - 2, rx - 1, ry - 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    impl->SetSource(high, low, p);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    impl->Mark(r);
}

void Painter::FillPolygon(
    const float* xy, int count, rgb_color high, rgb_color low, const pattern& p)
{
    if (count < 3 || impl->clipNothing)
        return;
    cairo_t* cr = impl->cr.get();
    cairo_new_path(cr);
    IRect box{int(std::floor(xy[0])), int(std::floor(xy[1])), int(std::floor(xy[0])),
        int(std::floor(xy[1]))};
    for (int i = 0; i < count; ++i) {
        float x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        // Vertices on pixel centres: a pixel is in when its centre is.
        if (i == 0)
            cairo_move_to(cr, x + 0.5, y + 0.5);
        else
            cairo_line_to(cr, x + 0.5, y + 0.5);
        box = box.Union(
            {int(std::floor(x)), int(std::floor(y)), int(std::ceil(x)), int(std::ceil(y))});
    }
    cairo_close_path(cr);
    impl->SetSource(high, low, p);
    cairo_fill(cr);
    impl->Mark(box);
}

float Painter::DrawText(const FontSpec& font, const char* text, int length, int x, int y,
    rgb_color high, rgb_color low, bool copy)
{
    if (!text || length <= 0)
        return 0;
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    te.Glyphs().Trim();
    const ShapedText& shaped = te.Shaped(font, text, length);
    if (shaped.Empty())
        return 0;
    if (impl->clipNothing)
        return shaped.advance;
    IRect box;
    if (impl->PlaceGlyphs(shaped, te.Glyphs(), x, y, box)) {
        if (!box.IsEmpty()) {
            impl->FillLineMask(box);
            if (impl->withAlpha)
                impl->MaskLineMask(box, high, low, copy);
            else
                impl->LayLineMask(box, high, low, copy);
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
    // Copy: the glyphs' coverage goes into a mask first, so that the low
    // colour can be laid under every pixel they touch, then the high colour
    // blended over it.
    int mw = ink.width + 2, mh = ink.height + 2;
    int ox = x + ink.x - 1, oy = y + ink.y - 1;
    Impl::Masks& m = impl->MasksOf(mw, mh);
    cairo_set_source_rgba(m.glyphsCr.get(), 0, 0, 0, 1);
    cairo_move_to(m.glyphsCr.get(), x - ox, y - oy);
    shaped.Show(m.glyphsCr.get());
    cairo_new_path(m.glyphsCr.get());
    cairo_surface_flush(m.glyphs.get());
    if (!impl->withAlpha) {
        impl->LayCoverage(m.glyphs.get(), {ox, oy, ox + mw - 1, oy + mh - 1}, high, low);
    } else {
        const uint8* src = cairo_image_surface_get_data(m.glyphs.get());
        uint8* coverage = cairo_image_surface_get_data(m.coverage.get());
        uint8* solid = cairo_image_surface_get_data(m.solid.get());
        int ss = cairo_image_surface_get_stride(m.glyphs.get());
        int ds = cairo_image_surface_get_stride(m.solid.get());
        for (int j = 0; j < mh; ++j) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(src + size_t(j) * ss);
            for (int i = 0; i < mw; ++i) {
                uint8 a = uint8(row[i] >> 24);
                coverage[j * ds + i] = a;
                solid[j * ds + i] = a ? 0xff : 0;
            }
        }
        cairo_surface_mark_dirty(m.coverage.get());
        cairo_surface_mark_dirty(m.solid.get());
        Impl::SetColor(cr, low);
        cairo_mask_surface(cr, m.solid.get(), ox, oy);
        Impl::SetColor(cr, high);
        cairo_mask_surface(cr, m.coverage.get(), ox, oy);
    }
    impl->TrimMasks();
    impl->Mark({ox, oy, ox + mw - 1, oy + mh - 1});
    return shaped.advance;
}

void Painter::DrawPainter(const Painter& src, const IRect& s, const IRect& d, bool blend)
{
    if (s.IsEmpty() || d.IsEmpty() || impl->clipNothing)
        return;
    cairo_surface_mark_dirty(src.impl->surface.get()); // its bits may have been written directly
    cairo_t* cr = impl->cr.get();
    cairo_save(cr);
    cairo_new_path(cr);
    impl->Rect(d);
    cairo_clip(cr);
    cairo_translate(cr, d.l, d.t);
    cairo_scale(cr, double(d.Width()) / s.Width(), double(d.Height()) / s.Height());
    cairo_set_source_surface(cr, src.impl->surface.get(), -s.l, -s.t);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, blend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    impl->Mark(d);
}

rgb_color Painter::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return {0, 0, 0, 0};
    cairo_surface_flush(impl->surface.get());
    uint32_t v;
    std::memcpy(&v, Bits() + y * BytesPerRow() + x * 4, 4);
    return {uint8((v >> 16) & 0xff), uint8((v >> 8) & 0xff), uint8(v & 0xff),
        uint8(impl->withAlpha ? v >> 24 : 255)};
}

void Painter::Flush() const
{
    cairo_surface_flush(impl->surface.get());
}

bool Painter::WritePng(const char* path) const
{
    return cairo_surface_write_to_png(impl->surface.get(), path) == CAIRO_STATUS_SUCCESS;
}

} // namespace kit
