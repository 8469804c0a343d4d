// The desktop's scale: how many device pixels a point takes. Views, frames
// and fonts are in points; a canvas turns them into device pixels, so that
// a screen at 192 dpi shows everything twice as large and just as sharp.
#pragma once

#include "server/Region.h"
#include "server/Server.h"
#include "support/Rect.h"

#include <cmath>

class BMessage;

namespace kit {

constexpr float kMinScale = 1;
constexpr float kMaxScale = 4;

// The scale from the desktop's settings (each may be null): kitScale
// ("1.5") overrides; else Xft.dpi / 96; else GDK_SCALE; else 1. Rounded to
// steps of 0.25 within [kMinScale, kMaxScale]; text that is not a positive
// number is passed over.
float DesktopScale(const char* kitScale, const char* xftDpi, const char* gdkScale);

// The scale windows made now get: the display's once it is open, else
// KIT_SCALE's (or 1) until then.
float KnownScale();

// Point cell v covers device pixels Lo(v) to Lo(v + 1) - 1: cells tile
// without gaps or overlaps, and every edge sits on a whole device pixel.
// At scale 1 every mapping is the identity.
struct DeviceMap
{
    float scale = 1;

    bool Identity() const { return scale == 1; }
    int Lo(int v) const { return static_cast<int>(std::floor(double(v) * scale + 0.5)); }
    int Hi(int v) const { return Lo(v + 1) - 1; }
    IRect Rect(const IRect& r) const
    {
        if (r.IsEmpty())
            return r;
        return {Lo(r.l), Lo(r.t), Hi(r.r), Hi(r.b)};
    }
    Region Rgn(const Region& r) const;
    // The point cell that holds device pixel d.
    int Cell(int d) const { return static_cast<int>(std::ceil((double(d) + 0.5) / scale)) - 1; }
    // A length in points as device pixels (a buffer side, a window side).
    int Side(int points) const { return Lo(points) > 0 ? Lo(points) : 1; }
};

// A frame in points (a window's, a popup's) as device pixels on the screen.
inline BRect DeviceFrame(const DeviceMap& m, const BRect& f)
{
    const int l = m.Lo(Px(f.left)), t = m.Lo(Px(f.top));
    return BRect(float(l), float(t), float(l + m.Side(Px(f.right) - Px(f.left) + 1) - 1),
        float(t + m.Side(Px(f.bottom) - Px(f.top) + 1) - 1));
}

// Turns the device pixels of a server event (Server.h: "where",
// "screen_where", a resize's size, a move's place) into points.
void EventToPoints(BMessage* msg, const DeviceMap& map);

} // namespace kit
