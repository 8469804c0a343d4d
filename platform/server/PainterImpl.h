// The painter's state and the helpers its parts share: the buffer and its
// cairo context, the clip, the changed area, and the scratch space of the
// text drawn by the kit itself. Painter.cpp holds the buffer, its clip and
// its pixels; PainterShapes.cpp the shapes and patterns; PainterText.cpp
// the text.
#pragma once

#include "server/CairoHandles.h"
#include "server/Painter.h"
#include "server/TextEngine.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <vector>

namespace kit {

// The pixel of an opaque colour in cairo's xRGB and ARGB layouts.
constexpr uint32 OpaquePixel(uint32 red, uint32 green, uint32 blue)
{
    return 0xff000000u | red << 16 | green << 8 | blue;
}
constexpr uint32 OpaquePixel(rgb_color c)
{
    return OpaquePixel(c.red, c.green, c.blue);
}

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
    // Over-mode text's pixel for each coverage of the high colour over one
    // colour, filled as pixels meet it, for the last few such pairs: a
    // line's edges lie mostly over its background, and a month's few
    // colours over the same cells come again line after line. An entry
    // counts where its stamp is its table's.
    struct OverTable
    {
        uint32 high = 0, onto = 0, stamp = 0;
        uint32 pixel[256];
        uint32 stamps[256] = {};
    };
    OverTable overTables[4];
    uint32 overStamp = 0; // the last stamp given
    size_t overNext = 0;  // the table a new pair takes
    OverTable& OverTableOf(uint32 high, uint32 onto);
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

    // A solid fill held back until the next call: if that lays a line of
    // text over it (a view's background and its label), and the buffer
    // still holds the same fill with the last line laid over it, only the
    // pixels where the two lines' glyphs differ are drawn again (a clock's
    // line each second). Every other call writes the fill first.
    struct HeldFill
    {
        bool held = false;
        IRect box;
        rgb_color color{};
    } heldFill;
    // What decides the pixels of a line laid over a held fill besides its
    // glyphs.
    struct LineLook
    {
        IRect fill;
        rgb_color fillColor{}, high{}, low{};
        bool copy = false;
        uint64 clipSerial = 0;
        uint64 glyphGeneration = 0; // the glyph cache's: its images are the same
        bool operator==(const LineLook&) const = default;
    };
    // The line last laid over a held fill, while nothing else has written
    // to the buffer since.
    struct LastLine
    {
        bool valid = false;
        LineLook look;
        std::vector<Placed> placed;
    } lastLine;
    uint64 clipSerial = 0;   // counts changes of the clip
    bool bitsShared = false; // the pixels were handed out: written behind our back

    // Writes the held fill, if any.
    void Settle()
    {
        if (heldFill.held)
            WriteHeld();
    }
    void WriteHeld();
    // Before any other writing: the held fill written, the last line
    // forgotten.
    void Touch()
    {
        Settle();
        lastLine.valid = false;
    }
    // Lays the placed glyphs (box: what they cover) over the held fill,
    // only where they differ from the last line when that lies over the
    // same fill; false, with nothing done, where the line cannot take that
    // path.
    bool LayOverHeld(const IRect& box, rgb_color high, rgb_color low, bool copy, uint64 generation);

    // Places the glyphs of the text with its baseline's left end at (x, y);
    // false when a glyph must be left to cairo. box: what they cover.
    bool PlaceGlyphs(const ShapedText& shaped, GlyphCache& cache, int x, int y, IRect& box);
    static int PixelOf(int pangoUnits)
    {
        return static_cast<int>(std::floor(static_cast<double>(pangoUnits) / PANGO_SCALE + 0.5));
    }

    // The placed glyphs' coverage in lineMask, one row of box.Width() bytes
    // each, combined as cairo combines them: glyphs of a run it takes as
    // overlapping add up in a mask of their own, and the rest, runs and
    // glyphs alike, are laid one over the other.
    void FillLineMask(const IRect& box);

    // Copy-mode text's pixel for each coverage, for the colours given.
    void PrepareBlend(rgb_color high, rgb_color low);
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
    void LayLineMask(const IRect& box, rgb_color high, rgb_color low, bool copy);
    // Whether the placed images come left to right, each clear of all but
    // the one before it (and of that one too in over mode), in runs cairo
    // takes as apart: LayPlaced then lays them straight into the buffer as
    // LayLineMask would lay their mask, without the line's mask (filled and
    // walked over the whole box, mostly empty).
    bool PlacedInSequence(bool copy) const;
    // Lays them within only (the whole buffer, or less).
    void LayPlaced(rgb_color high, rgb_color low, bool copy, const IRect& only);
    // One row of coverage laid into a row of pixels, as above.
    void LayRow(const uint8* coverage, uint32* to, int count, rgb_color high, bool copy);

    // The same into a buffer with alpha, through cairo's masks (its
    // premultiplied arithmetic), within cairo's clip.
    void MaskLineMask(const IRect& box, rgb_color high, rgb_color low, bool copy);
    // lineMask laid by whichever of the two the buffer takes: where every
    // line of text ends that is not laid glyph by glyph.
    void LayMask(const IRect& box, rgb_color high, rgb_color low, bool copy)
    {
        if (withAlpha)
            MaskLineMask(box, high, low, copy);
        else
            LayLineMask(box, high, low, copy);
    }

    // Scratch space for text in B_OP_COPY that cairo draws (a layout, a
    // glyph the glyph cache cannot give), kept from one text to the next and
    // cleared before each: the glyphs drawn in black, whose alpha is then
    // the line's mask. They go to a 32-bit surface because pixman
    // composites glyphs onto A8 only through its slow general path.
    struct Masks
    {
        CairoSurface glyphs;
        CairoContext glyphsCr;
        int width = 0;
        int height = 0;
        int usedWidth = 0; // the part the last text wrote
        int usedHeight = 0;
    } masks;

    void FreeMasks() { masks = {}; }
    // Masks of at least w x h, 0 wherever the last text left coverage.
    // Parts beyond w x h stay 0 and so mask nothing.
    Masks& MasksOf(int w, int h);
    // Text far larger than a label's leaves masks too big to keep.
    void TrimMasks();
    // The shaped text drawn by cairo, its baseline's left end at (x, y),
    // into lineMask over box (the text's ink and a pixel around it).
    void CairoLineMask(const ShapedText& shaped, int x, int y, const IRect& box);

    // A solid colour on a buffer without alpha: the pixels written as they
    // are, what cairo's fill would leave, without its path and compositor.
    void FillSolid(const IRect& box, rgb_color c);

    // Calls write with each part of box within the buffer and the clip,
    // then tells cairo those pixels changed behind its back.
    template <class F> void WriteClipped(const IRect& box, F&& write)
    {
        const IRect within = ForClipped(box, write);
        if (!within.IsEmpty())
            cairo_surface_mark_dirty_rectangle(
                surface.get(), within.l, within.t, within.Width(), within.Height());
    }
    // The same without telling cairo; returns the part within the buffer.
    template <class F> IRect ForClipped(const IRect& box, F&& write)
    {
        const IRect within = box.Intersect(Whole());
        if (within.IsEmpty())
            return within;
        if (clipped) {
            for (const IRect& r : clip.Rects())
                if (IRect part = r.Intersect(within); !part.IsEmpty())
                    write(part);
        } else {
            write(within);
        }
        return within;
    }

    void Attach(CairoSurface s);
    // Says on stderr, once, that the buffer or its drawing failed.
    void ReportFailure() const;
    IRect Whole() const
    {
        return {0, 0, cairo_image_surface_get_width(surface.get()) - 1,
            cairo_image_surface_get_height(surface.get()) - 1};
    }
    // Notes what a drawing call changed; a context that has failed (cairo
    // then ignores every later call) is reported.
    void Mark(const IRect& r)
    {
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            ReportFailure();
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
    void SetSource(rgb_color high, rgb_color low, const pattern& p);
    void Rect(const IRect& r) { cairo_rectangle(cr.get(), r.l, r.t, r.r - r.l + 1, r.b - r.t + 1); }
    void Ellipse(double cx, double cy, double rx, double ry);
    void RoundRect(double l, double t, double w, double h, double rx, double ry);
};

} // namespace kit
