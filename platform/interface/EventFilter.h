// kit::EventFilter sees every mouse and key event of a window and of its
// popups before the views do (menus use it to track clicks outside, keys
// while open, and moves between titles).
#pragma once

class BMessage;

namespace kit {

class Popup;

class EventFilter
{
public:
    virtual ~EventFilter() = default;
    // event's "where" is in the coordinates of the window or popup it fell
    // on, "screen_where" in the screen's. Return true to consume the event.
    virtual bool Filter(BMessage* event, Popup* popupOrNull) = 0;
};

} // namespace kit
