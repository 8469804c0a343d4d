// kit::Server is the connection to the display: it puts surfaces (windows
// and popups) on screen, shows what their back buffers hold, and sends
// their input to their owners as messages. Backends: SdlServer (real
// windows) and HeadlessServer (a virtual screen for tests).
#pragma once

#include "interface/Rect.h"
#include "server/Painter.h"
#include "server/Region.h"

#include <cmath>
#include <string>

class BMessage;

namespace kit {

// Receives a surface's events: mouse, keys, resize, move, close request,
// activation. Called on the server's thread; implementations only queue.
class ServerClient
{
public:
    virtual ~ServerClient() = default;
    // msg is the client's to keep.
    virtual void ServerEvent(BMessage* msg) = 0;
};

enum class SurfaceKind { Titled, Bordered, Modal, Floating, Popup };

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

// Messages the server sends besides the interface's mouse and key codes.
enum : uint32 {
    kMsgSurfaceResized = '_kRS',   // "width", "height" (int32 pixels)
    kMsgSurfaceMoved = '_kMV',     // "where" (BPoint, screen)
    kMsgSurfaceActivated = '_kAC', // "active" (bool)
    kMsgSurfaceExposed = '_kEX',   // the server lost the pixels; present all again
};

class Server
{
public:
    // The process's server, made on first use: KIT_SERVER=headless|sdl, else
    // SDL when a display is set, else headless.
    static Server& Get();
    // Starts making the process's server on a background thread, so that
    // connecting to the display overlaps the program's own start-up; Get()
    // waits for it. Does nothing after the first call.
    static void Warm();
    // Whether Get() has already made one (at exit nothing is made any more).
    static Server* Current();
    virtual ~Server() = default;

    virtual bool IsHeadless() const = 0;
    virtual int32 CreateSurface(const SurfaceSpec& spec, ServerClient* client) = 0;
    // After this returns the client is never called again.
    virtual void DestroySurface(int32 id) = 0;
    virtual void Show(int32 id) = 0;
    virtual void Hide(int32 id) = 0;
    virtual void MoveTo(int32 id, int x, int y) = 0;
    virtual void ResizeTo(int32 id, int width, int height) = 0;
    virtual void SetTitle(int32 id, const char* title) = 0;
    virtual void Activate(int32 id) = 0;
    virtual void SetIcon(int32 id, const uint32* argb, int width, int height) = 0;
    // Copies area of the back buffer to the screen. The pixels are taken
    // before it returns, so the caller may draw again at once; they may
    // reach the screen a little later (Sync waits for that).
    virtual void Present(int32 id, const Painter& back, const Region& area) = 0;
    // Returns once everything presented before is on screen.
    virtual void Sync() { }

    virtual void SetCursor(CursorShape shape) = 0;
    virtual bool GetClipboard(std::string* text) = 0;
    virtual void SetClipboard(const std::string& text) = 0;
    virtual BRect ScreenFrame() = 0;
    // The pointer in screen coordinates and the buttons held.
    virtual void GetMouse(BPoint* where, uint32* buttons) = 0;
};

// Rounds a coordinate to its pixel: floor(v + 0.5). Values that are not
// numbers or lie far off any screen are pinned, so that they draw nothing
// instead of overflowing.
inline int Px(float v)
{
    constexpr double kFar = 32767;
    double r = std::floor(static_cast<double>(v) + 0.5);
    if (!(r > -kFar))
        return static_cast<int>(-kFar);
    if (r > kFar)
        return static_cast<int>(kFar);
    return static_cast<int>(r);
}

} // namespace kit
