#include "server/SdlServer.h"

#include "app/AppDefs.h"
#include "app/KeyInfo.h"
#include "app/Message.h"
#include "interface/InterfaceDefs.h"
#include "server/X11Bridge.h"

#include <SDL.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

namespace kit {

namespace {

struct Surf
{
    int32 id = 0;
    SDL_Window* window = nullptr;
    ServerClient* client = nullptr;
    SurfaceSpec spec;
    bool shown = false;
    // Under a window manager the first placement lands off by the frame:
    // the first move event after showing places it again.
    bool placementPending = false;
    int x = 0, y = 0; // where the content should be
    int w = 1, h = 1;
    void Post(BMessage* m) { client->ServerEvent(m); }
};

int64 Now()
{
    return int64(SDL_GetTicks64()) * 1000;
}

uint32 Modifiers()
{
    SDL_Keymod m = SDL_GetModState();
    uint32 r = 0;
    if (m & KMOD_SHIFT)
        r |= B_SHIFT_KEY | ((m & KMOD_LSHIFT) ? uint32(B_LEFT_SHIFT_KEY) : 0u)
            | ((m & KMOD_RSHIFT) ? uint32(B_RIGHT_SHIFT_KEY) : 0u);
    // Alt is the command key, as the menus' shortcuts expect; Ctrl too,
    // since that is where Linux users look for shortcuts.
    if (m & (KMOD_ALT | KMOD_CTRL))
        r |= B_COMMAND_KEY;
    if (m & KMOD_CTRL)
        r |= B_CONTROL_KEY;
    if (m & KMOD_GUI)
        r |= B_OPTION_KEY;
    if (m & KMOD_CAPS)
        r |= B_CAPS_LOCK;
    if (m & KMOD_NUM)
        r |= B_NUM_LOCK;
    return r;
}

uint32 Buttons(uint32 sdl)
{
    uint32 b = 0;
    if (sdl & SDL_BUTTON_LMASK)
        b |= B_PRIMARY_MOUSE_BUTTON;
    if (sdl & SDL_BUTTON_RMASK)
        b |= B_SECONDARY_MOUSE_BUTTON;
    if (sdl & SDL_BUTTON_MMASK)
        b |= B_TERTIARY_MOUSE_BUTTON;
    return b;
}

// The kit's byte for keys that type no text; 0 for the others.
uint8 SpecialKey(SDL_Keycode k)
{
    switch (k) {
    case SDLK_BACKSPACE:
        return B_BACKSPACE;
    case SDLK_TAB:
        return B_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return B_ENTER;
    case SDLK_ESCAPE:
        return B_ESCAPE;
    case SDLK_DELETE:
        return B_DELETE;
    case SDLK_LEFT:
        return B_LEFT_ARROW;
    case SDLK_RIGHT:
        return B_RIGHT_ARROW;
    case SDLK_UP:
        return B_UP_ARROW;
    case SDLK_DOWN:
        return B_DOWN_ARROW;
    case SDLK_HOME:
        return B_HOME;
    case SDLK_END:
        return B_END;
    case SDLK_PAGEUP:
        return B_PAGE_UP;
    case SDLK_PAGEDOWN:
        return B_PAGE_DOWN;
    case SDLK_INSERT:
        return B_INSERT;
    default:
        return (k >= SDLK_F1 && k <= SDLK_F12) ? B_FUNCTION_KEY : 0;
    }
}

// What to put on screen for area: its frame when the rectangles fill most
// of it (text leaves a strip in many pieces; each one is a request to the X
// server, the pixels between them cost less), else the rectangles.
std::vector<IRect> PresentedRects(const Region& area)
{
    const std::vector<IRect>& rects = area.Rects();
    if (rects.size() < 2)
        return rects;
    int64 covered = 0;
    for (const IRect& r : rects)
        covered += int64(r.Width()) * r.Height();
    IRect frame = area.Frame();
    if (covered * 2 >= int64(frame.Width()) * frame.Height())
        return {frame};
    return rects;
}

class SdlServer : public Server
{
public:
    bool Start(std::string* error);

    bool IsHeadless() const override { return false; }
    int32 CreateSurface(const SurfaceSpec& spec, ServerClient* client) override;
    void DestroySurface(int32 id) override;
    void Show(int32 id) override;
    void Hide(int32 id) override;
    void MoveTo(int32 id, int x, int y) override;
    void ResizeTo(int32 id, int w, int h) override;
    void SetTitle(int32 id, const char* title) override;
    void Activate(int32 id) override;
    void SetIcon(int32 id, const uint32* argb, int w, int h) override;
    void Present(int32 id, const Painter& back, const Region& area) override;
    void Sync() override;
    void SetCursor(CursorShape shape) override;
    bool GetClipboard(std::string* text) override;
    void SetClipboard(const std::string& text) override;
    BRect ScreenFrame() override;
    void GetMouse(BPoint* where, uint32* buttons) override;

private:
    // A call waiting in the queue; lives on its caller's stack.
    struct Command
    {
        void (*call)(void* f) = nullptr;
        void* f = nullptr;
        bool done = false;
    };
    // Pixels handed over by Present, put on screen in queue order without
    // the caller waiting: the rectangles' pixels one after the other.
    struct Staged
    {
        int32 id = 0;
        std::vector<IRect> rects;
        std::vector<uint32> pixels;
    };
    struct Queued
    {
        Command* command = nullptr; // else staged
        std::unique_ptr<Staged> staged;
    };
    void PutOnScreen(const Staged& staged);
    // Keeps a few small buffers for the next presents; call locked.
    void Recycle(std::unique_ptr<Staged> staged);
    // Runs f on the server's thread and waits for it.
    template <class F> void Run(F&& f);
    void Wake();
    void Loop(std::promise<std::string>* started);
    void RunCommands();
    bool CommandsQueued();
    // Handles what SDL has; false when there was nothing.
    bool HandleEvents();
    // One blocking wait for the X connection or a command, nothing else.
    void Sleep();
    void Handle(const SDL_Event& e);
    void HandleWindowEvent(Surf* s, const SDL_WindowEvent& e);
    void PostMouse(Surf* s, uint32 what, int x, int y, int32 clicks);
    void PostKey(Surf* s, uint32 what, const std::string& bytes, int32 raw);
    Surf* ByWindow(uint32 windowId);
    void Unmap(Surf* s);
    Surf* Find(int32 id);

    std::thread thread;
    std::thread::id threadId;
    std::mutex mutex; // guards commands and Command::done
    std::condition_variable finished;
    std::deque<Queued> commands;
    std::vector<std::unique_ptr<Staged>> spare; // buffers to use again
    uint32 wakeEvent = 0;
    // Written by Run() to wake the server; read in Sleep().
    int wakeFd = -1;
    // The X connection, known once a window exists; until then (or off
    // X11) the server waits in SDL_WaitEvent and wakes through SDL events.
    std::atomic<int> displayFd{-1};

    // Server thread only.
    std::map<int32, Surf> surfaces;
    int32 nextId = 1;
    SDL_Cursor* cursors[2] = {nullptr, nullptr};
    Surf* keyTarget = nullptr; // the window with keyboard focus
    X11Bridge x11;
};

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
    back.Flush();
    const IRect whole{0, 0, back.Width() - 1, back.Height() - 1};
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
    staged->rects.clear();
    staged->pixels.clear();
    // Copied here, in the caller's thread: it may draw again at once, and
    // it need not wait for the server's thread to wake.
    for (IRect r : PresentedRects(area)) {
        r = r.Intersect(whole);
        if (r.IsEmpty())
            continue;
        staged->rects.push_back(r);
        size_t at = staged->pixels.size();
        staged->pixels.resize(at + size_t(r.Width()) * r.Height());
        for (int y = r.t; y <= r.b; ++y) {
            std::memcpy(&staged->pixels[at], back.Bits() + y * back.BytesPerRow() + r.l * 4,
                size_t(r.Width()) * 4);
            at += size_t(r.Width());
        }
    }
    if (!staged->rects.empty() && std::this_thread::get_id() == threadId)
        PutOnScreen(*staged);
    if (staged->rects.empty() || std::this_thread::get_id() == threadId) {
        std::lock_guard lock(mutex);
        Recycle(std::move(staged));
        return;
    }
    {
        std::lock_guard lock(mutex);
        commands.push_back(Queued{nullptr, std::move(staged)});
    }
    Wake();
}

void SdlServer::PutOnScreen(const Staged& staged)
{
    Surf* s = Find(staged.id);
    if (!s)
        return; // destroyed meanwhile
    // Fetched every time: after a resize the old surface is gone.
    SDL_Surface* screen = SDL_GetWindowSurface(s->window);
    if (!screen)
        return;
    const IRect whole{0, 0, screen->w - 1, screen->h - 1};
    std::vector<SDL_Rect> rects;
    SDL_LockSurface(screen);
    const uint32* src = staged.pixels.data();
    for (const IRect& from : staged.rects) {
        const uint32* rows = src;
        src += size_t(from.Width()) * from.Height();
        // The surface may be smaller than the back buffer until a resize
        // has reached it.
        IRect r = from.Intersect(whole);
        if (r.IsEmpty())
            continue;
        const uint8* first = reinterpret_cast<const uint8*>(
            rows + size_t(r.t - from.t) * from.Width() + (r.l - from.l));
        const int srcPitch = from.Width() * 4;
        uint8* dst = static_cast<uint8*>(screen->pixels) + r.t * screen->pitch
            + r.l * screen->format->BytesPerPixel;
        if (screen->format->format == SDL_PIXELFORMAT_RGB888
            || screen->format->format == SDL_PIXELFORMAT_ARGB8888) {
            for (int y = 0; y < r.Height(); ++y)
                std::memcpy(dst + y * screen->pitch, first + y * srcPitch, size_t(r.Width()) * 4);
        } else {
            SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, first, srcPitch,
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
    // A whole large window's pixels are not worth keeping around.
    constexpr size_t kKeepPixels = 256 * 1024;
    constexpr size_t kKeepBuffers = 4;
    if (staged->pixels.capacity() <= kKeepPixels && spare.size() < kKeepBuffers)
        spare.push_back(std::move(staged));
}

void SdlServer::Sync()
{
    // Queued in order: when this runs, every present before it is done.
    Run([] {});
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

void SdlServer::PostMouse(Surf* s, uint32 what, int x, int y, int32 clicks)
{
    int gx = 0, gy = 0;
    uint32 b = SDL_GetGlobalMouseState(&gx, &gy);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(s->window, &wx, &wy);
    auto* m = new BMessage(what);
    m->AddInt64("when", Now());
    m->AddPoint("where", BPoint(x, y));
    m->AddPoint("screen_where", BPoint(wx + x, wy + y));
    m->AddInt32("buttons", int32(Buttons(b)));
    m->AddInt32("modifiers", int32(Modifiers()));
    if (what == B_MOUSE_DOWN)
        m->AddInt32("clicks", clicks);
    s->Post(m);
}

void SdlServer::PostKey(Surf* s, uint32 what, const std::string& bytes, int32 raw)
{
    uint32 mods = Modifiers();
    SetModifiers(mods);
    auto* m = new BMessage(what);
    m->AddInt64("when", Now());
    m->AddString("bytes", bytes.c_str());
    m->AddInt32("raw_char", raw);
    m->AddInt32("key", raw);
    m->AddInt32("modifiers", int32(mods));
    s->Post(m);
}

void SdlServer::HandleWindowEvent(Surf* s, const SDL_WindowEvent& e)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        s->Post(new BMessage(kMsgSurfaceExposed));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (e.data1 != s->w || e.data2 != s->h) {
            s->w = e.data1;
            s->h = e.data2;
            auto* m = new BMessage(kMsgSurfaceResized);
            m->AddInt32("width", e.data1);
            m->AddInt32("height", e.data2);
            s->Post(m);
        }
        break;
    case SDL_WINDOWEVENT_MOVED:
        if (s->placementPending && s->shown) {
            s->placementPending = false;
            if (e.data1 != s->x || e.data2 != s->y)
                SDL_SetWindowPosition(s->window, s->x, s->y);
        } else if (s->shown && (e.data1 != s->x || e.data2 != s->y)) {
            s->x = e.data1;
            s->y = e.data2;
            auto* m = new BMessage(kMsgSurfaceMoved);
            m->AddPoint("where", BPoint(e.data1, e.data2));
            s->Post(m);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        if (s->spec.closable)
            s->Post(new BMessage(B_QUIT_REQUESTED));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        bool gained = e.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        if (s->spec.kind == SurfaceKind::Popup) {
            // X may hand the focus to a popup as it maps: its keys belong to
            // the owner window, which stays the active one.
            Surf* owner = gained ? Find(s->spec.owner) : nullptr;
            if (owner != nullptr && keyTarget != owner) {
                keyTarget = owner;
                auto* m = new BMessage(kMsgSurfaceActivated);
                m->AddBool("active", true);
                owner->Post(m);
            }
            break; // popups never hold the keyboard
        }
        if (gained)
            keyTarget = s;
        else if (keyTarget == s)
            keyTarget = nullptr;
        auto* m = new BMessage(kMsgSurfaceActivated);
        m->AddBool("active", gained);
        s->Post(m);
        break;
    }
    case SDL_WINDOWEVENT_LEAVE: {
        // Tells the window the pointer has gone: a move outside its bounds.
        int x = 0, y = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(s->window, &wx, &wy);
        PostMouse(s, B_MOUSE_MOVED, x - wx, y - wy, 0);
        break;
    }
    default:
        break;
    }
}

void SdlServer::Handle(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (Surf* s = ByWindow(e.window.windowID))
            HandleWindowEvent(s, e.window);
        break;
    case SDL_MOUSEMOTION:
        if (Surf* s = ByWindow(e.motion.windowID))
            PostMouse(s, B_MOUSE_MOVED, e.motion.x, e.motion.y, 0);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (Surf* s = ByWindow(e.button.windowID)) {
            // With no window manager nobody gives the keyboard to a clicked
            // window; take it (popups never do).
            if (s->spec.kind != SurfaceKind::Popup && !s->spec.avoidFocus)
                SDL_SetWindowInputFocus(s->window);
            PostMouse(s, B_MOUSE_DOWN, e.button.x, e.button.y, e.button.clicks);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (Surf* s = ByWindow(e.button.windowID))
            PostMouse(s, B_MOUSE_UP, e.button.x, e.button.y, 0);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Surf* s = ByWindow(e.key.windowID);
        if (!s || s->spec.kind == SurfaceKind::Popup)
            s = keyTarget;
        if (!s)
            break;
        SDL_Keycode k = e.key.keysym.sym;
        uint8 special = SpecialKey(k);
        uint32 mods = Modifiers();
        SetModifiers(mods);
        uint32 what = e.type == SDL_KEYDOWN ? B_KEY_DOWN : B_KEY_UP;
        if (special) {
            PostKey(s, what, std::string(1, char(special)), special);
        } else if (k > 0 && k < 0x80
            && (e.type == SDL_KEYUP || (mods & (B_COMMAND_KEY | B_CONTROL_KEY)))) {
            // Text arrives as SDL_TEXTINPUT; shortcuts and releases do not.
            PostKey(s, what, std::string(1, char(k)), int32(k));
        }
        break;
    }
    case SDL_TEXTINPUT: {
        Surf* s = ByWindow(e.text.windowID);
        if (!s || s->spec.kind == SurfaceKind::Popup)
            s = keyTarget;
        if (!s || (Modifiers() & (B_COMMAND_KEY | B_CONTROL_KEY)))
            break;
        std::string text(e.text.text, strnlen(e.text.text, sizeof e.text.text));
        unsigned char c = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
        PostKey(s, B_KEY_DOWN, text, c < 0x80 ? c : 0);
        break;
    }
    default:
        break;
    }
}

} // namespace

std::unique_ptr<Server> CreateSdlServer(std::string* error)
{
    auto s = std::make_unique<SdlServer>();
    if (!s->Start(error))
        return nullptr;
    return s;
}

} // namespace kit
