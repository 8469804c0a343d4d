// The few Xlib calls the SDL server needs beyond SDL itself: mapping a popup
// without handing it the keyboard, and an error handler that keeps an X
// error from ending the program. Only used on the server's thread.
#pragma once

struct SDL_Window;

namespace kit {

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

private:
    using Function = void (*)();
    Function setErrorHandler = nullptr;
    Function mapRaised = nullptr;
    Function unmapWindow = nullptr;
    Function flush = nullptr;
    Function connectionNumber = nullptr;
};

} // namespace kit
