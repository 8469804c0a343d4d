// Whole pixels: rounding a coordinate to its pixel, the inclusive pixel
// rectangle the painter, the regions and the backends work in, and the
// checks coordinates pass before they become pixels.
#pragma once

#include "support/Rect.h"

#include <algorithm>
#include <cmath>

namespace kit {

// Rounds a coordinate to its pixel: floor(v + 0.5). Values that are not
// numbers or lie far off any screen are pinned, so that they draw nothing
// instead of overflowing.
inline int Px(float v)
{
    constexpr double kFar = 32767;
    double r = std::floor(static_cast<double>(v) + 0.5);
    if (!(r > -kFar))
        return static_cast<int>(-kFar);
    if (r > kFar)
        return static_cast<int>(kFar);
    return static_cast<int>(r);
}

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

// The largest side of a surface or a bitmap, in pixels: a bigger one is
// refused or clamped, never allocated.
inline constexpr int kMaxSurfaceSide = 16384;

// Pixels from one coordinate to another, both included, clamped to a side
// a surface can have.
inline int PixelSpan(float from, float to)
{
    return std::clamp(Px(to) - Px(from) + 1, 1, kMaxSurfaceSide);
}

// r offset by origin, in pixels.
inline IRect PixelRect(BPoint origin, const BRect& r)
{
    return {Px(origin.x + r.left), Px(origin.y + r.top), Px(origin.x + r.right),
        Px(origin.y + r.bottom)};
}

// Whether every coordinate is a number (not NaN, not infinite).
inline bool IsFinite(BPoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}
inline bool IsFinite(const BRect& r)
{
    return IsFinite(r.LeftTop()) && IsFinite(r.RightBottom());
}

} // namespace kit
