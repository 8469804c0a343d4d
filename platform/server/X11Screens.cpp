// The X11 server's screens: the monitors RandR knows (from its module, loaded
// at the first question once a window is shown), the frame a new window is
// placed in, and windows brought back when the screen shrinks.
#include "server/ServerEvents.h"
#include "server/X11ScreenModule.h"
#include "server/X11ServerImpl.h"

#include <algorithm>

namespace kit::x11 {

std::vector<X11Server::Monitor> X11Server::Monitors()
{
    std::vector<Monitor> found;
    if (const ScreenModule* module = ScreensLocked())
        for (const ScreenModule::Area& m : module->monitors(c, screen->root))
            found.push_back({BRect(m.x, m.y, m.x + m.width - 1, m.y + m.height - 1), m.primary});
    if (found.empty())
        found.push_back({BRect(0, 0, rootWidth - 1, rootHeight - 1), true});
    return found;
}

BRect X11Server::ScreenFrame()
{
    MutexLock lock(mutex);
    int cx = 0, cy = 0;
    bool haveCenter = false;
    Surf* s = keyTarget;
    if (!s)
        for (auto& [id, surf] : surfaces)
            if (surf.shown && surf.spec.kind != SurfaceKind::Popup)
                s = &surf;
    if (s) {
        cx = s->x + s->w / 2;
        cy = s->y + s->h / 2;
        haveCenter = true;
    }
    // A start places its first window on the root: RandR is not loaded
    // for it.
    if (!haveCenter && !screensWatched)
        return BRect(0, 0, rootWidth - 1, rootHeight - 1);
    // The monitor under the window, else the primary one, else the first.
    const std::vector<Monitor> monitors = Monitors();
    const Monitor* primary = nullptr;
    for (const Monitor& m : monitors) {
        if (haveCenter && m.frame.Contains(BPoint(cx, cy)))
            return m.frame;
        if (m.primary && !primary)
            primary = &m;
    }
    return primary ? primary->frame : monitors.front().frame;
}

const ScreenModule* X11Server::ScreensLocked()
{
    if (!screensWatched) {
        screensWatched = true;
        screenModule = LoadScreenModule();
        randrScreenChange = screenModule ? screenModule->watch(c, screen->root) : 0;
    }
    return screenModule;
}

void X11Server::HandleScreenChange(int width, int height)
{
    rootWidth = width;
    rootHeight = height;
    // Without a window manager nobody else brings a window back: each one
    // whose top-left part is off every monitor moves onto the first
    // monitor (the primary one when there is one).
    const std::vector<Monitor> monitors = Monitors();
    const Monitor* home = &monitors.front();
    for (const Monitor& m : monitors)
        if (m.primary) {
            home = &m;
            break;
        }
    for (auto& [id, s] : surfaces) {
        if (!s.shown || s.reparented || s.spec.kind == SurfaceKind::Popup)
            continue;
        // The part a person grabs and reads first: its top-left corner.
        const BRect corner(s.x, s.y, s.x + std::min(s.w, 64) - 1, s.y + std::min(s.h, 20) - 1);
        bool seen = false;
        for (const Monitor& m : monitors)
            seen = seen || m.frame.Contains(corner);
        if (seen)
            continue;
        const BRect f = home->frame;
        const int x = std::clamp(s.x, int(f.left), std::max(int(f.left), int(f.right) - s.w + 1));
        const int y = std::clamp(s.y, int(f.top), std::max(int(f.top), int(f.bottom) - s.h + 1));
        s.x = x;
        s.y = y;
        ConfigureOuter(s, true, false);
        s.Post(events::Moved(BPoint(x, y)));
    }
}

} // namespace kit::x11
