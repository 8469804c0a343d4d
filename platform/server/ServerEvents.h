// The messages a display backend sends to a surface's client, built in one
// place so that every backend sends the same fields. Server.h lists them.
#pragma once

#include "support/Point.h"
#include "support/SupportDefs.h"

#include <memory>
#include <string>

class BMessage;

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
