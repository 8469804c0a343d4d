#include "server/SdlServer.h"

#include "app/Looper.h"
#include "server/SdlServerImpl.h"

#include <cstring>
#include <poll.h>
#include <span>
#include <sys/eventfd.h>
#include <type_traits>
#include <unistd.h>

namespace kit {

namespace sdl {

namespace {

// Whether to put area's frame on screen rather than its rectangles: when
// they fill most of it (text leaves a strip in many pieces; each one is a
// request to the X server, the pixels between them cost less).
bool PresentFrame(const Region& area)
{
    const std::span<const IRect> rects = area.Rects();
    if (rects.size() < 2)
        return false;
    int64 covered = 0;
    for (const IRect& r : rects)
        covered += int64(r.Width()) * r.Height();
    const IRect frame = area.Frame();
    return covered * 2 >= int64(frame.Width()) * frame.Height();
}

} // namespace

bool SdlServer::Start(std::string* error)
{
    std::promise<std::string> started;
    auto result = started.get_future();
    thread = std::thread([this, &started] { Loop(&started); });
    std::string e = result.get();
    if (!e.empty()) {
        thread.join();
        *error = e;
        return false;
    }
    return true;
}

template <class F> void SdlServer::Run(F&& f)
{
    if (std::this_thread::get_id() == threadId) {
        f();
        return;
    }
    // No allocation: the command and the callable stay on this stack until
    // the server marks the command done.
    using Callable = std::remove_reference_t<F>;
    Command c;
    c.f = const_cast<void*>(static_cast<const void*>(&f));
    c.call = [](void* p) { (*static_cast<Callable*>(p))(); };
    {
        std::lock_guard lock(mutex);
        commands.push_back(Queued{&c, nullptr});
    }
    Wake();
    std::unique_lock lock(mutex);
    finished.wait(lock, [&c] { return c.done; });
}

void SdlServer::Wake()
{
    if (displayFd.load(std::memory_order_acquire) >= 0) {
        uint64_t one = 1;
        ssize_t n = write(wakeFd, &one, sizeof one);
        (void)n; // a full counter still wakes the server
        return;
    }
    SDL_Event wake{};
    wake.type = wakeEvent;
    SDL_PushEvent(&wake);
}

void SdlServer::Loop(std::promise<std::string>* started)
{
    threadId = std::this_thread::get_id();
    kit::NameThisThread("kit server");
    // Through XShm instead of GL: far cheaper to present small changes.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A press grabs the pointer for its window until the release, so that a
    // drag keeps getting motion and its release outside the window.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        started->set_value(SDL_GetError());
        return;
    }
    // After SDL_Init: SDL puts its own handler in place there, which ends
    // in Xlib's default one (exit on any error).
    if (x11.Load())
        x11.InstallErrorHandler();
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wakeEvent = SDL_RegisterEvents(1);
    cursors[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursors[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    started->set_value("");
    for (;;) {
        RunCommands();
        // Handling may have read events into Xlib's queue (a reply read
        // behind them): handle until nothing is left, so that the wait
        // below never sleeps on events already read.
        if (HandleEvents() || CommandsQueued())
            continue;
        Sleep();
    }
}

void SdlServer::RunCommands()
{
    std::unique_lock lock(mutex);
    while (!commands.empty()) {
        Queued q = std::move(commands.front());
        commands.pop_front();
        lock.unlock();
        if (q.staged) {
            PutOnScreen(*q.staged);
            {
                std::lock_guard d(directMutex);
                if (auto it = direct.find(q.staged->id); it != direct.end())
                    --it->second.queued;
            }
            lock.lock();
            Recycle(std::move(q.staged));
            continue;
        }
        Command* c = q.command;
        c->call(c->f);
        lock.lock();
        c->done = true;
        // Notified unlocked, so that the caller does not wake only to wait
        // for the mutex; finished outlives every caller.
        lock.unlock();
        finished.notify_all();
        lock.lock();
    }
}

bool SdlServer::CommandsQueued()
{
    std::lock_guard lock(mutex);
    return !commands.empty();
}

bool SdlServer::HandleEvents()
{
    // One pump, then only what it queued: each SDL_PollEvent would read
    // the X connection again.
    SDL_PumpEvents();
    bool any = false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        any = true;
        Handle(e);
    }
    return any;
}

void SdlServer::Sleep()
{
    const int fd = displayFd.load(std::memory_order_relaxed);
    if (fd < 0 || wakeFd < 0) {
        SDL_WaitEvent(nullptr);
        return;
    }
    // SDL_WaitEvent would do the same on X11, but its wake-up for other
    // threads is an event sent round through the X server.
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
    if (poll(fds, 2, -1) > 0 && (fds[0].revents & POLLIN)) {
        uint64_t count = 0;
        ssize_t n = read(wakeFd, &count, sizeof count);
        (void)n;
    }
}

void SdlServer::Unmap(Surf* s)
{
    // A popup mapped past SDL may not be marked shown in SDL yet, and
    // SDL_HideWindow would then do nothing.
    if (s->spec.kind != SurfaceKind::Popup || !x11.Unmap(s->window))
        SDL_HideWindow(s->window);
}

Surf* SdlServer::Find(int32 id)
{
    auto it = surfaces.find(id);
    return it == surfaces.end() ? nullptr : &it->second;
}

Surf* SdlServer::ByWindow(uint32 windowId)
{
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w)
        return nullptr;
    return static_cast<Surf*>(SDL_GetWindowData(w, "kit"));
}

Surf* SdlServer::KeyTarget(uint32 windowId)
{
    Surf* s = ByWindow(windowId);
    return !s || s->spec.kind == SurfaceKind::Popup ? keyTarget : s;
}

int32 SdlServer::CreateSurface(const SurfaceSpec& spec, ServerClient* client)
{
    int32 result = 0;
    Run([&] {
        Surf s;
        s.id = nextId++;
        s.spec = spec;
        s.client = client;
        s.x = Px(spec.frame.left);
        s.y = Px(spec.frame.top);
        s.w = std::clamp(Px(spec.frame.right) - s.x + 1, 1, 16384);
        s.h = std::clamp(Px(spec.frame.bottom) - s.y + 1, 1, 16384);
        uint32 flags = SDL_WINDOW_HIDDEN;
        switch (spec.kind) {
        case SurfaceKind::Popup:
            flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
            break;
        case SurfaceKind::Bordered:
            flags |= SDL_WINDOW_BORDERLESS;
            break;
        case SurfaceKind::Floating:
            flags |= SDL_WINDOW_UTILITY;
            break;
        default:
            break;
        }
        if (spec.resizable && spec.kind != SurfaceKind::Popup)
            flags |= SDL_WINDOW_RESIZABLE;
        s.window = SDL_CreateWindow(spec.title.c_str(), s.x, s.y, s.w, s.h, flags);
        if (!s.window)
            return;
        if (displayFd.load(std::memory_order_relaxed) < 0 && wakeFd >= 0)
            displayFd.store(x11.ConnectionFd(s.window), std::memory_order_release);
        result = s.id;
        if (X11Target t = x11.OpenTarget(s.window)) {
            std::lock_guard d(directMutex);
            direct[s.id].target = t;
        }
        Surf& stored = surfaces.emplace(s.id, s).first->second;
        SDL_SetWindowData(stored.window, "kit", &stored);
    });
    return result;
}

void SdlServer::DestroySurface(int32 id)
{
    Run([&] {
        Surf* s = Find(id);
        if (!s)
            return;
        if (keyTarget == s)
            keyTarget = nullptr;
        // Unmapped first, so that no request still in flight names a window
        // that is gone (should one, the X error handler ignores it).
        if (s->shown)
            Unmap(s);
        {
            std::lock_guard d(directMutex);
            if (auto it = direct.find(id); it != direct.end()) {
                x11.CloseTarget(it->second.target);
                direct.erase(it);
            }
        }
        SDL_DestroyWindow(s->window);
        surfaces.erase(id);
    });
}

void SdlServer::Show(int32 id)
{
    Run([&] {
        if (Surf* s = Find(id); s && !s->shown) {
            s->shown = true;
            s->placementPending = s->spec.kind != SurfaceKind::Popup;
            // With no window manager SDL_ShowWindow gives the keyboard to
            // every window it maps. A popup taking it would take it from its
            // owner, and SDL then drops the owner's pointer grab: the press
            // that opened a menu or started a drag loses its release. Popups
            // are override-redirect, so mapping them directly needs no
            // window manager's help either.
            if (s->spec.kind != SurfaceKind::Popup || !x11.Map(s->window))
                SDL_ShowWindow(s->window);
        }
    });
}

void SdlServer::Hide(int32 id)
{
    Run([&] {
        if (Surf* s = Find(id); s && s->shown) {
            s->shown = false;
            s->placementPending = false;
            Unmap(s);
        }
    });
}

void SdlServer::MoveTo(int32 id, int x, int y)
{
    Run([&] {
        if (Surf* s = Find(id)) {
            s->x = x;
            s->y = y;
            SDL_SetWindowPosition(s->window, x, y);
        }
    });
}

void SdlServer::ResizeTo(int32 id, int w, int h)
{
    Run([&] {
        if (Surf* s = Find(id)) {
            s->w = std::clamp(w, 1, 16384);
            s->h = std::clamp(h, 1, 16384);
            SDL_SetWindowSize(s->window, s->w, s->h);
        }
    });
}

void SdlServer::SetTitle(int32 id, const char* title)
{
    std::string t = title ? title : "";
    Run([&] {
        if (Surf* s = Find(id))
            SDL_SetWindowTitle(s->window, t.c_str());
    });
}

void SdlServer::Activate(int32 id)
{
    Run([&] {
        if (Surf* s = Find(id); s && s->shown)
            SDL_RaiseWindow(s->window);
    });
}

void SdlServer::SetIcon(int32 id, const uint32* argb, int w, int h)
{
    Run([&] {
        Surf* s = Find(id);
        if (!s)
            return;
        SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(const_cast<uint32*>(argb), w, h, 32, w * 4,
            0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000);
        if (icon) {
            SDL_SetWindowIcon(s->window, icon);
            SDL_FreeSurface(icon);
        }
    });
}

void SdlServer::Present(int32 id, const Painter& back, const Region& area)
{
    // Up to this many pixels go straight to the X server in the requests;
    // more go through SDL's shared memory, which is faster for large areas.
    constexpr int64 kDirectPixels = 256 * 256;
    back.Flush();
    const IRect whole{0, 0, back.Width() - 1, back.Height() - 1};
    RectList rects;
    int64 pixels = 0;
    auto add = [&](IRect r) {
        r = r.Intersect(whole);
        if (r.IsEmpty())
            return;
        rects.push_back(r);
        pixels += int64(r.Width()) * r.Height();
    };
    if (PresentFrame(area))
        add(area.Frame());
    else
        for (const IRect& r : area.Rects())
            add(r);
    if (rects.empty()
        || (pixels <= kDirectPixels
            && PutDirect(id, back, std::span<const IRect>(rects.begin(), rects.size()))))
        return;
    if (pixels > kDirectPixels || std::this_thread::get_id() == threadId) {
        // The server copies a large area straight from the back buffer
        // while the caller waits: copying it aside first would cost more
        // than the wait. On the server's own thread nothing waits at all.
        std::vector<Block> blocks;
        blocks.reserve(rects.size());
        for (const IRect& r : rects)
            blocks.push_back(
                {r, back.Bits() + r.t * back.BytesPerRow() + r.l * 4, back.BytesPerRow()});
        Run([&] { PutOnScreen(id, blocks); });
        return;
    }
    std::unique_ptr<Staged> staged;
    {
        std::lock_guard lock(mutex);
        if (!spare.empty()) {
            staged = std::move(spare.back());
            spare.pop_back();
        }
    }
    if (!staged)
        staged = std::make_unique<Staged>();
    staged->id = id;
    staged->rects = std::move(rects);
    staged->pixels.resize(size_t(pixels));
    // Copied here, in the caller's thread: it may draw again at once, and
    // it need not wait for the server's thread to wake.
    size_t at = 0;
    for (const IRect& r : staged->rects)
        for (int y = r.t; y <= r.b; ++y) {
            std::memcpy(&staged->pixels[at], back.Bits() + y * back.BytesPerRow() + r.l * 4,
                size_t(r.Width()) * 4);
            at += size_t(r.Width());
        }
    {
        std::lock_guard d(directMutex);
        if (auto it = direct.find(id); it != direct.end())
            ++it->second.queued;
    }
    {
        std::lock_guard lock(mutex);
        commands.push_back(Queued{nullptr, std::move(staged)});
    }
    Wake();
}

bool SdlServer::PutDirect(int32 id, const Painter& back, std::span<const IRect> rects)
{
    bool eventsRead = false;
    {
        std::lock_guard lock(directMutex);
        auto it = direct.find(id);
        if (it == direct.end() || it->second.queued > 0)
            return false;
        eventsRead = x11.Put(
            it->second.target, back.Bits(), back.Width(), back.Height(), back.BytesPerRow(), rects);
    }
    // Events the flush took off the connection would otherwise wait in
    // Xlib's queue until something else woke the server.
    if (eventsRead)
        Wake();
    return true;
}

void SdlServer::PutOnScreen(const Staged& staged)
{
    std::vector<Block> blocks;
    blocks.reserve(staged.rects.size());
    const uint32* src = staged.pixels.data();
    for (const IRect& r : staged.rects) {
        blocks.push_back({r, reinterpret_cast<const uint8*>(src), r.Width() * 4});
        src += size_t(r.Width()) * r.Height();
    }
    PutOnScreen(staged.id, blocks);
}

void SdlServer::PutOnScreen(int32 id, std::span<const Block> blocks)
{
    Surf* s = Find(id);
    if (!s)
        return; // destroyed meanwhile
    // Fetched every time: after a resize the old surface is gone.
    SDL_Surface* screen = SDL_GetWindowSurface(s->window);
    if (!screen)
        return;
    const IRect whole{0, 0, screen->w - 1, screen->h - 1};
    std::vector<SDL_Rect> rects;
    SDL_LockSurface(screen);
    for (const Block& from : blocks) {
        // The surface may be smaller than the back buffer until a resize
        // has reached it.
        IRect r = from.rect.Intersect(whole);
        if (r.IsEmpty())
            continue;
        const uint8* first
            = from.first + (r.t - from.rect.t) * from.pitch + (r.l - from.rect.l) * 4;
        uint8* dst = static_cast<uint8*>(screen->pixels) + r.t * screen->pitch
            + r.l * screen->format->BytesPerPixel;
        if (screen->format->format == SDL_PIXELFORMAT_RGB888
            || screen->format->format == SDL_PIXELFORMAT_ARGB8888) {
            for (int y = 0; y < r.Height(); ++y)
                std::memcpy(dst + y * screen->pitch, first + y * from.pitch, size_t(r.Width()) * 4);
        } else {
            SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, first, from.pitch,
                screen->format->format, dst, screen->pitch);
        }
        rects.push_back({r.l, r.t, r.Width(), r.Height()});
    }
    SDL_UnlockSurface(screen);
    if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(s->window, rects.data(), int(rects.size()));
}

void SdlServer::Recycle(std::unique_ptr<Staged> staged)
{
    // Staged presents are small: a few of their buffers are worth keeping.
    constexpr size_t kKeepBuffers = 4;
    if (spare.size() < kKeepBuffers)
        spare.push_back(std::move(staged));
}

void SdlServer::Sync()
{
    // Queued in order: when this runs, every queued present before it is
    // done; the round trip then waits for the X server to have handled the
    // direct ones too.
    Run([this] {
        std::lock_guard d(directMutex);
        if (!direct.empty())
            x11.Sync(direct.begin()->second.target);
    });
}

void SdlServer::SetCursor(CursorShape shape)
{
    Run([&] {
        if (SDL_Cursor* c = cursors[shape == CursorShape::Hand ? 1 : 0])
            SDL_SetCursor(c);
    });
}

bool SdlServer::GetClipboard(std::string* text)
{
    bool ok = false;
    Run([&] {
        char* t = SDL_GetClipboardText();
        *text = t ? t : "";
        ok = t && *t;
        SDL_free(t);
    });
    return ok;
}

void SdlServer::SetClipboard(const std::string& text)
{
    Run([&] { SDL_SetClipboardText(text.c_str()); });
}

BRect SdlServer::ScreenFrame()
{
    SDL_Rect r{0, 0, 1024, 768};
    Run([&] { SDL_GetDisplayBounds(0, &r); });
    return BRect(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
}

void SdlServer::GetMouse(BPoint* where, uint32* buttons)
{
    int x = 0, y = 0;
    uint32 b = 0;
    Run([&] { b = SDL_GetGlobalMouseState(&x, &y); });
    if (where)
        *where = BPoint(x, y);
    if (buttons)
        *buttons = Buttons(b);
}

} // namespace sdl

std::unique_ptr<Server> CreateSdlServer(std::string* error)
{
    auto s = std::make_unique<sdl::SdlServer>();
    if (!s->Start(error))
        return nullptr;
    return s;
}

} // namespace kit
