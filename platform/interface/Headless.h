// kit::headless drives the virtual screen of the headless server as a user
// would, and reads it back: for tests. Every call makes the kit use the
// headless server. After input, WaitIdle() before looking at the screen.
#pragma once

#include "support/GraphicsDefs.h"
#include "support/Rect.h"

#include <string>
#include <vector>

class BWindow;

namespace kit::headless {

struct WindowInfo
{
    int32 id;
    std::string title;
    BRect frame;
    bool hidden;
    bool popup;
    bool active;
    int32 transientFor; // the id of the window it belongs to, 0 for none
};

void MoveMouse(int x, int y);
void MouseDown(int x, int y, uint32 buttons = 1, int32 clicks = 1);
void MouseUp(int x, int y);
void Click(int x, int y, uint32 buttons = 1, int32 clicks = 1);
void Drag(int x0, int y0, int x1, int y1, uint32 buttons = 1);
// Each character a key press: down then up, with the given modifiers.
void Type(const char* utf8, uint32 modifiers = 0);
// One key: a key code such as B_TAB or B_ENTER, or a character.
void KeyPress(uint32 key, uint32 modifiers = 0);
void KeyDown(uint32 key, uint32 modifiers = 0);
void KeyUp(uint32 key, uint32 modifiers = 0);
// A function key, B_F1_KEY ... B_F12_KEY: down then up.
void FunctionKeyPress(uint32 key, uint32 modifiers = 0);
// The mouse wheel turned over whatever is under the pointer: notches, +1
// down (toward the user) or right, -1 up or left.
void Wheel(float dy, float dx = 0);

// The user closes, resizes (content size in pixels) or moves a window.
void Close(BWindow* window);
void Resize(BWindow* window, int width, int height);
void Move(BWindow* window, int x, int y);

rgb_color Pixel(int x, int y);
std::vector<WindowInfo> Windows();
bool WritePng(const char* path);
// Which cursor the application shows: true for the hand.
bool HandCursor();
// The widths of the sizes the window's icon reached the server in.
std::vector<int32> IconSizes(BWindow* window);
// A window's id on the headless screen (WindowInfo::id), 0 before its first show.
int32 IdOf(BWindow* window);
// The window whose surface holds the pointer grab (an open menu's), or null.
BWindow* PointerGrabber();

// Returns when every running window has served everything in its queue
// (and what that caused) and put it on screen; false after timeoutMs.
bool WaitIdle(int timeoutMs = 10000);
// How many round trips to the display the kit has made (BWindow::Sync).
int64 RoundTrips();
// A pixel of a window's own back buffer (window coordinates).
rgb_color BackBufferPixel(BWindow* window, int x, int y);

} // namespace kit::headless
