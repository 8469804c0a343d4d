// The messages a display backend sends to a surface's client, built in one
// place so that every backend sends the same fields. Server.h lists them.
#pragma once

#include "support/Point.h"
#include "support/SupportDefs.h"

#include <string>

class BMessage;

namespace kit::events {

// B_MOUSE_DOWN, B_MOUSE_UP or B_MOUSE_MOVED. where is in the surface's
// coordinates, screenWhere in the screen's; clicks counts only for a press.
BMessage* Mouse(
    uint32 what, BPoint where, BPoint screenWhere, uint32 buttons, uint32 modifiers, int32 clicks);
// B_MOUSE_WHEEL_CHANGED: +1 a notch down (y) or right (x).
BMessage* Wheel(BPoint where, BPoint screenWhere, float dx, float dy, uint32 modifiers);
// B_KEY_DOWN or B_KEY_UP.
BMessage* Key(uint32 what, const std::string& bytes, int32 rawChar, int32 key, uint32 modifiers);
BMessage* Resized(int width, int height);
BMessage* Moved(BPoint where);
BMessage* Activated(bool active);
BMessage* Exposed();
BMessage* CloseRequested();

} // namespace kit::events
