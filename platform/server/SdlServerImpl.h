// The SDL backend's server class, shared by its two sources: SdlServer.cpp
// (commands from other threads, surfaces, presenting) and
// SdlServerEvents.cpp (SDL's events turned into the kit's messages).
#pragma once

#include "server/Server.h"
#include "server/X11Bridge.h"

#include <SDL.h>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kit::sdl {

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

// The kit's modifier bits for SDL's current key modifiers.
uint32 Modifiers();
// The kit's mouse buttons for SDL's button mask.
uint32 Buttons(uint32 sdl);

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
    // Pixels of a small present handed over by Present, put on screen in
    // queue order without the caller waiting: the rectangles' pixels one
    // after the other.
    struct Staged
    {
        int32 id = 0;
        RectList rects;
        std::vector<uint32> pixels;
    };
    struct Queued
    {
        Command* command = nullptr; // else staged
        std::unique_ptr<Staged> staged;
    };
    // A rectangle's pixels: its first row, and the bytes from one row to
    // the next.
    struct Block
    {
        IRect rect;
        const uint8* first = nullptr;
        int pitch = 0;
    };
    void PutOnScreen(const Staged& staged);
    void PutOnScreen(int32 id, std::span<const Block> blocks);
    // Puts rects on screen from the caller's thread; false when the window
    // cannot take them that way now.
    bool PutDirect(int32 id, const Painter& back, std::span<const IRect> rects);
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
    // Posts a key message with the modifiers read for it (and kept).
    void PostKey(Surf* s, uint32 what, const std::string& bytes, int32 raw, uint32 mods);
    Surf* ByWindow(uint32 windowId);
    // Where keys that SDL gives the window go: for a popup, or a window
    // the kit does not know, the window with keyboard focus.
    Surf* KeyTarget(uint32 windowId);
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

    // Windows that take small presents straight from the presenting thread:
    // no hand-over to the server's thread and no round trip, which is most
    // of what a clock's once-a-second redraw costs. queued counts the
    // window's presents still waiting for the server; a direct one must not
    // overtake them.
    struct Direct
    {
        X11Target target;
        int queued = 0;
    };
    std::mutex directMutex;
    std::map<int32, Direct> direct;

    // Server thread only.
    std::map<int32, Surf> surfaces;
    int32 nextId = 1;
    SDL_Cursor* cursors[2] = {nullptr, nullptr};
    Surf* keyTarget = nullptr; // the window with keyboard focus
    X11Bridge x11;
};

} // namespace kit::sdl
