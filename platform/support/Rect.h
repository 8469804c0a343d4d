// A rectangle whose four edges are inside it: BRect(0, 0, 10, 10) covers
// 11 x 11 pixels, and Width() is right - left.
#pragma once

#include "support/Point.h"

#include <algorithm>

// Keeps four float edges and computes on them directly, without reordering or clamping them. A
// rectangle can therefore be invalid, with left beyond right or top beyond bottom; the default is,
// and so is the intersection of two rectangles that lie apart. The moving and insetting calls
// change the object and return it for chaining, while their Copy forms do the same work on a
// temporary.
struct BRect
{
    float left = 0;
    float top = 0;
    float right = -1;
    float bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    { }
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : BRect(leftTop.x, leftTop.y, rightBottom.x, rightBottom.y)
    { }

    constexpr void Set(float l, float t, float r, float b) { *this = BRect(l, t, r, b); }
    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr BPoint LeftTop() const { return {left, top}; }
    constexpr BPoint RightBottom() const { return {right, bottom}; }
    constexpr BPoint LeftBottom() const { return {left, bottom}; }
    constexpr BPoint RightTop() const { return {right, top}; }
    // Equal edges are valid, since a Width() of 0 still covers one pixel column. A NaN edge fails
    // the comparison and makes the rectangle invalid.
    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    constexpr BRect& OffsetBy(float dx, float dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    constexpr BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
    constexpr BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    constexpr BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
    // Nothing stops the edges from crossing: insetting (0, 0, 10, 10) by 6 gives (6, 6, 4, 4),
    // which is invalid. Negative distances grow the rectangle.
    constexpr BRect& InsetBy(float dx, float dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    constexpr BRect OffsetByCopy(float dx, float dy) const { return BRect(*this).OffsetBy(dx, dy); }
    constexpr BRect OffsetToCopy(BPoint p) const { return BRect(*this).OffsetTo(p); }
    constexpr BRect InsetByCopy(float dx, float dy) const { return BRect(*this).InsetBy(dx, dy); }

    constexpr bool Contains(BPoint p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    // Validity is not checked here: the default (0, 0, -1, -1) counts as contained in (0, 0, 10,
    // 10).
    constexpr bool Contains(const BRect& r) const
    {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    constexpr bool Intersects(const BRect& r) const
    {
        return IsValid() && r.IsValid() && left <= r.right && r.left <= right && top <= r.bottom
            && r.top <= bottom;
    }
    // Intersection; invalid when the two do not meet.
    constexpr BRect operator&(const BRect& r) const
    {
        // (0, 0, 10, 10) and (20, 0, 30, 10) give (20, 0, 10, 10), invalid because left passes
        // right.
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
            std::min(bottom, r.bottom)};
    }
    // Smallest rectangle holding both; an invalid operand is ignored.
    constexpr BRect operator|(const BRect& r) const
    {
        // Lets a union be gathered in a loop that starts from a default rectangle, without pulling
        // in (0, 0).
        if (!IsValid())
            return r;
        if (!r.IsValid())
            return *this;
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
            std::max(bottom, r.bottom)};
    }
    constexpr bool operator==(const BRect&) const = default;
};
