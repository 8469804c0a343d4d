// Constants of the interface side: alignment, resizing modes, view flags,
// key codes, mouse buttons, transit codes and the interface message codes.
#pragma once

#include "support/SupportDefs.h"

enum alignment {
    B_ALIGN_LEFT,
    B_ALIGN_RIGHT,
    B_ALIGN_CENTER,
};

// A resizing mode tells, for each edge of a view (left, top, right, bottom),
// which edge of its parent it keeps its distance to. Each edge has 4 bits:
// 0 or kFollowNear = the parent's left (top) edge, kFollowFar = the right
// (bottom) edge, kFollowCenter = the parent's centre line.
namespace kit {
inline constexpr uint32 kFollowNear = 1;
inline constexpr uint32 kFollowFar = 2;
inline constexpr uint32 kFollowCenter = 3;
constexpr uint32 ResizeRule(uint32 left, uint32 top, uint32 right, uint32 bottom)
{
    return (left << 12) | (top << 8) | (right << 4) | bottom;
}
} // namespace kit

enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = kit::ResizeRule(kit::kFollowNear, 0, kit::kFollowNear, 0),
    B_FOLLOW_RIGHT = kit::ResizeRule(kit::kFollowFar, 0, kit::kFollowFar, 0),
    B_FOLLOW_LEFT_RIGHT = kit::ResizeRule(kit::kFollowNear, 0, kit::kFollowFar, 0),
    B_FOLLOW_H_CENTER = kit::ResizeRule(kit::kFollowCenter, 0, kit::kFollowCenter, 0),
    B_FOLLOW_TOP = kit::ResizeRule(0, kit::kFollowNear, 0, kit::kFollowNear),
    B_FOLLOW_BOTTOM = kit::ResizeRule(0, kit::kFollowFar, 0, kit::kFollowFar),
    B_FOLLOW_TOP_BOTTOM = kit::ResizeRule(0, kit::kFollowNear, 0, kit::kFollowFar),
    B_FOLLOW_V_CENTER = kit::ResizeRule(0, kit::kFollowCenter, 0, kit::kFollowCenter),
    B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
    B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags (high bits, so that they never meet a resizing mode).
enum : uint32 {
    B_WILL_DRAW = 0x20000000,
    B_PULSE_NEEDED = 0x10000000,
    B_NAVIGABLE_JUMP = 0x08000000,
    B_FRAME_EVENTS = 0x04000000,
    B_NAVIGABLE = 0x02000000,
    B_FULL_UPDATE_ON_RESIZE = 0x80000000,
};

// Key codes as they arrive in "bytes" and "raw_char".
enum : uint8 {
    B_HOME = 0x01,
    B_END = 0x04,
    B_INSERT = 0x05,
    B_BACKSPACE = 0x08,
    B_TAB = 0x09,
    B_ENTER = 0x0a,
    B_RETURN = 0x0a,
    B_PAGE_UP = 0x0b,
    B_PAGE_DOWN = 0x0c,
    B_FUNCTION_KEY = 0x10,
    B_ESCAPE = 0x1b,
    B_LEFT_ARROW = 0x1c,
    B_RIGHT_ARROW = 0x1d,
    B_UP_ARROW = 0x1e,
    B_DOWN_ARROW = 0x1f,
    B_SPACE = 0x20,
    B_DELETE = 0x7f,
};

// The function keys: "bytes" holds B_FUNCTION_KEY and int32 "key" one of
// these.
enum : uint32 {
    B_F1_KEY = 0x02,
    B_F2_KEY = 0x03,
    B_F3_KEY = 0x04,
    B_F4_KEY = 0x05,
    B_F5_KEY = 0x06,
    B_F6_KEY = 0x07,
    B_F7_KEY = 0x08,
    B_F8_KEY = 0x09,
    B_F9_KEY = 0x0a,
    B_F10_KEY = 0x0b,
    B_F11_KEY = 0x0c,
    B_F12_KEY = 0x0d,
};

enum : uint32 {
    B_PRIMARY_MOUSE_BUTTON = 1,
    B_SECONDARY_MOUSE_BUTTON = 2,
    B_TERTIARY_MOUSE_BUTTON = 4,
};

// How the pointer moved with respect to a view (MouseMoved's transit).
enum : uint32 {
    B_ENTERED_VIEW = 0,
    B_INSIDE_VIEW = 1,
    B_EXITED_VIEW = 2,
    B_OUTSIDE_VIEW = 3,
};

inline constexpr uint32 B_CURRENT_WORKSPACE = 0;
inline constexpr uint32 B_ALL_WORKSPACES = 0xffffffff;

// Interface message codes.
enum : uint32 {
    B_MOUSE_DOWN = '_MDN',
    B_MOUSE_UP = '_MUP',
    B_MOUSE_MOVED = '_MMV',
    // float "be:wheel_delta_x", "be:wheel_delta_y": +1 per notch down
    // (toward the user) or right, -1 up or left. Goes to the view under
    // the pointer through MessageReceived; views pass it to their parent.
    B_MOUSE_WHEEL_CHANGED = '_MWC',
    B_KEY_DOWN = '_KYD',
    B_KEY_UP = '_KYU',
    B_MODIFIERS_CHANGED = '_MCH',
    B_WINDOW_ACTIVATED = '_ACT',
    B_WINDOW_MOVED = '_WMV',
    B_WINDOW_RESIZED = '_WRS',
    B_VIEW_MOVED = '_VMV',
    B_VIEW_RESIZED = '_VRS',
    B_ZOOM = '_WZM',
    B_MINIMIZE = '_WMN',
    B_SCREEN_CHANGED = '_SCH',
    B_WORKSPACE_ACTIVATED = '_WAC',
};
