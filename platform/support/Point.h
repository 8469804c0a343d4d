// A point in a view's, window's or the screen's coordinates (y grows down).
#pragma once

// Adds, subtracts and compares coordinate pairs component by component, in plain floats and
// without rounding; a default point is (0, 0).
struct BPoint
{
    float x = 0;
    float y = 0;

    constexpr BPoint() = default;
    constexpr BPoint(float x, float y)
        : x(x)
        , y(y)
    { }

    constexpr void Set(float nx, float ny)
    {
        x = nx;
        y = ny;
    }
    constexpr BPoint operator+(const BPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr BPoint operator-(const BPoint& o) const { return {x - o.x, y - o.y}; }
    constexpr BPoint& operator+=(const BPoint& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr BPoint& operator-=(const BPoint& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact float comparison without a tolerance, so a point with a NaN coordinate is not equal
    // even to itself.
    constexpr bool operator==(const BPoint&) const = default;
};

inline constexpr BPoint B_ORIGIN(0, 0);
