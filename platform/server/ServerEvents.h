// The messages a display backend sends to a surface's client, built in one
// place so that every backend sends the same fields. Server.h lists them.
#pragma once

#include "app/InternalMessage.h"
#include "support/Point.h"
#include "support/SupportDefs.h"

#include <memory>
#include <string>

class BMessage;

namespace kit {

// The payloads of the surface's own messages (Server.h lists them).
struct SurfaceResized : InternalMessage
{
    SurfaceResized(int32 width, int32 height)
        : width(width)
        , height(height)
    { }
    int32 width;
    int32 height;
};

struct SurfaceMoved : InternalMessage
{
    explicit SurfaceMoved(BPoint where)
        : where(where)
    { }
    BPoint where;
};

struct SurfaceActivated : InternalMessage
{
    explicit SurfaceActivated(bool active)
        : active(active)
    { }
    bool active;
};

struct SurfaceExposed : InternalMessage
{
    explicit SurfaceExposed(bool beforeFirstFrame)
        : beforeFirstFrame(beforeFirstFrame)
    { }
    bool beforeFirstFrame;
};

} // namespace kit

namespace kit::events {

// B_MOUSE_DOWN, B_MOUSE_UP or B_MOUSE_MOVED. where is in the surface's
// coordinates, screenWhere in the screen's; clicks counts only for a press.
std::unique_ptr<BMessage> Mouse(
    uint32 what, BPoint where, BPoint screenWhere, uint32 buttons, uint32 modifiers, int32 clicks);
// B_MOUSE_WHEEL_CHANGED: +1 a notch down (y) or right (x).
std::unique_ptr<BMessage> Wheel(
    BPoint where, BPoint screenWhere, float dx, float dy, uint32 modifiers);
// B_KEY_DOWN or B_KEY_UP.
std::unique_ptr<BMessage> Key(
    uint32 what, const std::string& bytes, int32 rawChar, int32 key, uint32 modifiers);
std::unique_ptr<BMessage> Resized(int width, int height);
std::unique_ptr<BMessage> Moved(BPoint where);
std::unique_ptr<BMessage> Activated(bool active);
std::unique_ptr<BMessage> Exposed(bool beforeFirstFrame = false);
std::unique_ptr<BMessage> CloseRequested();

} // namespace kit::events
