// The X11 server's thread: X events turned into the kit's messages.
#include "app/DisplayHooks.h"
#include "app/KeyInfo.h"
#include "app/Looper.h"
#include "server/ServerEvents.h"
#include "server/X11ServerImpl.h"
#include "server/XcbReply.h"
#include "support/InterfaceDefs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/randr.h>

namespace kit::x11 {

namespace {

// Errors told on stderr before the rest go unsaid: one failed request
// often brings a few more for the same window.
constexpr int kErrorsTold = 5;
// A second press within this time and distance counts as a double click.
constexpr xcb_timestamp_t kDoubleClickMs = 500;
// Tested on each axis by itself, in screen coordinates: a second press 4 right and 4 down still
// counts, one 5 to the right does not.
constexpr int kDoubleClickPixels = 4;

// The table is indexed by the core protocol's error code, so its order is fixed: 3 gives BadWindow
// and 17 the last name. Codes from 18 up miss the table and get the extension wording.
const char* ErrorName(uint8 code)
{
    static const char* const names[] = {"", "BadRequest", "BadValue", "BadWindow", "BadPixmap",
        "BadAtom", "BadCursor", "BadFont", "BadMatch", "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor", "BadGC", "BadIDChoice", "BadName", "BadLength", "BadImplementation"};
    return code < std::size(names) ? names[code] : "an extension's error";
}

// Extensions get their major numbers from 128 up when the server runs, so they cannot be case
// labels here and share one wording.
const char* RequestName(uint8 major)
{
    switch (major) {
    case XCB_CREATE_WINDOW:
        return "CreateWindow";
    case XCB_CHANGE_WINDOW_ATTRIBUTES:
        return "ChangeWindowAttributes";
    case XCB_DESTROY_WINDOW:
        return "DestroyWindow";
    case XCB_MAP_WINDOW:
        return "MapWindow";
    case XCB_UNMAP_WINDOW:
        return "UnmapWindow";
    case XCB_CONFIGURE_WINDOW:
        return "ConfigureWindow";
    case XCB_CHANGE_PROPERTY:
        return "ChangeProperty";
    case XCB_GET_PROPERTY:
        return "GetProperty";
    case XCB_SET_SELECTION_OWNER:
        return "SetSelectionOwner";
    case XCB_CONVERT_SELECTION:
        return "ConvertSelection";
    case XCB_SEND_EVENT:
        return "SendEvent";
    case XCB_SET_INPUT_FOCUS:
        return "SetInputFocus";
    case XCB_PUT_IMAGE:
        return "PutImage";
    default:
        return major >= 128 ? "an extension's request" : "a core request";
    }
}

const char* ConnectionError(int code)
{
    switch (code) {
    case XCB_CONN_ERROR:
        return "the connection failed";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
        return "an extension it needs is missing";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
        return "a request too long for the server";
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "a bad display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "no such screen";
    case XCB_CONN_CLOSED_FDPASSING_FAILED:
        return "passing a descriptor failed";
    default:
        return "closed by the server";
    }
}

// The top bit marks an event that a client sent with SendEvent. Code that only wants the type must
// mask with 0x7f, or a sent event would match no case.
bool Synthetic(const xcb_generic_event_t* e)
{
    return (e->response_type & 0x80) != 0;
}

// Each event type keeps its window in a different field. Only the two types that Loop thins out
// are known here; the rest give 0.
xcb_window_t EventWindow(const xcb_generic_event_t* e)
{
    switch (e->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window;
    case XCB_MOTION_NOTIFY:
        return reinterpret_cast<const xcb_motion_notify_event_t*>(e)->event;
    default:
        return 0;
    }
}

} // namespace

// X numbers the middle button 2 and the right one 3, so mask 3 is the secondary button and mask 2
// the tertiary. HandleButton maps the button numbers the same way, and the two must agree.
uint32 Buttons(uint16 mask)
{
    return ((mask & XCB_BUTTON_MASK_1) ? uint32(B_PRIMARY_MOUSE_BUTTON) : 0u)
        | ((mask & XCB_BUTTON_MASK_3) ? uint32(B_SECONDARY_MOUSE_BUTTON) : 0u)
        | ((mask & XCB_BUTTON_MASK_2) ? uint32(B_TERTIARY_MOUSE_BUTTON) : 0u);
}

void X11Server::Loop()
{
    NameThisThread("kit server");
    std::vector<XcbReply<xcb_generic_event_t>> batch;
    for (;;) {
        xcb_generic_event_t* first = xcb_wait_for_event(c);
        if (!first) {
            std::fprintf(stderr, "%s: lost the connection to the display \"%s\" (%s)\n",
                appName.c_str(), displayName.c_str(), ConnectionError(xcb_connection_has_error(c)));
            std::fflush(stderr);
            // Nothing more comes; the program ends through its application.
            DisplayLost();
            return;
        }
        batch.emplace_back(first);
        while (xcb_generic_event_t* e = xcb_poll_for_queued_event(c))
            batch.emplace_back(e);
        {
            MutexLock lock(mutex);
            for (size_t i = 0; i < batch.size(); ++i) {
                // A window moved or resized in many steps, or a pointer
                // that moved many times, needs only the last of a run.
                const uint8 type = batch[i]->response_type & 0x7f;
                const xcb_window_t w = EventWindow(batch[i].get());
                bool superseded = false;
                if (type == XCB_CONFIGURE_NOTIFY) {
                    // A sent one tells no size: it passes over no real one.
                    for (size_t j = i + 1; j < batch.size() && !superseded; ++j)
                        superseded = batch[j]->response_type == batch[i]->response_type
                            && EventWindow(batch[j].get()) == w;
                } else if (type == XCB_MOTION_NOTIFY && i + 1 < batch.size()) {
                    superseded = (batch[i + 1]->response_type & 0x7f) == type
                        && EventWindow(batch[i + 1].get()) == w;
                }
                // The input method's own messages are its business.
                if (!superseded && !(inputMethod && inputMethod->Filter(batch[i].get())))
                    Handle(batch[i].get());
            }
            xcb_flush(c);
        }
        batch.clear();
        MutexLock lock(mutex);
        if (stopping)
            return;
    }
}

void X11Server::Handle(const xcb_generic_event_t* e)
{
    switch (e->response_type & 0x7f) {
    case 0:
        ReportError(reinterpret_cast<const xcb_generic_error_t*>(e));
        break;
    case XCB_EXPOSE: {
        auto* x = reinterpret_cast<const xcb_expose_event_t*>(e);
        Surf* s = ByWindow(x->window);
        if (!s)
            break;
        // A whole present sent after the server made this expose put back
        // what it lost: the pixels kept are still what it shows.
        const bool covered = s->CoveredSince(e->full_sequence);
        if (!covered)
            s->ForgetKept();
        if (x->count != 0 || covered)
            break;
        s->Post(events::Exposed(s->firstFrameDue));
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto* n = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
        if (n->window != screen->root)
            HandleConfigure(n);
        else if (n->width != rootWidth || n->height != rootHeight)
            HandleScreenChange(n->width, n->height);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        auto* r = reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
        if (Surf* s = ByWindow(r->window))
            s->reparented = r->parent != screen->root;
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        HandleButton(reinterpret_cast<const xcb_button_press_event_t*>(e),
            (e->response_type & 0x7f) == XCB_BUTTON_PRESS);
        break;
    case XCB_ENTER_NOTIFY:
        PointerSeen();
        break;
    case XCB_MOTION_NOTIFY: {
        PointerSeen();
        auto* m = reinterpret_cast<const xcb_motion_notify_event_t*>(e);
        if (Surf* s = ByWindow(m->event))
            PostMouse(s, B_MOUSE_MOVED, m->event_x, m->event_y, m->root_x, m->root_y, m->state, 0,
                0, false);
        break;
    }
    case XCB_LEAVE_NOTIFY: {
        // Tells the window the pointer has gone: a move outside its bounds.
        auto* l = reinterpret_cast<const xcb_leave_notify_event_t*>(e);
        if (l->mode != XCB_NOTIFY_MODE_NORMAL && l->mode != XCB_NOTIFY_MODE_UNGRAB)
            break;
        if (Surf* s = ByWindow(l->event))
            PostMouse(s, B_MOUSE_MOVED, l->event_x, l->event_y, l->root_x, l->root_y, l->state, 0,
                0, false);
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        HandleKey(reinterpret_cast<const xcb_key_press_event_t*>(e),
            (e->response_type & 0x7f) == XCB_KEY_PRESS);
        break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(e);
        HandleFocus(f->event, (e->response_type & 0x7f) == XCB_FOCUS_IN, f->mode, f->detail);
        break;
    }
    case XCB_CLIENT_MESSAGE:
        HandleClientMessage(reinterpret_cast<const xcb_client_message_event_t*>(e));
        break;
    case XCB_SELECTION_REQUEST:
        HandleSelectionRequest(reinterpret_cast<const xcb_selection_request_event_t*>(e));
        break;
    case XCB_SELECTION_NOTIFY:
        HandleSelectionNotify(reinterpret_cast<const xcb_selection_notify_event_t*>(e));
        break;
    case XCB_SELECTION_CLEAR:
        HandleSelectionClear(reinterpret_cast<const xcb_selection_clear_event_t*>(e));
        break;
    case XCB_PROPERTY_NOTIFY: {
        auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->window == screen->root) {
            if (atoms.supportingWmCheck && p->atom == atoms.supportingWmCheck)
                managedKnown = false; // a window manager came or went
            break;
        }
        HandlePropertyNotify(p);
        break;
    }
    default:
        if (randrScreenChange && (e->response_type & 0x7f) == randrScreenChange)
            HandleScreenChange(
                reinterpret_cast<const xcb_randr_screen_change_notify_event_t*>(e)->width,
                reinterpret_cast<const xcb_randr_screen_change_notify_event_t*>(e)->height);
        else if (keyboard)
            keyboard->HandleEvent(e);
        break;
    }
}

void X11Server::ReportError(const xcb_generic_error_t* e)
{
    // A request on a window that is already gone (destroyed by us just
    // before, or by another client) fails; the program carries on.
    static std::atomic<int> seen{0};
    // fetch_add returns the count before adding, so 0 to 4 are printed and the sixth error is the
    // first kept quiet. The count is shared by the whole process.
    if (seen.fetch_add(1, std::memory_order_relaxed) >= kErrorsTold)
        return;
    std::fprintf(stderr, "kit: X error %d (%s) on request %d.%d (%s) for 0x%x, ignored\n",
        int(e->error_code), ErrorName(e->error_code), int(e->major_code), int(e->minor_code),
        RequestName(e->major_code), unsigned(e->resource_id));
}

void X11Server::PostMouse(Surf* s, uint32 what, int x, int y, int rootX, int rootY, uint16 state,
    int32 clicks, uint32 changed, bool down)
{
    // The state is as it was before the event; messages carry the buttons
    // held after it.
    uint32 buttons = Buttons(state);
    // Pressing the primary button with none held arrives with an empty state, and the bit is
    // added; its release arrives with the bit still set, and it is cleared. Moves pass changed as
    // 0, which leaves the state as it is.
    buttons = down ? buttons | changed : buttons & ~changed;
    s->Post(events::Mouse(
        what, BPoint(x, y), BPoint(rootX, rootY), buttons, ModifiersOf(state), clicks));
}

void X11Server::HandleButton(const xcb_button_press_event_t* e, bool down)
{
    Surf* s = ByWindow(e->event);
    lastTime = e->time;
    if (!s)
        return;
    // A wheel step comes as a press and a release, and only the press posts. Returning here also
    // keeps the wheel out of the click count and the buttons held.
    if (e->detail >= 4 && e->detail <= 7) {
        // Wheels are buttons 4 to 7: up, down, left, right.
        if (!down)
            return;
        const float dy = e->detail == 4 ? -1.0f : e->detail == 5 ? 1.0f : 0.0f;
        const float dx = e->detail == 6 ? -1.0f : e->detail == 7 ? 1.0f : 0.0f;
        s->Post(events::Wheel(BPoint(e->event_x, e->event_y), BPoint(e->root_x, e->root_y), dx, dy,
            ModifiersOf(e->state)));
        return;
    }
    uint32 changed = 0;
    switch (e->detail) {
    case 1:
        changed = B_PRIMARY_MOUSE_BUTTON;
        break;
    case 2:
        changed = B_TERTIARY_MOUSE_BUTTON;
        break;
    case 3:
        changed = B_SECONDARY_MOUSE_BUTTON;
        break;
    default:
        // Further buttons have no counterpart in the kit. They leave before the click memory is
        // touched, so they do not break up a double click.
        return;
    }
    int32 clicks = 0;
    if (down) {
        // With no window manager nobody gives the keyboard to a clicked
        // window; take it (popups never do).
        if (!WindowManaged() && s->spec.kind != SurfaceKind::Popup && !s->spec.avoidFocus)
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, s->window, e->time);
        // Each press is measured against the one before it, not the first of the run. Presses on
        // one spot at 1000, 1400 and 1850 ms count 1, 2, 3; another at 2351 is 501 ms late and
        // starts again at 1.
        const bool again = e->detail == lastButton && e->time - lastPressTime <= kDoubleClickMs
            && std::abs(e->root_x - lastPressX) <= kDoubleClickPixels
            && std::abs(e->root_y - lastPressY) <= kDoubleClickPixels;
        clickCount = again ? clickCount + 1 : 1;
        lastButton = e->detail;
        lastPressTime = e->time;
        lastPressX = e->root_x;
        lastPressY = e->root_y;
        clicks = clickCount;
    }
    PostMouse(s, down ? B_MOUSE_DOWN : B_MOUSE_UP, e->event_x, e->event_y, e->root_x, e->root_y,
        e->state, clicks, changed, down);
}

void X11Server::HandleKey(const xcb_key_press_event_t* e, bool down)
{
    lastTime = e->time;
    Surf* s = ByWindow(e->event);
    // Only presses are offered to the input method, and only while a text field wants them. Once
    // it takes a press, nothing more may be done with it here, or the key would arrive twice.
    if (down && s && inputMethod && textInput && s->spec.kind != SurfaceKind::Popup
        && inputMethod->Takes(e, s->window, keyTarget == s))
        return; // it answers through ForwardKey or Commit
    HandleKeyHere(e, down);
}

void X11Server::HandleKeyHere(const xcb_key_press_event_t* e, bool down)
{
    Keyboard* kb = KeyboardNow();
    if (!kb)
        return;
    if (textInput)
        kb->EnableCompose();
    // Translation and modifiers come before the test of k.send, so a key that sends no message
    // still updates the modifiers.
    const Keyboard::Key k = kb->Translate(e->detail, down);
    const uint32 mods = kb->Modifiers(e->state);
    SetModifiers(mods);
    if (!k.send)
        return;
    // Keys belong to the window with the keyboard; a popup never has it.
    Surf* s = ByWindow(e->event);
    if (!s || s->spec.kind == SurfaceKind::Popup)
        s = keyTarget;
    // With no key target either, the key is dropped.
    if (s)
        s->Post(events::Key(down ? B_KEY_DOWN : B_KEY_UP, k.bytes, k.rawChar, k.key, mods));
}

void X11Server::HandleConfigure(const xcb_configure_notify_event_t* e)
{
    Surf* s = ByWindow(e->window);
    if (!s)
        return;
    const bool synthetic = Synthetic(reinterpret_cast<const xcb_generic_event_t*>(e));
    // Anyone may send a window a ConfigureNotify: a sent one (a window
    // manager's) tells the position only, sizes and border come from the
    // server's own.
    if (!synthetic)
        s->border = e->border_width;
    if (!synthetic && (e->width != s->w || e->height != s->h)) {
        s->w = e->width;
        s->h = e->height;
        s->ForgetKept();
        if (s->spec.kind != SurfaceKind::Popup)
            s->Post(events::Resized(s->w, s->h));
    }
    // Inside a window manager's frame only its synthetic events give the
    // position on the screen; outside one the server's own do, and a sent
    // one is some other client's.
    if (s->reparented != synthetic)
        return;
    if (!s->shown || s->spec.kind == SurfaceKind::Popup)
        return; // a hidden window is never corrected
    // A sent one only says the window moved: where to, the X server
    // knows (any client can send one, with any position).
    int x = e->x + s->border, y = e->y + s->border;
    if (synthetic) {
        const XcbReply<xcb_translate_coordinates_reply_t> r(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, s->window, screen->root, 0, 0), nullptr));
        if (!r)
            return;
        x = r->dst_x;
        y = r->dst_y;
    }
    if (s->placementPending) {
        s->placementPending = false;
        if (x != s->x || y != s->y)
            ConfigureOuter(*s, true, false);
        return;
    }
    if (x != s->x || y != s->y) {
        s->x = x;
        s->y = y;
        s->Post(events::Moved(BPoint(x, y)));
    }
}

void X11Server::HandleFocus(xcb_window_t window, bool in, uint8 mode, uint8 detail)
{
    // A grab's focus changes (a window manager's key binding, say) and the
    // pointer's are not the window's.
    if (mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB
        || detail == XCB_NOTIFY_DETAIL_POINTER)
        return;
    Surf* s = ByWindow(window);
    if (!s || s->spec.kind == SurfaceKind::Popup)
        return;
    // Told before the tests on keyTarget, so it hears of a focus change even when that changes
    // nothing for the kit.
    if (inputMethod)
        inputMethod->Focus(s->window, in);
    if (in) {
        if (keyTarget == s)
            return;
        // The old window is told first, so two are never active at once. When its own focus-out
        // comes later, keyTarget is already another window and the test below ignores it.
        if (keyTarget)
            keyTarget->Post(events::Activated(false));
        keyTarget = s;
    } else {
        if (keyTarget != s)
            return;
        keyTarget = nullptr;
    }
    s->Post(events::Activated(in));
}

void X11Server::HandleClientMessage(const xcb_client_message_event_t* e)
{
    if (e->window == selectionWindow && e->type == atoms.transfer) {
        // Our own wake-up: a text field has taken the keyboard, or the
        // server stops (and wants nothing opened).
        if (textInput && !stopping)
            StartInputMethod();
        return;
    }
    // The payload is read as 32-bit values, so another format is refused. An atom of 0 means the
    // protocol is not known here and must not match.
    if (!atoms.wmProtocols || e->type != atoms.wmProtocols || e->format != 32)
        return;
    const xcb_atom_t protocol = e->data.data32[0];
    if (protocol == atoms.wmDeleteWindow) {
        // Only passes the wish on; the window stays open until the program acts on it.
        if (Surf* s = ByWindow(e->window))
            s->Post(events::CloseRequested());
    } else if (protocol == atoms.wmPing) {
        // Answered at once: the window manager then knows we are alive.
        xcb_client_message_event_t reply = *e;
        reply.response_type = XCB_CLIENT_MESSAGE;
        reply.window = screen->root;
        xcb_send_event(c, 0, screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&reply));
    }
}

} // namespace kit::x11
