// BWindow's message dispatch: the server's events, pulses, deferred updates,
// and the routing of mouse and key events to views.
#include "app/AppDefs.h"
#include "app/Message.h"
#include "app/StartTrace.h"
#include "interface/Accessible.h"
#include "interface/Button.h"
#include "interface/Canvas.h"
#include "interface/InternalEvents.h"
#include "interface/Popup.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "interface/WindowList.h"
#include "server/Server.h"
#include "server/ServerEvents.h"
#include "support/Locking.h"

#include <algorithm>
#include <cstring>

namespace {
// Tells a view first and then everything below it, hidden views included. The child count is read
// anew each round, since a hook may change the tree.
void Activated(BView* v, bool active)
{
    v->WindowActivated(active);
    for (int32 i = 0; i < v->CountChildren(); ++i)
        Activated(v->ChildAt(i), active);
}
} // namespace

void BWindow::DispatchMessage(BMessage* msg, BHandler* target)
{
    if (!msg)
        return;
    bool counts = true;
    switch (msg->what) {
    case kMsgShow:
        MapSurface();
        break;
    case kMsgAccessibility:
        counts = false;
        kit::StartAccessibility();
        break;
    case kit::kMsgAccessibleAction:
        kit::DoAccessibleAction(this, msg);
        break;
    case kMsgUpdate:
        updatePosted = false;
        break; // served below
    case kMsgFlush:
        flushPosted = false;
        break;
    case kit::kMsgIdle:
        counts = false;
        break;
    case kMsgActivate:
        Activate();
        break;
    case B_PULSE:
        counts = false;
        if (pulseRate > 0)
            PulseViews(canvas->Root());
        break;
    case kit::kMsgSurfaceResized:
        if (const auto* size = kit::InternalOf<kit::SurfaceResized>(msg);
            size && size->width > 0 && size->height > 0)
            HandleResize(size->width, size->height, true);
        break;
    case kit::kMsgSurfaceMoved:
        SurfaceMoved(msg);
        break;
    case kit::kMsgSurfaceActivated:
        SurfaceActivated(msg);
        break;
    case kit::kMsgSurfaceCloseRequested:
        // A closable window quits as it would on B_QUIT_REQUESTED; any
        // other hears the request itself (an alert answers it).
        if (!(flags & B_NOT_CLOSABLE))
            PostMessage(B_QUIT_REQUESTED);
        else
            MessageReceived(msg);
        break;
    case kit::kMsgSurfaceExposed:
        SurfaceExposed(msg);
        break;
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
        MouseEvent(msg);
        break;
    case B_KEY_DOWN:
    case B_KEY_UP:
        if (!RunFilters(msg, nullptr))
            RouteKey(msg);
        break;
    case B_MOUSE_WHEEL_CHANGED:
        // Over a popup only its tracker (a long menu scrolls) hears it.
        if (!RunFilters(msg, nullptr) && !kit::InternalOf<kit::PopupSource>(msg))
            RouteWheel(msg);
        break;
    default:
        BLooper::DispatchMessage(msg, target);
        break;
    }
    AfterDispatch(msg, counts);
}

void BWindow::ServeUpdatesUntil(const std::function<bool()>& done)
{
    ServeNested(done, [](uint32 what) {
        switch (what) {
        case kMsgUpdate:
        case kMsgFlush:
        case B_PULSE:
        case kit::kMsgSurfaceExposed:
        case kit::kMsgSurfaceResized:
        case kit::kMsgSurfaceMoved:
            return Nested::Serve;
        case B_MOUSE_DOWN:
        case B_MOUSE_UP:
        case B_MOUSE_MOVED:
        case B_MOUSE_WHEEL_CHANGED:
        case B_KEY_DOWN:
        case B_KEY_UP:
            return Nested::Drop;
        default:
            return Nested::Keep;
        }
    });
}

void BWindow::AfterDispatch(BMessage* msg, bool counts)
{
    // What the message changed goes to the screen now.
    if (!quitting) {
        UpdateIfNeeded();
        PresentAll();
        DeleteClosedPopups();
    }
    if (counts)
        ++dispatched;
    if (const auto* idle = kit::InternalOf<kit::IdleToken>(msg)) {
        idleToken = idle->token;
        kit::NotifyIdle();
    }
}

void BWindow::MapSurface()
{
    if (IsHidden() || quitting)
        return;
    // Drawn before it maps, presented after (at the end of the dispatch):
    // pixels sent to a window not yet on screen are lost and come back on
    // expose.
    UpdateIfNeeded();
    kit::TracePhase("window-drawn");
    if (!EnsureSurface())
        return;
    kit::Server::Get().Show(canvas->ServerId());
    mappedOnce = true;
    kit::TracePhase("window-mapped");
    // Asked after this dispatch has presented the first frame.
    PostMessage(kMsgAccessibility);
    if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink())
        sink->WindowsChanged();
    kit::MutexLock lock(surfaceLock);
    if (activatePending) {
        activatePending = false;
        kit::Server::Get().Activate(canvas->ServerId());
    }
}

void BWindow::SurfaceMoved(BMessage* msg)
{
    const auto* moved = kit::InternalOf<kit::SurfaceMoved>(msg);
    if (moved && moved->where != frame.LeftTop()) {
        SetFrame(frame.OffsetToCopy(moved->where));
        FrameMoved(moved->where);
    }
}

void BWindow::SurfaceActivated(BMessage* msg)
{
    const auto* activated = kit::InternalOf<kit::SurfaceActivated>(msg);
    if (!activated)
        return;
    const bool a = activated->active;
    if (a && !IsHidden())
        NoteFront();
    if (a != active) {
        active = a;
        WindowActivated(a);
        Activated(canvas->Root(), a);
        if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink())
            sink->WindowActivated(this, a);
    }
}

void BWindow::SurfaceExposed(BMessage* msg)
{
    // The dispatch that mapped the window has presented its first frame
    // since this expose was made.
    const auto* expose = kit::InternalOf<kit::SurfaceExposed>(msg);
    if (expose && expose->beforeFirstFrame)
        return;
    kit::TracePhase("window-exposed");
    // A popup's expose comes here too: present that popup's pixels again.
    bool fromPopup = false;
    kit::Popup* popup = EventPopup(msg, &fromPopup);
    kit::Canvas* exposed = fromPopup ? (popup ? popup->GetCanvas() : nullptr) : canvas.get();
    if (exposed)
        exposed->GetPainter().MarkChanged(
            {0, 0, exposed->GetPainter().Width() - 1, exposed->GetPainter().Height() - 1});
}

void BWindow::MouseEvent(BMessage* msg)
{
    bool fromPopup = false;
    kit::Popup* popup = EventPopup(msg, &fromPopup);
    if (fromPopup && !popup)
        return; // closed since the event was sent
    if (!msg->HasPoint("screen_where")) {
        BPoint where;
        msg->FindPoint("where", &where);
        BPoint origin = popup ? popup->Frame().LeftTop() : frame.LeftTop();
        msg->AddPoint("screen_where", where + origin);
    }
    if (!RunFilters(msg, popup))
        RouteMouse(msg, popup);
}

// Goes through the children from last to first, so where siblings overlap the later one wins. A
// child reaching outside its parent is not found there, since the parent must contain p first.
BView* BWindow::ViewAt(BView* v, BPoint p)
{
    for (int32 i = v->CountChildren() - 1; i >= 0; --i) {
        BView* c = v->ChildAt(i);
        if (!c->IsHidden() && c->ConvertToWindow(c->Bounds()).Contains(p))
            return ViewAt(c, p);
    }
    return v;
}

void BWindow::PulseViews(BView* view)
{
    // The flag decides only about this view; the children are visited either way.
    if (view->Flags() & B_PULSE_NEEDED)
        view->Pulse();
    for (int32 i = 0; i < view->CountChildren(); ++i)
        PulseViews(view->ChildAt(i));
}

void BWindow::RouteMouse(BMessage* msg, kit::Popup* popup)
{
    kit::Canvas* c = popup ? popup->GetCanvas() : canvas.get();
    BPoint where;
    if (msg->FindPoint("where", &where) != B_OK)
        return;
    BView* root = c->Root();
    BView* under = root->Bounds().Contains(where) ? ViewAt(root, where) : nullptr;
    if (under == root)
        under = nullptr;
    auto local = [&](BView* v) { return where - v->ConvertToWindow(B_ORIGIN); };
    // Views see "where" in their own coordinates.
    auto deliverTo = [&](BView* v) { msg->ReplacePoint("where", local(v)); };
    int32 held = 0;
    msg->FindInt32("buttons", &held);
    switch (msg->what) {
    case B_MOUSE_DOWN:
        captureView = under;
        if (under) {
            deliverTo(under);
            under->MouseDown(local(under));
        }
        RouteMasked(msg, {under});
        break;
    case B_MOUSE_UP: {
        // Only the view that took the press hears the release.
        BView* v = captureView;
        captureView = nullptr;
        if (v && v->Canvas() == c) {
            deliverTo(v);
            v->MouseUp(local(v));
        } else if (v) {
            // Released over another surface of this window: keep screen terms.
            BPoint screen;
            msg->FindPoint("screen_where", &screen);
            BPoint lv = v->ConvertFromScreen(screen);
            msg->ReplacePoint("where", lv);
            v->MouseUp(lv);
        }
        RouteMasked(msg, {v});
        // The mask lasts until the buttons are all up.
        if (held == 0)
            SetEventMask(nullptr, 0, 0);
        break;
    }
    case B_MOUSE_MOVED: {
        BPoint screen;
        msg->FindPoint("screen_where", &screen);
        BView* old = mouseView;
        mouseView = under;
        if (old && old != under) {
            BPoint lv = old->ConvertFromScreen(screen);
            msg->ReplacePoint("where", lv);
            old->MouseMoved(lv, B_EXITED_VIEW, nullptr);
        }
        if (under) {
            deliverTo(under);
            under->MouseMoved(local(under), old == under ? B_INSIDE_VIEW : B_ENTERED_VIEW, nullptr);
        }
        if (captureView && captureView != under && captureView != old) {
            BPoint lv = captureView->ConvertFromScreen(screen);
            msg->ReplacePoint("where", lv);
            captureView->MouseMoved(lv, B_OUTSIDE_VIEW, nullptr);
        }
        RouteMasked(msg, {under, old, captureView});
        break;
    }
    }
}

void BWindow::RouteMasked(BMessage* msg, std::initializer_list<const BView*> served)
{
    BView* v = maskView;
    if (!v || !(eventMask & B_POINTER_EVENTS)
        || std::find(served.begin(), served.end(), v) != served.end())
        return;
    BPoint screen;
    if (msg->FindPoint("screen_where", &screen) != B_OK)
        return;
    BPoint lv = v->ConvertFromScreen(screen);
    msg->ReplacePoint("where", lv);
    switch (msg->what) {
    case B_MOUSE_DOWN:
        v->MouseDown(lv);
        break;
    case B_MOUSE_UP:
        v->MouseUp(lv);
        break;
    case B_MOUSE_MOVED:
        v->MouseMoved(lv, v->Bounds().Contains(lv) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW, nullptr);
        break;
    }
}

void BWindow::RouteWheel(BMessage* msg)
{
    // The view under the pointer: where the event says, else where the last
    // move left it.
    BView* root = canvas->Root();
    BView* under = mouseView;
    BPoint where;
    if (msg->FindPoint("where", &where) == B_OK)
        under = root->Bounds().Contains(where) ? ViewAt(root, where) : nullptr;
    // Over the bare root, or outside it, the wheel event is dropped.
    if (under == nullptr || under == root)
        return;
    if (msg->HasPoint("where"))
        msg->ReplacePoint("where", where - under->ConvertToWindow(B_ORIGIN));
    under->MessageReceived(msg);
}

void BWindow::RouteKey(BMessage* msg)
{
    const char* bytes = nullptr;
    if (msg->FindString("bytes", &bytes) != B_OK || !bytes)
        bytes = "";
    int32 n = int32(std::strlen(bytes));
    BView* target = focus;
    if (msg->what == B_KEY_DOWN && n == 1 && bytes[0] == B_ENTER && defaultButton) {
        BView* b = defaultButton;
        if (b->Window() == this && !b->IsHidden())
            target = b;
    }
    BView* masked = (eventMask & B_KEYBOARD_EVENTS) ? maskView : nullptr;
    if (!target && !masked) {
        // No focus yet: Tab picks the first navigable view.
        if (msg->what == B_KEY_DOWN && n == 1 && bytes[0] == B_TAB)
            if (BView* next = kit::NextNavigable(canvas->Root(), false))
                next->MakeFocus(true);
        return;
    }
    auto deliver = [&](BView* v) {
        if (msg->what == B_KEY_DOWN)
            v->KeyDown(bytes, n);
        else
            v->KeyUp(bytes, n);
    };
    if (target && !(masked && (eventOptions & B_SUSPEND_VIEW_FOCUS)))
        deliver(target);
    // A view that asked for the keys hears them too (once, when in focus),
    // unless the focus's hook has ended the mask meanwhile.
    if (masked && masked != target && masked == maskView)
        deliver(masked);
}
