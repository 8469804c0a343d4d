// The few Xlib calls the SDL server needs beyond SDL itself: mapping a popup
// without handing it the keyboard, an error handler that keeps an X error
// from ending the program, and putting small areas of a window's pixels on
// screen from the window's own thread. Everything but Put runs on the
// server's thread.
#pragma once

#include "server/Region.h"

#include <span>

struct SDL_Window;

namespace kit {

// A window that takes pixels straight through Xlib: SDL's connection (Xlib
// locks it for every call), the X window and a graphics context of ours.
struct X11Target
{
    void* display = nullptr;
    unsigned long window = 0;
    void* gc = nullptr;
    explicit operator bool() const { return gc != nullptr; }
};

class X11Bridge
{
public:
    // Finds the calls in the libX11 that SDL has already loaded; false (and
    // every call below then does nothing) when SDL does not run on X11.
    bool Load();
    bool Loaded() const { return mapRaised != nullptr; }

    // Replaces Xlib's default handler, which exits on any error.
    void InstallErrorHandler();
    // Maps and raises the window without SDL's forced focus; false when the
    // window is not an X11 one (the caller then shows it through SDL).
    bool Map(SDL_Window* window);
    bool Unmap(SDL_Window* window);
    // The X connection's file descriptor (the window's display), or -1.
    int ConnectionFd(SDL_Window* window);

    // A target for Put, or an empty one when the window's pixels are not
    // 32-bit xRGB (the only layout Put sends as it is).
    X11Target OpenTarget(SDL_Window* window);
    void CloseTarget(X11Target& target);
    // Any thread: sends rects of the 32-bit xRGB pixels bits (width x
    // height, stride bytes a row) to the same places in the window and
    // flushes. The pixels travel in the requests themselves, so nothing
    // waits for the X server: no shared memory to hand back, no round trip.
    // Xlib's flush also reads what has arrived into its event queue; true
    // when that queue holds events, which the server's thread, asleep on
    // the connection, must then be woken to handle.
    bool Put(const X11Target& target, const unsigned char* bits, int width, int height, int stride,
        std::span<const IRect> rects) const;
    // Waits until the X server has handled every request sent so far on the
    // target's connection.
    void Sync(const X11Target& target) const;

private:
    using Function = void (*)();
    // Calls fn (an Xlib call on a display and a window) on window and
    // flushes; false when the window is not an X11 one.
    bool CallOnWindow(Function fn, SDL_Window* window);
    Function setErrorHandler = nullptr;
    Function mapRaised = nullptr;
    Function unmapWindow = nullptr;
    Function flush = nullptr;
    Function connectionNumber = nullptr;
    Function createGC = nullptr;
    Function freeGC = nullptr;
    Function initImage = nullptr;
    Function putImage = nullptr;
    Function eventsQueued = nullptr;
    Function sync = nullptr;
};

} // namespace kit
