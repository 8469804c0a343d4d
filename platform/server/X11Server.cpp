#include "server/X11Server.h"

#include "app/StartTrace.h"
#include "server/DeviceScale.h"
#include "server/X11ResourceModule.h"
#include "server/X11ServerImpl.h"
#include "support/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>
#include <utility>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb_icccm.h>

namespace kit {

namespace x11 {

namespace {

// The desktop's scale from the X resources (RESOURCE_MANAGER's Xft.dpi) and
// the environment. Only a root that has resources loads their parser.
float ScaleFrom(xcb_get_property_reply_t* resources)
{
    std::string dpi;
    if (resources && resources->format == 8 && xcb_get_property_value_length(resources) > 0) {
        std::string text(static_cast<const char*>(xcb_get_property_value(resources)),
            size_t(xcb_get_property_value_length(resources)));
        if (const ResourceModule* module = LoadResourceModule())
            module->lookup(text.c_str(), "Xft.dpi", &dpi);
    }
    return DesktopScale(
        std::getenv("KIT_SCALE"), dpi.empty() ? nullptr : dpi.c_str(), std::getenv("GDK_SCALE"));
}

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

// Whether to put area's frame on screen rather than its rectangles: when
// they fill most of it (text leaves a strip in many pieces; each one is a
// request, the pixels between them cost less).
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

xcb_atom_t Intern(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

} // namespace

X11Server::~X11Server()
{
    // The process's server lives as long as the process; one made for a
    // test ends here: its thread is woken by an event sent to itself,
    // and only then is the connection closed.
    if (thread.joinable()) {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            WakeLocked();
        }
        thread.join();
    }
    inputMethod.reset();
    {
        std::lock_guard lock(sharedMutex);
        ReleaseShared();
    }
    if (c)
        xcb_disconnect(c);
}

bool X11Server::Open(const char* display, std::string* error)
{
    displayName = display ? display : "";
    c = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(c)) {
        *error = "cannot open display \"" + displayName + "\"";
        xcb_disconnect(c);
        c = nullptr;
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    screen = it.rem ? it.data : nullptr;
    // The back buffer is 32-bit xRGB, blue in the lowest byte: only a
    // display that stores depth 24 that way takes it as it is.
    bool layoutOk = screen && screen->root_depth == 24
        && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (layoutOk) {
        layoutOk = false;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == 24)
                layoutOk = f.data->bits_per_pixel == 32;
    }
    if (!layoutOk) {
        *error = "display \"" + displayName + "\" has no 24-bit true-colour screen";
        xcb_disconnect(c);
        c = nullptr;
        return false;
    }
    const char* program = program_invocation_short_name;
    appName = program && *program ? program : "kit";
    // Everything asked at once: one round trip for all the answers.
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_prefetch_maximum_request_length(c);
    const xcb_get_property_cookie_t resources = xcb_get_property(
        c, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20);
    InternAtoms();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, resources, nullptr);
    scale = ScaleFrom(reply);
    std::free(reply);
    maxRequestBytes = size_t(xcb_get_maximum_request_length(c)) * 4;
    gc = xcb_generate_id(c);
    const uint32 noExposures = 0;
    xcb_create_gc(c, gc, screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    rootWidth = screen->width_in_pixels;
    rootHeight = screen->height_in_pixels;
    // A screen that changes size (RandR) may leave windows off it.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        randrScreenChange = uint8(randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY);
        xcb_randr_select_input(c, screen->root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
    }
    // A window manager that starts or ends changes this property.
    const uint32 rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);
    thread = std::thread([this] { Loop(); });
    return true;
}

void X11Server::InternAtoms()
{
    // Only the atoms used here: one request each, all answered in one wait.
    const std::pair<const char*, xcb_atom_t Atoms::*> table[] = {
        {"WM_DELETE_WINDOW", &Atoms::wmDeleteWindow},
        {"WM_PROTOCOLS", &Atoms::wmProtocols},
        {"_MOTIF_WM_HINTS", &Atoms::motifHints},
        {"CLIPBOARD", &Atoms::clipboard},
        {"TARGETS", &Atoms::targets},
        {"INCR", &Atoms::incr},
        {"_KIT_SELECTION", &Atoms::transfer},
        {"TEXT", &Atoms::text},
        {"UTF8_STRING", &Atoms::utf8String},
        {"_NET_SUPPORTING_WM_CHECK", &Atoms::supportingWmCheck},
        {"_NET_ACTIVE_WINDOW", &Atoms::activeWindow},
        {"_NET_WM_NAME", &Atoms::wmName},
        {"_NET_WM_PID", &Atoms::wmPid},
        {"_NET_WM_ICON", &Atoms::wmIcon},
        {"_NET_WM_PING", &Atoms::wmPing},
        {"_NET_WM_DESKTOP", &Atoms::wmDesktop},
        {"_NET_WM_WINDOW_TYPE", &Atoms::wmWindowType},
        {"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::typeNormal},
        {"_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::typeDialog},
        {"_NET_WM_WINDOW_TYPE_UTILITY", &Atoms::typeUtility},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &Atoms::typePopupMenu},
        {"_NET_WM_STATE", &Atoms::wmState},
        {"_NET_WM_STATE_MODAL", &Atoms::stateModal},
        {"_NET_WM_STATE_BELOW", &Atoms::stateBelow},
        {"_NET_WM_STATE_STICKY", &Atoms::stateSticky},
        {"_NET_WM_STATE_SKIP_TASKBAR", &Atoms::stateSkipTaskbar},
        {"_NET_WM_STATE_SKIP_PAGER", &Atoms::stateSkipPager},
    };
    xcb_intern_atom_cookie_t cookies[std::size(table)];
    for (size_t i = 0; i < std::size(table); ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16(std::strlen(table[i].first)), table[i].first);
    for (size_t i = 0; i < std::size(table); ++i)
        atoms.*table[i].second = Intern(c, cookies[i]);
}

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
    xcb_get_property_reply_t* r = xcb_get_property_reply(c,
        xcb_get_property(c, 0, screen->root, atoms.supportingWmCheck, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    if (r && r->type == XCB_ATOM_WINDOW && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        managed = *static_cast<const uint32*>(xcb_get_property_value(r)) != 0;
    std::free(r);
    return managed;
}

Surf* X11Server::Find(int32 id)
{
    auto it = surfaces.find(id);
    return it == surfaces.end() ? nullptr : &it->second;
}

Surf* X11Server::ByWindow(xcb_window_t window)
{
    for (auto& [id, s] : surfaces)
        if (s.window == window)
            return &s;
    return nullptr;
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
    std::lock_guard lock(mutex);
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
    xcb_icccm_set_wm_class(c, w, uint32(wmClass.size()), wmClass.data());
    SetTitleLocked(s, spec.title);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        xcb_icccm_set_wm_client_machine(c, w, XCB_ATOM_STRING, 8, uint32(std::strlen(host)), host);
    xcb_size_hints_t size{};
    xcb_icccm_size_hints_set_position(&size, 1, s.x, s.y);
    xcb_icccm_size_hints_set_size(&size, 1, s.w, s.h);
    // Static: the window manager puts the content where we ask and its
    // frame around it, since the kit's frames are content areas.
    xcb_icccm_size_hints_set_win_gravity(&size, XCB_GRAVITY_STATIC);
    if (!spec.resizable) {
        xcb_icccm_size_hints_set_min_size(&size, s.w, s.h);
        xcb_icccm_size_hints_set_max_size(&size, s.w, s.h);
    }
    xcb_icccm_set_wm_normal_hints(c, w, &size);
    xcb_icccm_wm_hints_t hints{};
    xcb_icccm_wm_hints_set_input(&hints, !spec.avoidFocus);
    xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(c, w, &hints);
    if (atoms.wmProtocols && atoms.wmDeleteWindow && atoms.wmPing) {
        xcb_atom_t protocols[] = {atoms.wmDeleteWindow, atoms.wmPing};
        xcb_icccm_set_wm_protocols(c, w, atoms.wmProtocols, 2, protocols);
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

void X11Server::SetTitleLocked(Surf& s, const std::string& title)
{
    // A window manager shows something for every window: the program's
    // name where the window has no title of its own.
    const std::string& t = title.empty() ? appName : title;
    xcb_icccm_set_wm_name(c, s.window, Utf8(), 8, uint32(t.size()), t.data());
    if (atoms.wmName && atoms.utf8String)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, s.window, atoms.wmName, atoms.utf8String, 8,
            uint32(t.size()), t.data());
}

void X11Server::DestroySurface(int32 id)
{
    std::lock_guard lock(mutex);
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
    std::lock_guard lock(mutex);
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
            xcb_icccm_set_wm_transient_for(c, s->window, parent);
    }
    xcb_map_window(c, s->window);
    // With no window manager nobody else hands out the keyboard.
    if (!wm && !s->spec.avoidFocus)
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, s->window, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void X11Server::Hide(int32 id)
{
    std::lock_guard lock(mutex);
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
    std::lock_guard lock(mutex);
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
    std::lock_guard lock(mutex);
    Surf* s = Find(id);
    if (!s)
        return;
    s->w = std::clamp(w, 1, kMaxSurfaceSide);
    s->h = std::clamp(h, 1, kMaxSurfaceSide);
    if (!s->spec.resizable && s->spec.kind != SurfaceKind::Popup) {
        // A window manager keeps a fixed window at its hinted size.
        xcb_size_hints_t size{};
        xcb_icccm_size_hints_set_position(&size, 1, s->x, s->y);
        xcb_icccm_size_hints_set_size(&size, 1, s->w, s->h);
        xcb_icccm_size_hints_set_win_gravity(&size, XCB_GRAVITY_STATIC);
        xcb_icccm_size_hints_set_min_size(&size, s->w, s->h);
        xcb_icccm_size_hints_set_max_size(&size, s->w, s->h);
        xcb_icccm_set_wm_normal_hints(c, s->window, &size);
    }
    ConfigureOuter(*s, false, true);
    xcb_flush(c);
}

void X11Server::SetTitle(int32 id, const char* title)
{
    std::lock_guard lock(mutex);
    if (Surf* s = Find(id); s && s->spec.kind != SurfaceKind::Popup) {
        s->spec.title = title ? title : "";
        SetTitleLocked(*s, s->spec.title);
        xcb_flush(c);
    }
}

void X11Server::Activate(int32 id)
{
    std::lock_guard lock(mutex);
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
    std::lock_guard lock(mutex);
    Surf* s = Find(id);
    Surf* o = Find(owner);
    if (!s || s->spec.kind == SurfaceKind::Popup)
        return;
    s->transientSet = o != nullptr;
    if (o && o != s)
        xcb_icccm_set_wm_transient_for(c, s->window, o->window);
    else
        xcb_delete_property(c, s->window, XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(c);
}

void X11Server::GrabPointer(int32 id)
{
    std::lock_guard lock(mutex);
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
    std::lock_guard lock(mutex);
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
    std::lock_guard lock(mutex);
    if (Surf* s = Find(id); s && atoms.wmIcon) {
        SetList(s->window, atoms.wmIcon, XCB_ATOM_CARDINAL, data.data(), data.size());
        xcb_flush(c);
    }
}

void X11Server::Present(int32 id, const Painter& back, const Region& area)
{
    // Up to this many pixels travel in the requests themselves: nothing to
    // wait for. More go through shared memory, one copy instead of the
    // socket's two, at the price of a round trip.
    constexpr int64 kPlainPixels = 256 * 256;
    // A single rectangle up to this size is compared with what was last
    // put there, and only what changed is sent.
    constexpr int64 kKeptPixels = 128 * 128;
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
    if (rects.empty())
        return;
    xcb_window_t window = 0;
    {
        std::lock_guard lock(mutex);
        Surf* s = Find(id);
        if (!s)
            return;
        window = s->window;
        if (rects.size() == 1 && *rects.begin() == whole) {
            s->wholeSent = true;
            s->wholeSentAt = xcb_no_operation(c).sequence;
        }
        s->firstFrameDue = false;
        if (rects.size() == 1 && pixels <= kKeptPixels) {
            IRect& only = *rects.begin();
            KeepChanged(*s, back, only);
            if (only.IsEmpty())
                return;
            pixels = int64(only.Width()) * only.Height();
        } else if (!s->keptRect.IsEmpty()) {
            for (const IRect& r : rects)
                if (!r.Intersect(s->keptRect).IsEmpty()) {
                    s->ForgetKept();
                    break;
                }
        }
    }
    TracePhase("present");
    const std::span<const IRect> list(rects.begin(), rects.size());
    if (pixels > kPlainPixels && PutShared(window, back, list))
        return;
    for (const IRect& r : list)
        PutPlain(window, back, r);
    xcb_flush(c);
}

namespace {
// Eight pixels at a time, then one: a clock's row differs only near its
// end, and the scan from the left runs over all the rest every second.
inline uint64 Word(const uint8* p, int i)
{
    uint64 w;
    std::memcpy(&w, p + size_t(i) * 8, 8);
    return w;
}

inline bool SameBlock(const uint8* a, const uint8* b)
{
    return ((Word(a, 0) ^ Word(b, 0)) | (Word(a, 1) ^ Word(b, 1)) | (Word(a, 2) ^ Word(b, 2))
               | (Word(a, 3) ^ Word(b, 3)))
        == 0;
}

inline bool SamePixel(const uint8* a, const uint8* b, int i)
{
    return std::memcmp(a + size_t(i) * 4, b + size_t(i) * 4, 4) == 0;
}

// The first and the last pixel where two rows that differ differ.
int FirstDifferent(const uint8* a, const uint8* b, int pixels)
{
    int i = 0;
    while (i + 8 <= pixels && SameBlock(a + size_t(i) * 4, b + size_t(i) * 4))
        i += 8;
    while (SamePixel(a, b, i))
        ++i;
    return i;
}

int LastDifferent(const uint8* a, const uint8* b, int pixels)
{
    int i = pixels;
    while (i >= 8 && SameBlock(a + size_t(i - 8) * 4, b + size_t(i - 8) * 4))
        i -= 8;
    --i;
    while (SamePixel(a, b, i))
        --i;
    return i;
}
} // namespace

void X11Server::KeepChanged(Surf& s, const Painter& back, IRect& r)
{
    const int stride = back.BytesPerRow();
    const size_t rowBytes = size_t(r.Width()) * 4;
    const uint8* bits = back.Bits() + size_t(r.t) * stride + size_t(r.l) * 4;
    if (!(s.keptRect == r) || s.kept.size() != rowBytes * r.Height()) {
        s.keptRect = r;
        s.kept.resize(rowBytes * r.Height());
        for (int y = 0; y < r.Height(); ++y)
            std::memcpy(s.kept.data() + rowBytes * y, bits + size_t(stride) * y, rowBytes);
        return;
    }
    IRect changed;
    for (int y = 0; y < r.Height(); ++y) {
        const uint8* now = bits + size_t(stride) * y;
        uint8* was = s.kept.data() + rowBytes * y;
        if (std::memcmp(now, was, rowBytes) == 0)
            continue;
        const int first = FirstDifferent(now, was, r.Width());
        const int last = LastDifferent(now, was, r.Width());
        changed = changed.Union({r.l + first, r.t + y, r.l + last, r.t + y});
        std::memcpy(was + size_t(first) * 4, now + size_t(first) * 4, size_t(last - first + 1) * 4);
    }
    r = changed;
}

void X11Server::PutPlain(xcb_window_t window, const Painter& back, const IRect& r)
{
    const int stride = back.BytesPerRow();
    const size_t rowBytes = size_t(r.Width()) * 4;
    // Each request carries as many whole rows as it may.
    const size_t room = maxRequestBytes > 64 ? maxRequestBytes - 64 : rowBytes;
    const int rowsPerRequest = int(std::max<size_t>(1, room / rowBytes));
    thread_local std::vector<uint8> scratch;
    for (int top = r.t; top <= r.b; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, r.b - top + 1);
        const uint8* first = back.Bits() + size_t(top) * stride + size_t(r.l) * 4;
        const uint8* data = first;
        if (size_t(stride) != rowBytes) {
            // Rows narrower than the buffer: gathered, since a request's
            // rows follow each other.
            scratch.resize(rowBytes * rows);
            for (int y = 0; y < rows; ++y)
                std::memcpy(scratch.data() + rowBytes * y, first + size_t(stride) * y, rowBytes);
            data = scratch.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16(r.Width()), uint16(rows),
            int16(r.l), int16(top), 0, 24, uint32(rowBytes * rows), data);
    }
}

bool X11Server::EnsureShared(size_t bytes)
{
    // sharedMutex held.
    if (sharedData && sharedSize >= bytes)
        return true;
    ReleaseShared();
    sharedSeg = xcb_generate_id(c);
    if (sharedFd) {
        UniqueFd fd(memfd_create("kit-present", MFD_CLOEXEC));
        if (!fd || ftruncate(fd.get(), off_t(bytes)) != 0)
            return false;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
        if (p == MAP_FAILED)
            return false;
        // xcb sends the descriptor and closes it.
        xcb_generic_error_t* e
            = xcb_request_check(c, xcb_shm_attach_fd_checked(c, sharedSeg, fd.release(), 0));
        if (e) {
            free(e);
            munmap(p, bytes);
            return false;
        }
        sharedData = static_cast<uint8*>(p);
    } else {
        int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmid < 0)
            return false;
        void* p = shmat(shmid, nullptr, 0);
        xcb_generic_error_t* e = p == reinterpret_cast<void*>(-1)
            ? nullptr
            : xcb_request_check(c, xcb_shm_attach_checked(c, sharedSeg, uint32(shmid), 0));
        // Removed at once: it lives while both sides have it attached.
        shmctl(shmid, IPC_RMID, nullptr);
        if (p == reinterpret_cast<void*>(-1))
            return false;
        if (e) {
            free(e);
            shmdt(p);
            return false;
        }
        sharedData = static_cast<uint8*>(p);
    }
    sharedSize = bytes;
    return true;
}

void X11Server::ReleaseShared()
{
    if (!sharedData)
        return;
    xcb_shm_detach(c, sharedSeg);
    if (sharedFd)
        munmap(sharedData, sharedSize);
    else
        shmdt(sharedData);
    sharedData = nullptr;
    sharedSize = 0;
}

bool X11Server::PutShared(xcb_window_t window, const Painter& back, std::span<const IRect> rects)
{
    std::lock_guard lock(sharedMutex);
    std::call_once(sharedProbed, [this] {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        if (!ext || !ext->present)
            return;
        xcb_shm_query_version_reply_t* v
            = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
        if (v) {
            sharedUsable = true;
            sharedFd = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2);
            free(v);
        }
    });
    const int w = back.Width(), h = back.Height();
    const size_t bytes = size_t(w) * h * 4;
    if (!sharedUsable || !EnsureShared(bytes)) {
        sharedUsable = false; // a remote display, or no memory: plain from now on
        return false;
    }
    const int stride = back.BytesPerRow();
    for (const IRect& r : rects) {
        for (int y = r.t; y <= r.b; ++y)
            std::memcpy(sharedData + (size_t(y) * w + r.l) * 4,
                back.Bits() + size_t(y) * stride + size_t(r.l) * 4, size_t(r.Width()) * 4);
        xcb_shm_put_image(c, window, gc, uint16(w), uint16(h), uint16(r.l), uint16(r.t),
            uint16(r.Width()), uint16(r.Height()), int16(r.l), int16(r.t), 24,
            XCB_IMAGE_FORMAT_Z_PIXMAP, 0, sharedSeg, 0);
    }
    // The segment is ours again once the server has read it.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
}

void X11Server::Sync()
{
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11Server::SetTextInput(int32 id, bool active)
{
    std::lock_guard lock(mutex);
    if (!active || textInput)
        return;
    // From now on text goes through Compose and the input method, which the
    // server's thread opens when this wakes it.
    textInput = true;
    WakeLocked();
}

void X11Server::WakeLocked()
{
    // An event of our own to our own window: the server's thread reads it
    // and looks at what changed.
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = SelectionWindowLocked();
    e.type = atoms.transfer;
    xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

void X11Server::SetCursor(CursorShape shape)
{
    std::lock_guard lock(mutex);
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

std::vector<X11Server::Monitor> X11Server::Monitors()
{
    std::vector<Monitor> found;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    xcb_randr_get_monitors_reply_t* r = ext && ext->present
        ? xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr)
        : nullptr;
    if (r) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* m = it.data;
            found.push_back(
                {BRect(m->x, m->y, m->x + m->width - 1, m->y + m->height - 1), m->primary != 0});
        }
        free(r);
    }
    if (found.empty())
        found.push_back({BRect(0, 0, rootWidth - 1, rootHeight - 1), true});
    return found;
}

BRect X11Server::ScreenFrame()
{
    int cx = 0, cy = 0;
    bool haveCenter = false;
    {
        std::lock_guard lock(mutex);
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
    }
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

void X11Server::GetMouse(BPoint* where, uint32* buttons)
{
    xcb_query_pointer_reply_t* r
        = xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    int x = 0, y = 0;
    uint16 mask = 0;
    if (r) {
        x = r->root_x;
        y = r->root_y;
        mask = r->mask;
        free(r);
    }
    if (where)
        *where = BPoint(x, y);
    if (buttons)
        *buttons = Buttons(mask);
}

} // namespace x11

std::unique_ptr<Server> CreateX11Server(const char* display, std::string* error)
{
    auto s = std::make_unique<x11::X11Server>();
    if (!s->Open(display, error))
        return nullptr;
    return s;
}

} // namespace kit
