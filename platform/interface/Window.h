// BWindow: a window on screen with its own thread (a looper started at the
// first Show) and its tree of views. Its frame is the content area in
// screen coordinates. Views draw into the window's back buffer; after each
// message the window serves, the changed area goes to the screen.
//
// Locking: "the lock" is the window's own (BLooper::Lock), held by its
// thread during every dispatch and by any thread that touches its views.
// surfaceLock orders the calls that reach the display's surface. Each
// field below says which it follows. Show, Hide, MoveTo, ResizeTo and
// SetTitle take the lock themselves, so they may be called from any
// thread; Frame, Bounds, IsActive, PulseRate and FrontStamp read from
// any thread. Locks are taken in that order: the lock, then surfaceLock.
#pragma once

#include "support/Locking.h"

#include "app/Looper.h"
#include "support/InterfaceDefs.h"
#include "support/Rect.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BBitmap;
class BButton;
class BMenuBar;
class BView;

enum window_type {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
    // The kit's own: a window that is part of the desktop (no frame, below
    // the others, on every workspace, not in the taskbar).
    B_DESKTOP_WIDGET_WINDOW = 40,
};

enum : uint32 {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_NOT_MINIMIZABLE = 0x00004000,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_AVOID_FRONT = 0x00000080,
    B_AVOID_FOCUS = 0x00002000,
    B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
    B_OUTLINE_RESIZE = 0x00001000,
    B_NO_WORKSPACE_ACTIVATION = 0x00000100,
    B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
    B_ASYNCHRONOUS_CONTROLS = 0x00080000,
    B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

struct BAccessibleNode;
namespace kit {
using AccessibleNode = BAccessibleNode;
class Canvas;
struct IconImage;
class EventFilter;
class Popup;
class WindowClient;
struct BitmapWindowTag
{
};
} // namespace kit

class KIT_EXPORT BWindow : public BLooper
{
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
        uint32 workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    // Show and Hide nest: the window is on screen while it has had more
    // Show calls than Hide calls. The first Show starts its thread.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const;

    BRect Frame() const;
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh);
    void SetTitle(const char* title);
    const char* Title() const { return title.c_str(); }
    window_type Type() const { return type; }
    uint32 Flags() const { return flags; }
    uint32 Workspaces() const { return workspace; }
    void Activate(bool active = true);
    bool IsActive() const { return active.load(); }
    // Microseconds between B_PULSE messages; 0 = none. Whole seconds come
    // about 15 ms after each second of the wall clock.
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const { return pulseRate.load(); }
    // The kit's own: the window belongs to owner (null: to none), and the
    // desktop keeps it above owner (a dialog, an alert). Any thread.
    void SetTransientFor(BWindow* owner);
    // An icon from 32-bit pixels 0xAARRGGBB, row by row, in place of every
    // size given before.
    void SetIcon(const uint32* argb, int32 width, int32 height);
    // Another size of the same icon (in place of one of that size): window
    // lists and task bars take the size nearest theirs instead of scaling.
    void AddIcon(const uint32* argb, int32 width, int32 height);

    bool QuitRequested() override;
    void Quit() override;

    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    BView* FindView(const char* name) const;
    BView* FindView(BPoint where) const;
    BView* ChildAt(int32 index) const;
    int32 CountChildren() const;
    BView* CurrentFocus() const { return focus; }
    // Runs a pending deferred update now.
    void UpdateIfNeeded();
    // Flush hands what was drawn to the server now when called in the
    // window's thread or with the window locked, else asks the window's
    // thread to, and returns at once. Sync hands it over (locking the window
    // when the caller has not) and returns once the display has taken it in:
    // a round trip to the server.
    void Sync();
    void Flush();

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* target) override;
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);

    BButton* DefaultButton() const { return defaultButton; }
    void SetDefaultButton(BButton* button) { defaultButton = button; }
    BMenuBar* KeyMenuBar() const { return keyMenuBar; }
    void SetKeyMenuBar(BMenuBar* bar) { keyMenuBar = bar; }
    // Filters see mouse and key events first (the last one set sees them
    // first); SetEventFilter(nullptr) removes them all.
    KIT_INTERNAL void SetEventFilter(kit::EventFilter* filter);
    KIT_INTERNAL void AddEventFilter(kit::EventFilter* filter);
    KIT_INTERNAL void RemoveEventFilter(kit::EventFilter* filter);

    // What the window tells assistive technology: a frame named by its
    // title, or a dialog for a modal or bordered window.
    virtual void DescribeAccessible(kit::AccessibleNode* node) const;

    // Kit-internal.
    kit::Canvas* MainCanvas() const { return canvas.get(); }
    bool IsOffscreen() const { return offscreen; }
    KIT_INTERNAL BWindow(kit::BitmapWindowTag, BBitmap* bitmap); // a bitmap's window, never shown
    void SetFocusView(BView* view) { focus = view; }
    // BView::SetMouseEventMask: view hears what mask names until the buttons
    // are next all up (mask 0: no longer).
    void SetEventMask(BView* view, uint32 mask, uint32 options);
    void ViewDetached(BView* view); // forgets the view in focus and tracking
    void ScheduleUpdate();
    void ScheduleFlush();
    bool InOwnThread() const;
    KIT_INTERNAL void PopupOpened(kit::Popup* popup);
    KIT_INTERNAL void PopupClosed(kit::Popup* popup);
    KIT_INTERNAL bool HasPopup(const kit::Popup* popup) const;
    // The open popup whose surface an event came from (kit::PopupSource),
    // null for the window's own events and for a popup closed since.
    kit::Popup* EventPopup(const BMessage* event, bool* fromPopup) const;
    // When the window last came forward (shown or activated), on
    // kit::MonotonicNow; 0 while hidden and for a window that avoids the
    // focus. Read from any thread.
    bigtime_t FrontStamp() const { return frontStamp.load(); }
    static constexpr uint32 kMsgActivate = '_kAW';
    // Waits in the window's own thread, during a dispatch, until done() is
    // true (wake, from any thread, has it look again), while the window
    // keeps drawing, presenting and pulsing. Input to it is dropped, as a
    // modal wait takes it; other messages wait until the end.
    void ServeUpdatesUntil(const std::function<bool()>& done);
    // For kit::headless::WaitIdle.
    uint64 DispatchCount() const { return dispatched.load(); }
    uint64 IdleToken() const { return idleToken.load(); }

private:
    // SetIcon (alone: in place of every size) and AddIcon.
    void StoreIcon(const uint32* argb, int32 width, int32 height, bool alone);
    // Posts the pulse that is due and arms the next one (the pulse timer's
    // work, in the window's thread).
    void PulseDue();
    friend class kit::WindowClient;
    void PresentAll();
    // Makes the window's surface on the display if it has none: on the
    // first show, so that a window never shown costs the display nothing.
    bool EnsureSurface();
    void HandleResize(int width, int height, bool fromUser);
    // The parts of DispatchMessage: the window's own and the server's
    // messages.
    void MapSurface();
    void SurfaceMoved(BMessage* msg);
    void SurfaceActivated(BMessage* msg);
    void SurfaceExposed(BMessage* msg);
    void MouseEvent(BMessage* msg);
    // Draws and presents what a dispatch changed; counts it for idle waits.
    void AfterDispatch(BMessage* msg, bool counts);
    KIT_INTERNAL void RouteMouse(BMessage* msg, kit::Popup* popup);
    // Gives maskView the pointer event the views that heard it (served) did
    // not pass on to it.
    void RouteMasked(BMessage* msg, std::initializer_list<const BView*> served);
    void RouteKey(BMessage* msg);
    void RouteWheel(BMessage* msg);
    KIT_INTERNAL bool RunFilters(BMessage* msg, kit::Popup* popup);
    void PulseViews(BView* view);
    // The deepest shown view at p (canvas coordinates) below v, or v itself.
    static BView* ViewAt(BView* v, BPoint p);
    void DeleteClosedPopups();

    // The window's own messages to its thread.
    static constexpr uint32 kMsgShow = '_kSH';
    static constexpr uint32 kMsgUpdate = '_kUP';
    static constexpr uint32 kMsgFlush = '_kFL';
    static constexpr uint32 kMsgAccessibility = '_kAX';

    // Arms the loop's timer for the next pulse (or clears it).
    void SchedulePulse(
        std::chrono::steady_clock::time_point now, std::chrono::system_clock::time_point wall);
    void NoteFront();
    // Sets the frame (with the lock held): under surfaceLock, for readers
    // in other threads.
    void SetFrame(BRect f);

    // Fixed once constructed: any thread.
    window_type type;
    uint32 flags;
    uint32 workspace;
    bool offscreen = false;
    std::unique_ptr<kit::WindowClient> client;
    // Orders the calls that reach the surface (making it, moving, titles,
    // icons, activation, destroying it) and guards the fields marked so.
    mutable kit::Mutex surfaceLock;
    // Written with the lock held and under surfaceLock; read under either.
    std::string title;
    BRect frame;
    // The canvas object is fixed; what it holds (views, back buffer, the
    // surface id) follows the lock, and its surface id is set and cleared
    // under surfaceLock as well.
    std::unique_ptr<kit::Canvas> canvas;
    // every size, sent again with each
    std::vector<kit::IconImage> icons KIT_GUARDED_BY(surfaceLock);
    bool activatePending KIT_GUARDED_BY(surfaceLock) = false;
    int32 transientFor KIT_GUARDED_BY(surfaceLock) = 0; // the owner's surface
    // The lock (Show and Hide take it); read by IsHidden from any thread.
    std::atomic<int32> showLevel{0};
    bool started = false;
    bool shownOnce = false;
    // Written by the window's thread, read from any thread.
    std::atomic<bool> active{false};
    std::atomic<bool> quitting{false};
    // Set once the surface first went on screen: presents before that are
    // lost (the X server keeps no pixels for an unmapped window), so the
    // changes wait for the present right after mapping.
    std::atomic<bool> mappedOnce{false};
    std::atomic<uint64> dispatched{0};
    std::atomic<uint64> idleToken{0};
    // Any thread: SetPulseRate may come from anywhere and the loop's timer
    // reads them without the lock.
    std::atomic<bigtime_t> pulseRate{0};
    // Whole-second pulses: the wall-clock time (us) the next one aims at.
    std::atomic<int64> pulseWallTarget{0};
    TimerId pulseTimer = 0; // fixed once constructed
    std::atomic<bigtime_t> frontStamp{0};
    std::atomic<bool> updatePosted{false};
    std::atomic<bool> flushPosted{false};
    // The lock.
    BView* focus = nullptr;
    BView* mouseView = nullptr;   // last view under the pointer
    BView* captureView = nullptr; // took the press, gets moves and the release
    BView* maskView = nullptr;    // asked for more (SetMouseEventMask)
    uint32 eventMask = 0;
    uint32 eventOptions = 0;
    BButton* defaultButton = nullptr;
    BMenuBar* keyMenuBar = nullptr;
    std::vector<kit::EventFilter*> filters;
    std::vector<std::unique_ptr<kit::Popup>> popups;
    std::vector<std::unique_ptr<kit::Popup>> closedPopups;
};
