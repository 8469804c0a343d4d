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
using CreateGCFn = GC (*)(Display*, Drawable, unsigned long, XGCValues*);
using FreeGCFn = int (*)(Display*, GC);
using InitImageFn = Status (*)(XImage*);
using EventsQueuedFn = int (*)(Display*, int);
using SyncFn = int (*)(Display*, Bool);
using PutImageFn
    = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int);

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
    // Optional: without them every window presents through SDL.
    createGC = find("XCreateGC");
    freeGC = find("XFreeGC");
    initImage = find("XInitImage");
    putImage = find("XPutImage");
    eventsQueued = find("XEventsQueued");
    sync = find("XSync");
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

bool X11Bridge::CallOnWindow(Function fn, SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!Loaded() || !Native(window, &display, &xwindow))
        return false;
    reinterpret_cast<WindowFn>(fn)(display, xwindow);
    reinterpret_cast<FlushFn>(flush)(display);
    return true;
}

bool X11Bridge::Map(SDL_Window* window)
{
    return CallOnWindow(mapRaised, window);
}

bool X11Bridge::Unmap(SDL_Window* window)
{
    return CallOnWindow(unmapWindow, window);
}

int X11Bridge::ConnectionFd(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!Loaded() || !Native(window, &display, &xwindow))
        return -1;
    return reinterpret_cast<ConnectionNumberFn>(connectionNumber)(display);
}

X11Target X11Bridge::OpenTarget(SDL_Window* window)
{
    X11Target t;
    Display* display = nullptr;
    Window xwindow = 0;
    if (!Loaded() || !createGC || !freeGC || !initImage || !putImage || !eventsQueued || !sync
        || !Native(window, &display, &xwindow))
        return t;
    // RGB888 is SDL's name for a depth-24 visual stored 32 bits a pixel,
    // blue in the lowest byte: the back buffer's own layout.
    if (SDL_GetWindowPixelFormat(window) != SDL_PIXELFORMAT_RGB888)
        return t;
    GC gc = reinterpret_cast<CreateGCFn>(createGC)(display, xwindow, 0, nullptr);
    if (!gc)
        return t;
    t.display = display;
    t.window = xwindow;
    t.gc = gc;
    return t;
}

void X11Bridge::CloseTarget(X11Target& target)
{
    if (target)
        reinterpret_cast<FreeGCFn>(freeGC)(
            static_cast<Display*>(target.display), static_cast<GC>(target.gc));
    target = {};
}

void X11Bridge::Sync(const X11Target& target) const
{
    if (target)
        reinterpret_cast<SyncFn>(sync)(static_cast<Display*>(target.display), False);
}

bool X11Bridge::Put(const X11Target& target, const unsigned char* bits, int width, int height,
    int stride, std::span<const IRect> rects) const
{
    if (!target || rects.empty())
        return false;
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(const_cast<unsigned char*>(bits));
    image.byte_order = LSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = 24;
    image.bytes_per_line = stride;
    image.bits_per_pixel = 32;
    image.red_mask = 0xff0000;
    image.green_mask = 0x00ff00;
    image.blue_mask = 0x0000ff;
    if (!reinterpret_cast<InitImageFn>(initImage)(&image))
        return false;
    auto* display = static_cast<Display*>(target.display);
    auto put = reinterpret_cast<PutImageFn>(putImage);
    for (const IRect& r : rects)
        put(display, target.window, static_cast<GC>(target.gc), &image, r.l, r.t, r.l, r.t,
            unsigned(r.Width()), unsigned(r.Height()));
    reinterpret_cast<FlushFn>(flush)(display);
    return reinterpret_cast<EventsQueuedFn>(eventsQueued)(display, QueuedAlready) > 0;
}

} // namespace kit
