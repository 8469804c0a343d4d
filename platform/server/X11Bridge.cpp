#include "server/X11Bridge.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace kit {

namespace {

using SetErrorHandlerFn = XErrorHandler (*)(XErrorHandler);
using WindowFn = int (*)(Display*, Window);
using FlushFn = int (*)(Display*);
using ConnectionNumberFn = int (*)(Display*);

// Errors told on stderr before the rest go unsaid: one failed request
// often brings a few more for the same window.
constexpr int kErrorsTold = 5;
std::atomic<int> errorsSeen{0};

// A request on a window that is already gone (destroyed by us just before,
// or by another client) fails with BadWindow or BadDrawable; the program
// carries on, so the error is only reported.
int KeepGoing(Display*, XErrorEvent* e)
{
    int seen = errorsSeen.fetch_add(1, std::memory_order_relaxed);
    if (seen < kErrorsTold)
        std::fprintf(stderr, "kit: X error %d on request %d.%d for 0x%lx, ignored\n",
            int(e->error_code), int(e->request_code), int(e->minor_code),
            static_cast<unsigned long>(e->resourceid));
    return 0;
}

bool Native(SDL_Window* window, Display** display, Window* xwindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr;
}

} // namespace

bool X11Bridge::Load()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return false;
    // The library SDL itself uses: RTLD_NOLOAD never loads a second copy,
    // and the kit needs no X11 library of its own at link time.
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        return false;
    auto find = [lib](const char* name) { return reinterpret_cast<Function>(dlsym(lib, name)); };
    setErrorHandler = find("XSetErrorHandler");
    unmapWindow = find("XUnmapWindow");
    flush = find("XFlush");
    connectionNumber = find("XConnectionNumber");
    mapRaised = find("XMapRaised");
    if (!setErrorHandler || !unmapWindow || !flush || !connectionNumber || !mapRaised) {
        mapRaised = nullptr;
        return false;
    }
    return true; // lib stays open: SDL holds it for the life of the process
}

void X11Bridge::InstallErrorHandler()
{
    if (Loaded())
        reinterpret_cast<SetErrorHandlerFn>(setErrorHandler)(KeepGoing);
}

bool X11Bridge::Map(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!Loaded() || !Native(window, &display, &xwindow))
        return false;
    reinterpret_cast<WindowFn>(mapRaised)(display, xwindow);
    reinterpret_cast<FlushFn>(flush)(display);
    return true;
}

bool X11Bridge::Unmap(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!Loaded() || !Native(window, &display, &xwindow))
        return false;
    reinterpret_cast<WindowFn>(unmapWindow)(display, xwindow);
    reinterpret_cast<FlushFn>(flush)(display);
    return true;
}

int X11Bridge::ConnectionFd(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!Loaded() || !Native(window, &display, &xwindow))
        return -1;
    return reinterpret_cast<ConnectionNumberFn>(connectionNumber)(display);
}

} // namespace kit
