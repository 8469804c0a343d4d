// kit::Server is the connection to the display: it puts surfaces (windows
// and popups) on screen, shows what their back buffers hold, and sends
// their input to their owners as messages. Backends: X11Server (real
// windows through xcb) and HeadlessServer (a virtual screen for tests).
#pragma once

#include "server/Painter.h"
#include "server/Region.h"
#include "support/Rect.h"

#include <memory>
#include <string>
#include <vector>

class BMessage;

namespace kit {

// Receives a surface's events: mouse, keys, resize, move, close request,
// activation. Called on the server's thread; implementations only queue.
class ServerClient
{
public:
    virtual ~ServerClient() = default;
    virtual void ServerEvent(std::unique_ptr<BMessage> msg) = 0;
};

// Widget: lives on the desktop, undecorated, below other windows, on every
// workspace and out of the taskbar and pager.
enum class SurfaceKind { Titled, Bordered, Modal, Floating, Popup, Widget };

struct SurfaceSpec
{
    BRect frame; // content area, screen coordinates
    std::string title;
    SurfaceKind kind = SurfaceKind::Titled;
    bool resizable = true;
    bool closable = true;
    bool avoidFocus = false;
    int32 owner = 0; // a popup's window, else 0
};

enum class CursorShape { Default, Hand };

// One size of a window's icon: 0xAARRGGBB pixels, row by row.
struct IconImage
{
    int32 width = 0;
    int32 height = 0;
    std::vector<uint32> argb;
};

// Every message a backend sends to a surface's client (built by
// server/ServerEvents.h, so that all backends agree):
//
//   B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_MOVED
//       "when" int64 (monotonic us), "where" BPoint (surface), "screen_where"
//       BPoint (screen), "buttons" int32 (held after the event: B_PRIMARY_,
//       B_SECONDARY_, B_TERTIARY_MOUSE_BUTTON), "modifiers" int32; a press
//       also "clicks" int32 (2 for a double click). While a button is held
//       every mouse message goes to the surface that took the press; when
//       the pointer leaves a surface it gets one B_MOUSE_MOVED outside.
//   B_MOUSE_WHEEL_CHANGED
//       "when", "where", "screen_where", "modifiers", "be:wheel_delta_x" and
//       "be:wheel_delta_y" float (+1 a notch right or down, -1 left or up).
//   B_KEY_DOWN, B_KEY_UP (to the surface with the keyboard; never a popup)
//       "when", "bytes" string (UTF-8: the text typed, or one of the
//       special bytes B_ENTER, B_TAB, B_ESCAPE, arrows, B_HOME, B_END,
//       B_PAGE_UP, B_PAGE_DOWN, B_INSERT, B_DELETE, B_BACKSPACE,
//       B_FUNCTION_KEY), "raw_char" int32 (the byte, or 0 past ASCII),
//       "key" int32 (the same, but B_F1_KEY..B_F12_KEY for function keys),
//       "modifiers" int32. With Command or Control held, "bytes" is the
//       key's unshifted character, so that shortcuts match. Modifier keys
//       alone send nothing; a release sends only special and ASCII keys.
//   The surface's own messages carry no fields but a typed payload
//   (server/ServerEvents.h, app/InternalMessage.h):
//   kMsgSurfaceResized SurfaceResized: width, height pixels (by the user)
//   kMsgSurfaceMoved SurfaceMoved: where (screen; the content's top left)
//   kMsgSurfaceActivated SurfaceActivated: active (keyboard focus gained
//       or lost)
//   kMsgSurfaceExposed SurfaceExposed: the server lost the pixels: present
//       all again; beforeFirstFrame when it came before the first present
//       after the surface's first show, which answers it
//   kMsgSurfaceCloseRequested (none) the user asked to close it (the window
//       decides: a closable one quits, an alert answers as its last button)
enum : uint32 {
    kMsgSurfaceResized = '_kRS',
    kMsgSurfaceMoved = '_kMV',
    kMsgSurfaceActivated = '_kAC',
    kMsgSurfaceExposed = '_kEX',
    kMsgSurfaceCloseRequested = '_kCL',
};

// The largest clipboard text read from another client: far past what a
// person pastes, small enough that a hostile owner cannot swell us.
constexpr size_t kMaxClipboardBytes = 4 << 20;

class Server
{
public:
    // The process's server, made on first use: headless when
    // KIT_SERVER=headless, else the X11 server on $DISPLAY. When that
    // display cannot be opened the program says so and exits with status 1.
    static Server& Get();
    // Starts making the process's server on a background thread, so that
    // connecting to the display overlaps the program's own start-up; Get()
    // waits for it. Does nothing after the first call.
    static void Warm();
    // Whether Get() has already made one (at exit nothing is made any more).
    static Server* Current();
    virtual ~Server() = default;

    // Device pixels per point on this display (server/DeviceScale.h). All
    // geometry that crosses this interface is in device pixels.
    virtual float Scale() const { return 1; }
    virtual int32 CreateSurface(const SurfaceSpec& spec, ServerClient* client) = 0;
    // After this returns the client is never called again.
    virtual void DestroySurface(int32 id) = 0;
    virtual void Show(int32 id) = 0;
    virtual void Hide(int32 id) = 0;
    virtual void MoveTo(int32 id, int x, int y) = 0;
    virtual void ResizeTo(int32 id, int width, int height) = 0;
    virtual void SetTitle(int32 id, const char* title) = 0;
    virtual void Activate(int32 id) = 0;
    // The icon in every size it comes in (window lists pick the nearest).
    virtual void SetIcon(int32 id, const std::vector<IconImage>& icons) = 0;
    // Surface id belongs to surface owner (0: to none): the desktop keeps
    // it above owner and with it (WM_TRANSIENT_FOR on X11).
    virtual void SetTransientFor(int32 id, int32 owner) { }
    // Copies area of the back buffer to the screen. The pixels are taken
    // before it returns, so the caller may draw again at once; they may
    // reach the screen a little later (Sync waits for that).
    virtual void Present(int32 id, const Painter& back, const Region& area) = 0;
    // Returns once everything presented before is on screen.
    virtual void Sync() { }

    // A text field of the surface has taken (or given up) the keyboard: the
    // backend opens its input method at the first one.
    virtual void SetTextInput(int32 id, bool active) { }

    // While a menu of surface id is open: every press, release and move
    // that falls on no surface of this program goes to id instead (in its
    // coordinates, with "screen_where"), so that a click anywhere closes
    // the menu; over the program's own surfaces they go where they fall.
    // Keys typed while another program has the keyboard come to id too.
    // ReleaseGrab lets go, if id holds the grab. Backends without a
    // desktop of other programs need neither.
    virtual void GrabPointer(int32 id) { }
    virtual void ReleaseGrab(int32 id) { }

    virtual void SetCursor(CursorShape shape) = 0;
    // A text read from another client is at most kMaxClipboardBytes: a
    // larger one is dropped (false), with one line on stderr.
    virtual bool GetClipboard(std::string* text) = 0;
    virtual void SetClipboard(const std::string& text) = 0;
    virtual BRect ScreenFrame() = 0;
    // The pointer in screen coordinates and the buttons held.
    virtual void GetMouse(BPoint* where, uint32* buttons) = 0;
};

} // namespace kit
