// The X11 backend's server class, shared by its sources, one concern each:
// X11Server.cpp (connection, atoms, waking the thread), X11Windows.cpp
// (windows, their properties, focus, grabs, cursors), X11Present.cpp
// (PutImage and MIT-SHM), X11Screens.cpp (monitors, screen changes),
// X11ServerEvents.cpp (X events into the kit's messages), X11Clipboard.cpp
// (selections) and X11Input.cpp (its side of the input module,
// X11InputModule.h).
//
// Threads: any thread sends requests (xcb is thread-safe); only the
// server's own thread reads events. mutex guards the surface table and
// the state marked with it, sharedMutex the shared-memory segment; the
// clang preset checks both. A thread waiting for a reply may hold them:
// xcb lets whichever thread waits read the connection, so no wait needs
// the server's thread.
#pragma once

#include "app/Message.h"
#include "server/Server.h"
#include "server/X11InputModule.h"
#include "support/Locking.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace kit::x11 {

struct Surf
{
    int32 id = 0;
    xcb_window_t window = 0;
    ServerClient* client = nullptr;
    SurfaceSpec spec;
    bool shown = false;
    // Under a window manager the first placement may land off by the
    // frame: the first position reported after showing places it again.
    bool placementPending = false;
    // Inside a window manager's frame: plain configure events then give
    // the position in the frame, not on the screen.
    bool reparented = false;
    int x = 0, y = 0; // where the content should be (screen)
    int w = 1, h = 1;
    int border = 0;            // the X border around the content
    bool transientSet = false; // SetTransientFor named its owner
    // The pixels of the last present of a single small rectangle, as the
    // X server now shows them: when the same rectangle comes again (a
    // clock's line each second), only what changed is sent. Emptied when
    // the server may have lost them (expose, resize) or another present
    // drew over them.
    IRect keptRect;
    std::vector<uint8> kept;
    // The first frame goes out once, not again for the map's own expose: an
    // expose the server made before it read the request sent just before
    // the last present of the whole window asks for pixels sent since; one
    // that comes while the first frame after the first show is still to be
    // sent says so ("first_frame"), and the window's own present answers it.
    bool wholeSent = false;
    uint32 wholeSentAt = 0;
    bool everShown = false;
    bool firstFrameDue = false;
    // Whether a whole present was sent after the server made an event of
    // this sequence (32 bits, compared across their wrap).
    bool CoveredSince(uint32 sequence) const
    {
        return wholeSent && int32(sequence - wholeSentAt) <= 0;
    }
    void ForgetKept()
    {
        keptRect = {};
        kept.clear();
    }
    void Post(std::unique_ptr<BMessage> m) { client->ServerEvent(std::move(m)); }
};

// The atoms the server uses, interned together at start.
struct Atoms
{
    xcb_atom_t wmDeleteWindow = 0;
    xcb_atom_t wmProtocols = 0;
    xcb_atom_t motifHints = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t incr = 0;
    xcb_atom_t transfer = 0; // our property for selections we read
    xcb_atom_t text = 0;
    xcb_atom_t utf8String = 0;
    xcb_atom_t supportingWmCheck = 0;
    xcb_atom_t activeWindow = 0;
    xcb_atom_t wmName = 0;
    xcb_atom_t wmPid = 0;
    xcb_atom_t wmIcon = 0;
    xcb_atom_t wmPing = 0;
    xcb_atom_t wmDesktop = 0;
    xcb_atom_t wmWindowType = 0;
    xcb_atom_t typeNormal = 0;
    xcb_atom_t typeDialog = 0;
    xcb_atom_t typeUtility = 0;
    xcb_atom_t typePopupMenu = 0;
    xcb_atom_t wmState = 0;
    xcb_atom_t stateModal = 0;
    xcb_atom_t stateBelow = 0;
    xcb_atom_t stateSticky = 0;
    xcb_atom_t stateSkipTaskbar = 0;
    xcb_atom_t stateSkipPager = 0;
};

// The kit's mouse buttons for a core state mask.
uint32 Buttons(uint16 mask);

struct ScreenModule;

class X11Server : public Server, private InputMethodClient
{
public:
    ~X11Server() override;
    bool Open(const char* display, std::string* error);

    float Scale() const override { return scale; }
    int32 CreateSurface(const SurfaceSpec& spec, ServerClient* client) override;
    void DestroySurface(int32 id) override;
    void Show(int32 id) override;
    void Hide(int32 id) override;
    void MoveTo(int32 id, int x, int y) override;
    void ResizeTo(int32 id, int w, int h) override;
    void SetTitle(int32 id, const char* title) override;
    void Activate(int32 id) override;
    void SetIcon(int32 id, const std::vector<IconImage>& icons) override;
    void SetTransientFor(int32 id, int32 owner) override;
    void Present(int32 id, const Painter& back, const Region& area) override;
    void Sync() override;
    void SetTextInput(int32 id, bool active) override;
    void GrabPointer(int32 id) override;
    void ReleaseGrab(int32 id) override;
    void SetCursor(CursorShape shape) override;
    bool GetClipboard(std::string* text) override;
    void SetClipboard(const std::string& text) override;
    BRect ScreenFrame() override;
    // X11Screens.cpp: the monitors RandR knows (the whole root window
    // without it).
    struct Monitor
    {
        BRect frame;
        bool primary;
    };
    std::vector<Monitor> Monitors() KIT_REQUIRES(mutex);
    // Server thread, locked: a screen of a new size.
    void HandleScreenChange(int width, int height) KIT_REQUIRES(mutex);
    // The RandR module, loaded at the first call, which also asks for its
    // screen changes: until then the root is the one monitor, and its own
    // ConfigureNotify tells a new size. Null without the module.
    const ScreenModule* ScreensLocked() KIT_REQUIRES(mutex);
    int rootWidth KIT_GUARDED_BY(mutex) = 0;
    int rootHeight KIT_GUARDED_BY(mutex) = 0;
    bool screensWatched KIT_GUARDED_BY(mutex) = false;
    const ScreenModule* screenModule KIT_GUARDED_BY(mutex) = nullptr;
    uint8 randrScreenChange KIT_GUARDED_BY(mutex) = 0; // the event's code, 0 without RandR
    void GetMouse(BPoint* where, uint32* buttons) override;

private:
    // X11Server.cpp
    void InternAtoms();
    // UTF8_STRING, or STRING where the atom could not be had.
    xcb_atom_t Utf8() const
    {
        return atoms.utf8String ? atoms.utf8String : xcb_atom_t(XCB_ATOM_STRING);
    }
    // Wakes the server's thread (stopping, or the input method wanted).
    void WakeLocked() KIT_REQUIRES(mutex);
    Surf* Find(int32 id) KIT_REQUIRES(mutex);
    Surf* ByWindow(xcb_window_t window) KIT_REQUIRES(mutex);

    // X11Windows.cpp
    // Replaces a window's property of 32-bit values of the given type.
    void SetList(
        xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const uint32* values, size_t count);
    void SetProperties(Surf& s) KIT_REQUIRES(mutex);
    // WM_NORMAL_HINTS: where and how large s is; a window that is not
    // resizable keeps that size.
    void SetSizeHints(Surf& s) KIT_REQUIRES(mutex);
    void SetTitleLocked(Surf& s, const std::string& title) KIT_REQUIRES(mutex);
    void ConfigureOuter(Surf& s, bool move, bool size) KIT_REQUIRES(mutex);
    bool WindowManaged() KIT_REQUIRES(mutex);
    xcb_window_t ActiveWindowLocked() KIT_REQUIRES(mutex);

    // X11Present.cpp
    void PutPlain(xcb_window_t window, const Painter& back, const IRect& r);
    // Narrows r to the part of it that differs from what s last put there
    // (empty when nothing does) and keeps r's pixels for next time.
    static void KeepChanged(Surf& s, const Painter& back, IRect& r);
    // The same for a whole window: rects become the parts of them that
    // differ from what s last put on screen (all of it when that is not
    // known), and s keeps them; returns their pixels.
    static int64 SendChanged(Surf& s, const Painter& back, RectList& rects);
    bool PutShared(xcb_window_t window, const Painter& back, std::span<const IRect> rects)
        KIT_EXCLUDES(sharedMutex);
    bool EnsureShared(size_t bytes) KIT_REQUIRES(sharedMutex);
    void ReleaseShared() KIT_REQUIRES(sharedMutex);

    // X11ServerEvents.cpp
    void Loop();
    void Handle(const xcb_generic_event_t* e) KIT_REQUIRES(mutex);
    void HandleButton(const xcb_button_press_event_t* e, bool down) KIT_REQUIRES(mutex);
    void HandleKey(const xcb_key_press_event_t* e, bool down) KIT_REQUIRES(mutex);
    // The key as the kit sends it, past any input method.
    void HandleKeyHere(const xcb_key_press_event_t* e, bool down) KIT_REQUIRES(mutex);
    void HandleConfigure(const xcb_configure_notify_event_t* e) KIT_REQUIRES(mutex);
    void HandleFocus(xcb_window_t window, bool in, uint8 mode, uint8 detail) KIT_REQUIRES(mutex);
    void HandleClientMessage(const xcb_client_message_event_t* e) KIT_REQUIRES(mutex);
    void ReportError(const xcb_generic_error_t* e);
    void PostMouse(Surf* s, uint32 what, int x, int y, int rootX, int rootY, uint16 state,
        int32 clicks, uint32 changed, bool down) KIT_REQUIRES(mutex);

    // The input side (server thread, mutex held): the keyboard at the first
    // key, Compose and the input method when a text field first takes the
    // keyboard; the module is loaded then.
    Keyboard* KeyboardNow() KIT_REQUIRES(mutex);
    // Puts cursorShape on every window, reading the theme the first time.
    void ApplyCursorLocked() KIT_REQUIRES(mutex);
    void PointerSeen() KIT_REQUIRES(mutex);
    uint32 ModifiersOf(uint16 state) const KIT_REQUIRES(mutex);
    void StartInputMethod() KIT_REQUIRES(mutex);
    void ForwardKey(const xcb_key_press_event_t* e, bool down) override KIT_REQUIRES(mutex);
    void Commit(xcb_window_t window, const std::string& text) override KIT_REQUIRES(mutex);

    // X11Clipboard.cpp (server thread, mutex held)
    void HandleSelectionRequest(const xcb_selection_request_event_t* e) KIT_REQUIRES(mutex);
    void HandleSelectionNotify(const xcb_selection_notify_event_t* e) KIT_REQUIRES(mutex);
    void HandlePropertyNotify(const xcb_property_notify_event_t* e) KIT_REQUIRES(mutex);
    void HandleSelectionClear(const xcb_selection_clear_event_t* e) KIT_REQUIRES(mutex);
    xcb_window_t SelectionWindowLocked() KIT_REQUIRES(mutex);
    // The largest piece of a text sent in one property change.
    size_t Piece() const;

    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    Atoms atoms;
    std::string displayName;
    float scale = 1; // set once at Open
    std::string appName;
    xcb_gcontext_t gc = 0;
    size_t maxRequestBytes = 256 * 1024;
    std::thread thread;

    Mutex mutex;
    std::map<int32, Surf> surfaces KIT_GUARDED_BY(mutex);
    int32 nextId KIT_GUARDED_BY(mutex) = 1;
    Surf* keyTarget KIT_GUARDED_BY(mutex) = nullptr; // the surface with keyboard focus
    int32 grabHolder KIT_GUARDED_BY(mutex) = 0;      // the surface an open menu grabbed for
    bool managed KIT_GUARDED_BY(mutex) = false;      // a window manager runs
    bool managedKnown KIT_GUARDED_BY(mutex) = false;
    xcb_timestamp_t lastTime KIT_GUARDED_BY(mutex) = XCB_CURRENT_TIME;
    // The cursors by shape, loaded at the first that is not the default.
    bool cursorsLoaded KIT_GUARDED_BY(mutex) = false;
    bool pointerSeen KIT_GUARDED_BY(mutex) = false; // the pointer has been over one of our windows
    xcb_cursor_t cursors[2] KIT_GUARDED_BY(mutex) = {XCB_NONE, XCB_NONE};
    CursorShape cursorShape KIT_GUARDED_BY(mutex) = CursorShape::Default;
    // Clicks: the last press, to count double clicks.
    xcb_button_t lastButton KIT_GUARDED_BY(mutex) = 0;
    xcb_timestamp_t lastPressTime KIT_GUARDED_BY(mutex) = 0;
    int lastPressX KIT_GUARDED_BY(mutex) = 0;
    int lastPressY KIT_GUARDED_BY(mutex) = 0;
    int32 clickCount KIT_GUARDED_BY(mutex) = 0;
    std::unique_ptr<Keyboard> keyboard KIT_GUARDED_BY(mutex);       // server thread
    std::unique_ptr<InputMethod> inputMethod KIT_GUARDED_BY(mutex); // server thread
    bool stopping KIT_GUARDED_BY(mutex) = false; // the thread ends at its next event
    int screenNumber = 0;
    bool textInput KIT_GUARDED_BY(mutex) = false;

    // Shared memory for large presents (its own lock: presents of several
    // windows take turns).
    Mutex sharedMutex;
    // Each connection asks its own server, at the first large present.
    bool sharedProbed KIT_GUARDED_BY(sharedMutex) = false;
    bool sharedUsable KIT_GUARDED_BY(sharedMutex) = false;
    bool sharedFd KIT_GUARDED_BY(sharedMutex) = false; // the server takes a memfd (SHM 1.2)
    uint32 sharedSeg KIT_GUARDED_BY(sharedMutex) = 0;
    uint8* sharedData KIT_GUARDED_BY(sharedMutex) = nullptr;
    size_t sharedSize KIT_GUARDED_BY(sharedMutex) = 0;

    // The clipboard: what we offer while we own CLIPBOARD, and a read in
    // progress (the caller waits on clipboardChanged).
    xcb_window_t selectionWindow KIT_GUARDED_BY(mutex) = 0;
    std::string clipboardText KIT_GUARDED_BY(mutex);
    bool clipboardOwned KIT_GUARDED_BY(mutex) = false;
    std::condition_variable clipboardChanged;
    struct Read
    {
        bool active = false;
        bool done = false;
        bool incr = false;
        bool ok = false;
        bool tooLarge = false;
        std::string data;
    } read KIT_GUARDED_BY(mutex);
    bool tooLargeSaid KIT_GUARDED_BY(mutex) = false; // the dropped paste is told once
    // Ends the read under way with nothing (its text past the limit, or
    // unreadable).
    void EndRead(bool tooLarge) KIT_REQUIRES(mutex);
    // Large texts we are sending in INCR pieces: requestor, property, what is left.
    struct Outgoing
    {
        xcb_window_t requestor = 0;
        xcb_atom_t property = 0;
        xcb_atom_t type = 0;
        std::string data;
        size_t sent = 0;
    };
    std::vector<Outgoing> outgoing KIT_GUARDED_BY(mutex);
};

} // namespace kit::x11
