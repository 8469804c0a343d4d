/*
 * Settles the desktop's scale from text settings and turns device pixels in server events back
 * into points. DesktopScale takes the first usable setting, and KnownScale prefers the scale of a
 * running server. Region and event mapping leave their input untouched at scale 1.
 */
#include "server/DeviceScale.h"

#include "app/Message.h"
#include "server/Server.h"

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
    // Trailing blanks pass but other trailing text does not, so "1.5x" gives 0. The finite test is
    // needed because strtod also accepts "inf" and "nan".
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
    // 140 dpi gives 1.458; times 4 is 5.83, rounded to 6, so the scale is 1.5.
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
    // Read from the environment once; later changes to it have no effect.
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

void EventToPoints(BMessage* msg, const DeviceMap& map)
{
    if (map.Identity())
        return;
    for (const char* name : {"where", "screen_where"}) {
        BPoint p;
        // Converting a non-finite or huge float to int is undefined, so points that are not finite
        // stay as they are.
        if (msg->FindPoint(name, &p) == B_OK && std::isfinite(p.x) && std::isfinite(p.y))
            msg->ReplacePoint(name,
                BPoint(
                    float(map.Cell(int(std::floor(p.x)))), float(map.Cell(int(std::floor(p.y))))));
    }
    if (msg->what == kMsgSurfaceResized) {
        int32 w = 0, h = 0;
        if (msg->FindInt32("width", &w) == B_OK && msg->FindInt32("height", &h) == B_OK && w > 0
            && h > 0) {
            // Maps the last pixel and adds one, as a size is a count. At scale 1.5 a width of 300
            // gives Cell(299) = 199, so 200 points.
            msg->ReplaceInt32("width", map.Cell(w - 1) + 1);
            msg->ReplaceInt32("height", map.Cell(h - 1) + 1);
        }
    }
}

} // namespace kit
