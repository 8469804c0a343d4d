// The X11 server's connection: opening the display, the atoms, waking
// the server's thread, and the few questions asked of the server itself.
#include "server/X11Server.h"

#include "server/DeviceScale.h"
#include "server/X11ResourceModule.h"
#include "server/X11ServerImpl.h"
#include "server/XcbReply.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <xcb/shm.h>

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

xcb_atom_t Intern(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    const XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookie, nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

X11Server::~X11Server()
{
    // The process's server lives as long as the process; one made for a
    // test ends here: its thread is woken by an event sent to itself,
    // and only then is the connection closed.
    if (thread.joinable()) {
        {
            MutexLock lock(mutex);
            stopping = true;
            WakeLocked();
        }
        thread.join();
    }
    inputMethod.reset();
    {
        MutexLock lock(sharedMutex);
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
    xcb_prefetch_maximum_request_length(c);
    const xcb_get_property_cookie_t resources = xcb_get_property(
        c, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20);
    InternAtoms();
    scale = ScaleFrom(
        XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(c, resources, nullptr)).get());
    maxRequestBytes = size_t(xcb_get_maximum_request_length(c)) * 4;
    gc = xcb_generate_id(c);
    const uint32 noExposures = 0;
    xcb_create_gc(c, gc, screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    {
        // No other thread yet; the lock keeps the analysis whole.
        MutexLock lock(mutex);
        rootWidth = screen->width_in_pixels;
        rootHeight = screen->height_in_pixels;
    }
    // A window manager that starts or ends changes a property; a screen
    // that changes size (RandR, before its module is loaded) configures
    // the root window and may leave windows off it.
    const uint32 rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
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

void X11Server::Sync()
{
    RoundTrip(c);
}

void X11Server::SetTextInput(int32 id, bool active)
{
    MutexLock lock(mutex);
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

void X11Server::GetMouse(BPoint* where, uint32* buttons)
{
    const XcbReply<xcb_query_pointer_reply_t> r(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr));
    int x = 0, y = 0;
    uint16 mask = 0;
    if (r) {
        x = r->root_x;
        y = r->root_y;
        mask = r->mask;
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
