#include "server/Region.h"

#include "server/CairoHandles.h"

#include <cairo.h>

#include <memory>

namespace kit {

IRect Region::Frame() const
{
    IRect f;
    for (const IRect& r : rects)
        f = f.Union(r);
    return f;
}

void Region::Set(const IRect& r)
{
    rects.clear();
    if (!r.IsEmpty())
        rects.push_back(r);
}

void Region::Include(const IRect& r)
{
    if (r.IsEmpty())
        return;
    for (const IRect& have : rects)
        if (have.Intersect(r) == r)
            return; // already in: splitting have around r would only add pieces
    Exclude(r);
    rects.push_back(r);
}

void Region::Include(const Region& o)
{
    for (const IRect& r : o.rects)
        Include(r);
}

void Region::Exclude(const IRect& x)
{
    if (x.IsEmpty())
        return;
    // Unchanged when nothing meets the hole: the common case of drawing
    // into an area already marked.
    bool meets = false;
    for (const IRect& r : rects)
        meets = meets || !r.Intersect(x).IsEmpty();
    if (!meets)
        return;
    RectList out;
    for (const IRect& r : rects) {
        IRect i = r.Intersect(x);
        if (i.IsEmpty()) {
            out.push_back(r);
            continue;
        }
        // Up to four pieces of r around the hole i: full-width bands above and
        // below, then the parts left and right of it.
        if (r.t < i.t)
            out.push_back({r.l, r.t, r.r, i.t - 1});
        if (i.b < r.b)
            out.push_back({r.l, i.b + 1, r.r, r.b});
        if (r.l < i.l)
            out.push_back({r.l, i.t, i.l - 1, i.b});
        if (i.r < r.r)
            out.push_back({i.r + 1, i.t, r.r, i.b});
    }
    rects = std::move(out);
}

namespace {

// Up to this many rectangle pairs the plain loop is faster than building
// banded regions.
constexpr std::size_t kPlainPairs = 4096;

CairoRegion ToCairo(std::span<const IRect> rects, const IRect& clip)
{
    std::vector<cairo_rectangle_int_t> out;
    out.reserve(rects.size());
    for (const IRect& r : rects) {
        IRect c = r.Intersect(clip);
        if (!c.IsEmpty())
            out.push_back({c.l, c.t, c.Width(), c.Height()});
    }
    return CairoRegion(cairo_region_create_rectangles(out.data(), int(out.size())));
}

} // namespace

void Region::Exclude(std::span<const IRect> holes)
{
    if (rects.empty() || holes.empty())
        return;
    if (rects.size() * holes.size() <= kPlainPairs) {
        for (const IRect& h : holes)
            Exclude(h);
        return;
    }
    const IRect frame = Frame();
    CairoRegion have = ToCairo(Rects(), frame);
    CairoRegion hole = ToCairo(holes, frame);
    if (cairo_region_subtract(have.get(), hole.get()) != CAIRO_STATUS_SUCCESS)
        return; // out of memory: the region stays as it was, a superset
    rects.clear();
    const int n = cairo_region_num_rectangles(have.get());
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(have.get(), i, &r);
        rects.push_back({r.x, r.y, r.x + r.width - 1, r.y + r.height - 1});
    }
}

void Region::IntersectWith(const IRect& x)
{
    RectList out;
    for (const IRect& r : rects) {
        IRect i = r.Intersect(x);
        if (!i.IsEmpty())
            out.push_back(i);
    }
    rects = std::move(out);
}

void Region::IntersectWith(const Region& o)
{
    RectList out;
    for (const IRect& a : rects)
        for (const IRect& b : o.rects) {
            IRect i = a.Intersect(b);
            if (!i.IsEmpty())
                out.push_back(i);
        }
    rects = std::move(out);
}

void Region::OffsetBy(int dx, int dy)
{
    for (IRect& r : rects)
        r = r.Offset(dx, dy);
}

bool Region::Contains(int x, int y) const
{
    for (const IRect& r : rects)
        if (r.Contains(x, y))
            return true;
    return false;
}

void Region::Simplify(std::size_t max)
{
    if (rects.size() > max)
        Set(Frame());
}

} // namespace kit
