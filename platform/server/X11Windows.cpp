// The X11 server's windows: creating them, their properties for the
// window manager, showing, moving, focus, grabs and cursors.
#include "server/X11ServerImpl.h"
#include "server/XcbReply.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace kit::x11 {

namespace {

// _MOTIF_WM_HINTS: which parts of its frame a window manager draws, and
// which of its functions it offers.
enum : uint32 {
    kMotifFunctions = 1,
    kMotifDecorations = 2,
    kFuncResize = 2,
    kFuncMove = 4,
    kFuncMinimize = 8,
    kFuncMaximize = 16,
    kFuncClose = 32,
    kDecorBorder = 2,
    kDecorResize = 4,
    kDecorTitle = 8,
    kDecorMenu = 16,
    kDecorMinimize = 32,
    kDecorMaximize = 64,
};

// WM_NORMAL_HINTS and WM_HINTS: their fields' flags and places, as the
// window manager reads the 32-bit words.
enum : uint32 {
    kSizeUserPosition = 1,
    kSizeUserSize = 2,
    kSizeMin = 16,
    kSizeMax = 32,
    kSizeGravity = 512,
    kSizeWords = 18,
    kSizeGravityWord = 17,
    kHintInput = 1,
    kHintState = 2,
    kHintsWords = 9,
    kNormalState = 1,
};

} // namespace

void X11Server::SetList(
    xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const uint32* values, size_t count)
{
    if (property)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, uint32(count), values);
}

bool X11Server::WindowManaged()
{
    // Called with mutex held; one round trip the first time and after the
    // window manager changed.
    if (managedKnown)
        return managed;
    managedKnown = true;
    managed = false;
    if (!atoms.supportingWmCheck)
        return false;
    const XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(c,
        xcb_get_property(c, 0, screen->root, atoms.supportingWmCheck, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (r && r->type == XCB_ATOM_WINDOW && r->format == 32
        && xcb_get_property_value_length(r.get()) >= 4)
        managed = *static_cast<const uint32*>(xcb_get_property_value(r.get())) != 0;
    return managed;
}

xcb_window_t X11Server::ActiveWindowLocked()
{
    if (keyTarget)
        return keyTarget->window;
    // Else the newest shown window of ours: an alert from a window that
    // has not been focused yet still belongs to it.
    for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it)
        if (it->second.shown && it->second.spec.kind == SurfaceKind::Titled)
            return it->second.window;
    return XCB_NONE;
}

int32 X11Server::CreateSurface(const SurfaceSpec& spec, ServerClient* client)
{
    MutexLock lock(mutex);
    Surf s;
    s.id = nextId++;
    s.spec = spec;
    s.client = client;
    s.x = Px(spec.frame.left);
    s.y = Px(spec.frame.top);
    s.w = std::clamp(Px(spec.frame.right) - s.x + 1, 1, kMaxSurfaceSide);
    s.h = std::clamp(Px(spec.frame.bottom) - s.y + 1, 1, kMaxSurfaceSide);
    const bool popup = spec.kind == SurfaceKind::Popup;
    // A plain line around the windows that have no title tab, drawn by the
    // X server itself when no window manager frames them.
    s.border = spec.kind == SurfaceKind::Bordered || spec.kind == SurfaceKind::Modal ? 1 : 0;
    s.window = xcb_generate_id(c);
    uint32 events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
        | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
        | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    if (!popup)
        events
            |= XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;
    // In the order of their bits. No background: the server never paints
    // over what the window shows, so nothing flickers before a present.
    const uint32 values[] = {XCB_BACK_PIXMAP_NONE, screen->black_pixel, XCB_GRAVITY_NORTH_WEST,
        popup ? 1u : 0u, events,
        cursorsLoaded ? cursors[cursorShape == CursorShape::Hand ? 1 : 0] : uint32(XCB_NONE)};
    const uint32 mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY
        | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, s.window, screen->root, int16(s.x - s.border),
        int16(s.y - s.border), uint16(s.w), uint16(s.h), uint16(s.border),
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
    Surf& stored = surfaces.emplace(s.id, s).first->second;
    if (!popup)
        SetProperties(stored);
    else
        SetList(s.window, atoms.wmWindowType, XCB_ATOM_ATOM, &atoms.typePopupMenu, 1);
    xcb_flush(c);
    return s.id;
}

void X11Server::SetProperties(Surf& s)
{
    const SurfaceSpec& spec = s.spec;
    const xcb_window_t w = s.window;
    // WM_CLASS is instance and class, each ending in a NUL.
    std::string wmClass = appName + '\0' + appName + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
        uint32(wmClass.size()), wmClass.data());
    SetTitleLocked(s, spec.title);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE,
            XCB_ATOM_STRING, 8, uint32(std::strlen(host)), host);
    SetSizeHints(s);
    uint32 hints[kHintsWords] = {kHintInput | kHintState, spec.avoidFocus ? 0u : 1u, kNormalState};
    SetList(w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints, kHintsWords);
    if (atoms.wmProtocols && atoms.wmDeleteWindow && atoms.wmPing) {
        xcb_atom_t protocols[] = {atoms.wmDeleteWindow, atoms.wmPing};
        SetList(w, atoms.wmProtocols, XCB_ATOM_ATOM, protocols, std::size(protocols));
    }
    const uint32 pid = uint32(getpid());
    SetList(w, atoms.wmPid, XCB_ATOM_CARDINAL, &pid, 1);
    xcb_atom_t type = atoms.typeNormal;
    if (spec.kind == SurfaceKind::Modal)
        type = atoms.typeDialog;
    else if (spec.kind == SurfaceKind::Floating)
        type = atoms.typeUtility;
    SetList(w, atoms.wmWindowType, XCB_ATOM_ATOM, &type, 1);
    if (spec.kind == SurfaceKind::Modal)
        SetList(w, atoms.wmState, XCB_ATOM_ATOM, &atoms.stateModal, 1);
    if (spec.kind == SurfaceKind::Widget) {
        // A normal window in the states a desktop widget needs: window
        // managers keep those, where a desktop-type window is often taken
        // for the root's own and neither moves nor takes drops.
        const xcb_atom_t states[]
            = {atoms.stateBelow, atoms.stateSticky, atoms.stateSkipTaskbar, atoms.stateSkipPager};
        SetList(w, atoms.wmState, XCB_ATOM_ATOM, states, std::size(states));
        const uint32 allDesktops = 0xFFFFFFFF;
        SetList(w, atoms.wmDesktop, XCB_ATOM_CARDINAL, &allDesktops, 1);
    }
    uint32 motif[5] = {kMotifFunctions | kMotifDecorations, 0, 0, 0, 0};
    switch (spec.kind) {
    case SurfaceKind::Widget:
        motif[1] = kFuncMove | kFuncResize | kFuncClose; // no decorations at all
        break;
    case SurfaceKind::Bordered:
    case SurfaceKind::Modal:
        // A plain border and no title tab. An alert takes the window
        // manager's close as its answer, so close stays on offer.
        motif[1] = kFuncMove
            | (spec.closable || spec.kind == SurfaceKind::Modal ? uint32(kFuncClose) : 0u);
        motif[2] = kDecorBorder;
        break;
    default:
        if (spec.resizable && spec.closable)
            return; // the window manager's full frame
        motif[1] = kFuncMove | kFuncMinimize
            | (spec.resizable ? uint32(kFuncResize | kFuncMaximize) : 0u)
            | (spec.closable ? uint32(kFuncClose) : 0u);
        motif[2] = kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize
            | (spec.resizable ? uint32(kDecorResize | kDecorMaximize) : 0u);
        break;
    }
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, w, atoms.motifHints, atoms.motifHints, 32, 5, motif);
}

void X11Server::SetSizeHints(Surf& s)
{
    uint32 size[kSizeWords] = {kSizeUserPosition | kSizeUserSize | kSizeGravity, uint32(s.x),
        uint32(s.y), uint32(s.w), uint32(s.h)};
    // Static: the window manager puts the content where we ask and its
    // frame around it, since the kit's frames are content areas.
    size[kSizeGravityWord] = XCB_GRAVITY_STATIC;
    if (!s.spec.resizable) {
        size[0] |= kSizeMin | kSizeMax;
        size[5] = size[7] = uint32(s.w);
        size[6] = size[8] = uint32(s.h);
    }
    SetList(s.window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, size, kSizeWords);
}

void X11Server::SetTitleLocked(Surf& s, const std::string& title)
{
    // A window manager shows something for every window: the program's
    // name where the window has no title of its own.
    const std::string& t = title.empty() ? appName : title;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, s.window, XCB_ATOM_WM_NAME, Utf8(), 8,
        uint32(t.size()), t.data());
    if (atoms.wmName && atoms.utf8String)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, s.window, atoms.wmName, atoms.utf8String, 8,
            uint32(t.size()), t.data());
}

void X11Server::DestroySurface(int32 id)
{
    MutexLock lock(mutex);
    Surf* s = Find(id);
    if (!s)
        return;
    if (keyTarget == s)
        keyTarget = nullptr;
    if (grabHolder == id)
        grabHolder = 0; // the X server ends a grab whose window goes
    if (inputMethod)
        inputMethod->Forget(s->window);
    xcb_destroy_window(c, s->window);
    xcb_flush(c);
    surfaces.erase(id);
}

void X11Server::Show(int32 id)
{
    MutexLock lock(mutex);
    Surf* s = Find(id);
    if (!s || s->shown)
        return;
    s->shown = true;
    // The window draws its first frame before this map and presents it
    // right after.
    s->firstFrameDue = !s->everShown && s->spec.kind != SurfaceKind::Popup;
    s->everShown = true;
    if (s->spec.kind == SurfaceKind::Popup) {
        const uint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, s->window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_map_window(c, s->window);
        xcb_flush(c);
        return;
    }
    const bool wm = WindowManaged();
    // A window without a frame lands where it asked: nothing to correct,
    // and the first move may well be the user's own.
    s->placementPending = wm && s->spec.kind != SurfaceKind::Widget;
    if (s->spec.kind == SurfaceKind::Modal && !s->transientSet) {
        const xcb_window_t parent = ActiveWindowLocked();
        if (parent != XCB_NONE && parent != s->window)
            SetList(s->window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, &parent, 1);
    }
    xcb_map_window(c, s->window);
    // With no window manager nobody else hands out the keyboard.
    if (!wm && !s->spec.avoidFocus)
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, s->window, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void X11Server::Hide(int32 id)
{
    MutexLock lock(mutex);
    Surf* s = Find(id);
    if (!s || !s->shown)
        return;
    s->shown = false;
    s->placementPending = false;
    xcb_unmap_window(c, s->window);
    if (s->spec.kind != SurfaceKind::Popup) {
        // Withdrawn as the window manager expects: a synthetic unmap on
        // the root as well.
        xcb_unmap_notify_event_t e{};
        e.response_type = XCB_UNMAP_NOTIFY;
        e.event = screen->root;
        e.window = s->window;
        xcb_send_event(c, 0, screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&e));
    }
    xcb_flush(c);
}

void X11Server::ConfigureOuter(Surf& s, bool move, bool size)
{
    uint32 values[4];
    uint16 mask = 0;
    int n = 0;
    if (move) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        values[n++] = uint32(int32(s.x - s.border));
        values[n++] = uint32(int32(s.y - s.border));
    }
    if (size) {
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values[n++] = uint32(s.w);
        values[n++] = uint32(s.h);
    }
    xcb_configure_window(c, s.window, mask, values);
}

void X11Server::MoveTo(int32 id, int x, int y)
{
    MutexLock lock(mutex);
    Surf* s = Find(id);
    if (!s)
        return;
    s->x = x;
    s->y = y;
    ConfigureOuter(*s, true, false);
    xcb_flush(c);
}

void X11Server::ResizeTo(int32 id, int w, int h)
{
    MutexLock lock(mutex);
    Surf* s = Find(id);
    if (!s)
        return;
    s->w = std::clamp(w, 1, kMaxSurfaceSide);
    s->h = std::clamp(h, 1, kMaxSurfaceSide);
    if (!s->spec.resizable && s->spec.kind != SurfaceKind::Popup) {
        // A window manager keeps a fixed window at its hinted size.
        SetSizeHints(*s);
    }
    ConfigureOuter(*s, false, true);
    xcb_flush(c);
}

void X11Server::SetTitle(int32 id, const char* title)
{
    MutexLock lock(mutex);
    if (Surf* s = Find(id); s && s->spec.kind != SurfaceKind::Popup) {
        s->spec.title = title ? title : "";
        SetTitleLocked(*s, s->spec.title);
        xcb_flush(c);
    }
}

void X11Server::Activate(int32 id)
{
    MutexLock lock(mutex);
    Surf* s = Find(id);
    if (!s || !s->shown || s->spec.kind == SurfaceKind::Popup)
        return;
    if (WindowManaged() && atoms.activeWindow) {
        // Asked as a pager would (source 2): the user asked for this
        // window, and a window manager's focus-stealing rules are for
        // programs that did not.
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = s->window;
        m.type = atoms.activeWindow;
        m.data.data32[0] = 2;
        m.data.data32[1] = lastTime;
        m.data.data32[2] = keyTarget ? keyTarget->window : 0;
        xcb_send_event(c, 0, screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&m));
    } else {
        const uint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, s->window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, s->window, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
}

void X11Server::SetTransientFor(int32 id, int32 owner)
{
    MutexLock lock(mutex);
    Surf* s = Find(id);
    Surf* o = Find(owner);
    if (!s || s->spec.kind == SurfaceKind::Popup)
        return;
    s->transientSet = o != nullptr;
    if (o && o != s)
        SetList(s->window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, &o->window, 1);
    else
        xcb_delete_property(c, s->window, XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(c);
}

void X11Server::GrabPointer(int32 id)
{
    MutexLock lock(mutex);
    Surf* s = Find(id);
    if (!s)
        return;
    // Owner events: over our own windows the events go where they fall,
    // elsewhere to s. No reply is awaited: a grab another client holds
    // only leaves the menu to close by our own clicks and keys.
    const uint16 mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
        | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    xcb_discard_reply(c,
        xcb_grab_pointer(c, 1, s->window, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
            XCB_NONE, XCB_CURRENT_TIME)
            .sequence);
    xcb_discard_reply(c,
        xcb_grab_keyboard(
            c, 1, s->window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
            .sequence);
    grabHolder = id;
    xcb_flush(c);
}

void X11Server::ReleaseGrab(int32 id)
{
    MutexLock lock(mutex);
    if (grabHolder == 0 || grabHolder != id)
        return;
    grabHolder = 0;
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void X11Server::SetIcon(int32 id, const std::vector<IconImage>& icons)
{
    // _NET_WM_ICON: width, height and the pixels of each size in turn.
    std::vector<uint32> data;
    for (const IconImage& icon : icons) {
        const size_t pixels = size_t(icon.width) * size_t(icon.height);
        if (icon.width <= 0 || icon.height <= 0 || icon.width > 1024 || icon.height > 1024
            || icon.argb.size() != pixels)
            continue;
        data.push_back(uint32(icon.width));
        data.push_back(uint32(icon.height));
        data.insert(data.end(), icon.argb.begin(), icon.argb.end());
    }
    if (data.empty())
        return;
    MutexLock lock(mutex);
    if (Surf* s = Find(id); s && atoms.wmIcon) {
        SetList(s->window, atoms.wmIcon, XCB_ATOM_CARDINAL, data.data(), data.size());
        xcb_flush(c);
    }
}

void X11Server::SetCursor(CursorShape shape)
{
    MutexLock lock(mutex);
    if (shape == cursorShape)
        return;
    cursorShape = shape;
    // The theme is read when the pointer first comes over one of our
    // windows: until then no cursor of ours shows, and a start pays nothing.
    if (cursorsLoaded || (shape != CursorShape::Default && pointerSeen))
        ApplyCursorLocked();
}

void X11Server::ApplyCursorLocked()
{
    if (!cursorsLoaded) {
        const InputModule* module = LoadInputModule();
        if (!module || !module->loadCursors(c, screen, cursors))
            return;
        cursorsLoaded = true;
    }
    const uint32 cursor = cursors[cursorShape == CursorShape::Hand ? 1 : 0];
    for (auto& [id, s] : surfaces)
        xcb_change_window_attributes(c, s.window, XCB_CW_CURSOR, &cursor);
    xcb_flush(c);
}

} // namespace kit::x11
