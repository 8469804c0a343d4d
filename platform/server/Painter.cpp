/*
 * Keeps a cairo image surface and the context that draws into it, and moves pixels in, out and
 * between such buffers. A solid fill may be held back instead of written, so code here that reads
 * pixels or the changed area settles it first, and code that writes also forgets the last line of
 * text laid over it. Some writes bypass cairo and go straight to memory, which needs a flush
 * before and a dirty mark after. Replacing the buffer or its clip resets state that the drawing
 * helpers share, so the order of steps matters there.
 */
#include "server/Painter.h"

#include "app/ReportOnce.h"
#include "server/PainterImpl.h"

#include <cstring>
#include <pixman.h>

namespace kit {

namespace {
// A size of 0 becomes 1, so the buffer has at least one pixel.
CairoSurface NewWhite(int w, int h)
{
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1)));
    const CairoContext c(cairo_create(s.get()));
    cairo_set_source_rgb(c.get(), 1, 1, 1);
    cairo_paint(c.get());
    return s;
}
} // namespace

// Records nothing in the changed area; WriteHeld does that with Mark.
void Painter::Impl::FillSolid(const IRect& box, rgb_color c)
{
    // Cairo may still have drawing pending for this surface; it must land before the direct
    // writes, or it could cover them later.
    cairo_surface_flush(surface.get());
    uint8* dst = cairo_image_surface_get_data(surface.get());
    const int ds = cairo_image_surface_get_stride(surface.get());
    const uint32 pixel = OpaquePixel(c);
    // pixman, cairo's own rasteriser, fills with the machine's vector
    // stores: a whole window is two million pixels. A strip (a clock's line
    // each second) is filled here, without pixman's code to bring in.
    constexpr int64 kPixmanPixels = 64 * 64;
    // A 200 x 20 strip (4000 pixels) takes the loop; 800 x 20 (16000) goes to pixman, whose stride
    // counts 32-bit words, hence ds / 4. When pixman_fill declines and returns false, the loop
    // does the work.
    WriteClipped(box, [&](const IRect& r) {
        if (int64(r.Width()) * r.Height() > kPixmanPixels
            && pixman_fill(reinterpret_cast<uint32_t*>(dst), ds / 4, 32, r.l, r.t, r.Width(),
                r.Height(), pixel))
            return;
        for (int y = r.t; y <= r.b; ++y) {
            uint32* row = reinterpret_cast<uint32*>(dst + size_t(y) * ds);
            // r.r is the last column inside the box, so the end iterator is one past it.
            std::fill(row + r.l, row + r.r + 1, pixel);
        }
    });
}

void Painter::Impl::WriteHeld()
{
    heldFill.held = false;
    // The fill may paint over the remembered line, so its glyphs can no longer serve as what the
    // buffer shows.
    lastLine.valid = false;
    FillSolid(heldFill.box, heldFill.color);
    Mark(heldFill.box);
}

void Painter::Impl::Attach(CairoSurface s)
{
    cr.reset();
    surface = std::move(s);
    cr.reset(cairo_create(surface.get()));
    // Shapes are exact pixels; only text is antialiased.
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    // A new context has no clip, so the recorded state goes back to the whole buffer. With clipped
    // false, the next SetClip is applied even if its region equals the old one; until then drawing
    // is unclipped.
    clipFrame = Whole();
    clipNothing = false;
    clipped = false;
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        ReportFailure();
}

void Painter::Impl::ReportFailure() const
{
    // A context made on a failed surface fails too, so the surface is asked first to tell the two
    // causes apart.
    const cairo_status_t made = cairo_surface_status(surface.get());
    if (made != CAIRO_STATUS_SUCCESS)
        ReportOnce("painter-buffer",
            std::string("a drawing buffer could not be made (") + cairo_status_to_string(made)
                + "); what is drawn into it is lost");
    else
        ReportOnce("painter-drawing",
            std::string("drawing failed (") + cairo_status_to_string(cairo_status(cr.get()))
                + "); later drawing into that buffer is lost");
}

Painter::Painter(int width, int height)
    : impl(std::make_unique<Impl>())
{
    impl->Attach(NewWhite(width, height));
}

// The caller's pixels must outlive the painter. Being external, they also keep their size: Resize
// returns at once.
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
    impl->Touch();
    // Stays set, as the caller may write through the pointer at any later time.
    impl->bitsShared = true;
    return cairo_image_surface_get_data(impl->surface.get());
}

const uint8* Painter::Bits() const
{
    impl->Settle();
    return cairo_image_surface_get_data(impl->surface.get());
}

void Painter::Resize(int width, int height)
{
    if (impl->external || (width == Width() && height == Height()))
        return;
    // Four bytes a pixel: past this many (far past any screen) a size is
    // an attack or a mistake, and the memory is not taken.
    constexpr int64 kMostPixels = int64(1) << 27;
    // Widened to 64 bits before multiplying, so a huge size cannot overflow past the limit; 16384
    // x 8192 is exactly 1 << 27 and still passes.
    CairoSurface s
        = int64(width) * height <= kMostPixels ? NewWhite(width, height) : CairoSurface();
    if (!s || cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
        // Past what memory or cairo allows: the buffer keeps its size, and
        // the window goes on drawing what fits in it.
        ReportOnce("painter-resize",
            "a drawing buffer of " + std::to_string(width) + " x " + std::to_string(height)
                + " could not be made; the window keeps drawing at its size");
        return;
    }
    // Only once the new buffer exists, so a failed resize leaves the held fill and last line as
    // they were. It must precede the copy, which would otherwise miss the held fill.
    impl->Touch();
    {
        const CairoContext c(cairo_create(s.get()));
        cairo_set_source_surface(c.get(), impl->surface.get(), 0, 0);
        cairo_paint(c.get());
    }
    impl->Attach(std::move(s));
    // Shrinking drops changes that now lie outside; growing adds none for the new white parts.
    impl->changed.IntersectWith(impl->Whole());
}

void Painter::SetClip(const Region& clip)
{
    Region next = clip;
    next.IntersectWith(impl->Whole());
    Region& c = impl->clip;
    // Compares the lists of rectangles, so setting the same clip again keeps the held fill and the
    // serial.
    if (impl->clipped && std::ranges::equal(next.Rects(), c.Rects()))
        return;
    // A held fill is clipped by the clip it was asked for under.
    impl->Settle();
    // The serial is part of LineLook, so a line laid under the old clip no longer matches.
    ++impl->clipSerial;
    cairo_t* cr = impl->cr.get();
    // cairo_clip can only narrow the current clip, so the old one is removed before the new
    // rectangles go in.
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    c = std::move(next);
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
    // A held fill enters the changed area only when it is written.
    impl->Settle();
    Region r;
    std::swap(r, impl->changed);
    return r;
}

const Region& Painter::Changed() const
{
    impl->Settle();
    return impl->changed;
}

void Painter::MarkChanged(const IRect& r)
{
    // Bounded by the buffer but not by the clip, unlike Mark.
    impl->changed.Include(r.Intersect(impl->Whole()));
}

void Painter::DrawPainter(const Painter& src, const IRect& s, const IRect& d, bool blend)
{
    if (s.IsEmpty() || d.IsEmpty() || impl->clipNothing)
        return;
    src.impl->Settle();
    impl->Touch();
    cairo_surface_mark_dirty(src.impl->surface.get()); // its bits may have been written directly
    cairo_t* cr = impl->cr.get();
    cairo_save(cr);
    cairo_new_path(cr);
    impl->Rect(d);
    cairo_clip(cr);
    // Maps s onto d: with s columns 10 to 19 and d columns 100 to 119 the scale is 2, and the
    // source offset of -10 puts source column 10 at 100 and column 19 at 118 and 119. The clip to
    // d, set before the scaling, keeps the rest of src out.
    cairo_translate(cr, d.l, d.t);
    cairo_scale(cr, double(d.Width()) / s.Width(), double(d.Height()) / s.Height());
    cairo_set_source_surface(cr, src.impl->surface.get(), -s.l, -s.t);
    // Scaled pixels are repeated or dropped, never mixed into new colours.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, blend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    impl->Mark(d);
}

// Outside the buffer the answer is all zeros, alpha included. With alpha, 0x80402010 reads as red
// 64, green 32, blue 16, alpha 128; without it the fourth byte is ignored and alpha is 255.
rgb_color Painter::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return {0, 0, 0, 0};
    impl->Settle();
    cairo_surface_flush(impl->surface.get());
    uint32_t v;
    std::memcpy(&v, Bits() + y * BytesPerRow() + x * 4, 4);
    return {uint8((v >> 16) & 0xff), uint8((v >> 8) & 0xff), uint8(v & 0xff),
        uint8(impl->withAlpha ? v >> 24 : 255)};
}

void Painter::Flush() const
{
    impl->Settle();
    cairo_surface_flush(impl->surface.get());
}

bool Painter::WritePng(const char* path) const
{
    impl->Settle();
    return cairo_surface_write_to_png(impl->surface.get(), path) == CAIRO_STATUS_SUCCESS;
}

} // namespace kit
