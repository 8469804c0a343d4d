// A set of whole pixels as disjoint inclusive rectangles: clipping of views
// and the changed area of a back buffer.
#pragma once

#include <cstddef>
#include <vector>

namespace kit {

// An inclusive pixel rectangle: (0, 0, 9, 9) is 10 x 10 pixels.
struct IRect
{
    int l = 0;
    int t = 0;
    int r = -1;
    int b = -1;

    constexpr bool IsEmpty() const { return l > r || t > b; }
    constexpr int Width() const { return r - l + 1; }
    constexpr int Height() const { return b - t + 1; }
    constexpr IRect Intersect(const IRect& o) const
    {
        return {l > o.l ? l : o.l, t > o.t ? t : o.t, r < o.r ? r : o.r, b < o.b ? b : o.b};
    }
    constexpr IRect Union(const IRect& o) const
    {
        if (IsEmpty())
            return o;
        if (o.IsEmpty())
            return *this;
        return {l < o.l ? l : o.l, t < o.t ? t : o.t, r > o.r ? r : o.r, b > o.b ? b : o.b};
    }
    constexpr bool Contains(int x, int y) const { return x >= l && x <= r && y >= t && y <= b; }
    constexpr IRect Offset(int dx, int dy) const { return {l + dx, t + dy, r + dx, b + dy}; }
    constexpr bool operator==(const IRect&) const = default;
};

class Region
{
public:
    Region() = default;
    explicit Region(const IRect& r) { Include(r); }

    bool IsEmpty() const { return rects.empty(); }
    const std::vector<IRect>& Rects() const { return rects; }
    IRect Frame() const;
    void MakeEmpty() { rects.clear(); }
    void Set(const IRect& r);
    void Include(const IRect& r);
    void Include(const Region& o);
    void Exclude(const IRect& r);
    void IntersectWith(const IRect& r);
    void IntersectWith(const Region& o);
    void OffsetBy(int dx, int dy);
    bool Contains(int x, int y) const;
    // Keeps at most max rectangles by merging all into their frame: the
    // changed area of a buffer needs no more precision than that.
    void Simplify(std::size_t max);

private:
    std::vector<IRect> rects;
};

} // namespace kit
