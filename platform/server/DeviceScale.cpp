/*
 * Settles the desktop's scale and converts between points and device pixels with it. Settings text
 * is parsed strictly and tried in order of precedence, and the first usable number is rounded and
 * clamped. A running server's scale wins over the one read from the environment. Regions go from
 * points to pixels and event coordinates from pixels to points; at scale 1 both stay as they are.
 */
#include "server/DeviceScale.h"

#include "app/Message.h"
#include "server/Server.h"
#include "server/ServerEvents.h"

#include <cstdlib>

namespace kit {

namespace {

// A positive finite number, or 0.
double Number(const char* text)
{
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\n'))
        ++end;
    // Trailing blanks pass, but "1.5x" counts as no number.
    if (end == text || (end && *end) || !std::isfinite(v) || v <= 0)
        return 0;
    return v;
}

} // namespace

float DesktopScale(const char* kitScale, const char* xftDpi, const char* gdkScale)
{
    double v = Number(kitScale);
    if (v == 0) {
        v = Number(xftDpi) / 96;
        if (v == 0)
            v = Number(gdkScale);
    }
    if (v == 0)
        return 1;
    // An Xft.dpi of 110 gives 1.146, which becomes 1.25.
    v = std::round(v * 4) / 4;
    if (v < kMinScale)
        return kMinScale;
    if (v > kMaxScale)
        return kMaxScale;
    return static_cast<float>(v);
}

float KnownScale()
{
    if (Server* s = Server::Current())
        return s->Scale();
    // Read once, so later changes to the variable go unnoticed.
    static const float fromEnv = DesktopScale(std::getenv("KIT_SCALE"), nullptr, nullptr);
    return fromEnv;
}

Region DeviceMap::Rgn(const Region& r) const
{
    if (Identity())
        return r;
    Region out;
    for (const IRect& x : r.Rects())
        out.Include(Rect(x));
    return out;
}

// Must run once per message: a second pass would scale the points again.
void EventToPoints(BMessage* msg, const DeviceMap& map)
{
    if (map.Identity())
        return;
    for (const char* name : {"where", "screen_where"}) {
        BPoint p;
        if (msg->FindPoint(name, &p) == B_OK && std::isfinite(p.x) && std::isfinite(p.y))
            msg->ReplacePoint(name,
                BPoint(
                    float(map.Cell(int(std::floor(p.x)))), float(map.Cell(int(std::floor(p.y))))));
    }
    // A payload is shared by the message's copies: a new one in its place.
    if (const auto* resized = InternalOf<SurfaceResized>(msg)) {
        // Converts the last pixel, not the size: at scale 1.5, 301 pixels end in cell 200, giving
        // 201 points.
        if (resized->width > 0 && resized->height > 0)
            msg->SetInternal(std::make_shared<const SurfaceResized>(
                map.Cell(resized->width - 1) + 1, map.Cell(resized->height - 1) + 1));
    } else if (const auto* moved = InternalOf<SurfaceMoved>(msg)) {
        const BPoint p = moved->where;
        if (std::isfinite(p.x) && std::isfinite(p.y))
            msg->SetInternal(std::make_shared<const SurfaceMoved>(BPoint(
                float(map.Cell(int(std::floor(p.x)))), float(map.Cell(int(std::floor(p.y)))))));
    }
}

} // namespace kit
