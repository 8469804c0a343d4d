// Another X client with bad intent, for the end-to-end cases:
//   HostileClient configure WINDOW WIDTH HEIGHT X Y BORDER
//       sends WINDOW a synthetic ConfigureNotify with that geometry;
//   HostileClient delete WINDOW
//       sends it WM_DELETE_WINDOW, as a window manager's close button;
//   HostileClient screen WIDTH HEIGHT
//       makes the screen that size through RandR (one monitor, its mode
//       made when the server has none of that size);
//   HostileClient paste BYTES | endless
//       owns CLIPBOARD and serves every request for text in INCR pieces of
//       256 KiB: BYTES in all, or pieces for ever. Prints "owning" once it
//       owns the selection and runs until it is killed.
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// The connection main opens before it runs a command; every function here talks through it.
xcb_connection_t* c;

xcb_atom_t Atom(const char* name)
{
    // A round trip, so requests queued earlier go out too. The 0 lets the server create a name it
    // does not know yet, and without a reply the result is XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* r
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

int Configure(char** argv)
{
    xcb_configure_notify_event_t e{};
    e.response_type = XCB_CONFIGURE_NOTIFY;
    // Base 0 takes the window id in decimal or as 0x hex.
    e.event = e.window = xcb_window_t(std::strtoul(argv[0], nullptr, 0));
    // The casts keep the low 16 bits, so out-of-range geometry wraps: a width of -1 is sent as
    // 65535, an x of 40000 as -25536.
    e.width = uint16_t(std::atoi(argv[1]));
    e.height = uint16_t(std::atoi(argv[2]));
    e.x = int16_t(std::atoi(argv[3]));
    e.y = int16_t(std::atoi(argv[4]));
    e.border_width = uint16_t(std::atoi(argv[5]));
    // The StructureNotify mask delivers the event to clients that selected it on the window, as
    // they would get a real one.
    xcb_send_event(
        c, 0, e.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&e));
    return 0;
}

int Delete(char** argv)
{
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 means the payload is read as 32-bit values, which is why data32 is filled.
    e.format = 32;
    e.window = xcb_window_t(std::strtoul(argv[0], nullptr, 0));
    e.type = Atom("WM_PROTOCOLS");
    e.data.data32[0] = Atom("WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty mask the event goes to the client that created the window, whatever events it
    // selected.
    xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    return 0;
}

int Screen(int width, int height)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Tells the server which RandR version this client speaks before the other RandR requests; the
    // reply is only freed.
    free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    xcb_randr_get_screen_resources_reply_t* res = xcb_randr_get_screen_resources_reply(
        c, xcb_randr_get_screen_resources(c, screen->root), nullptr);
    if (!res || res->num_crtcs < 1 || res->num_outputs < 1) {
        std::fprintf(stderr, "HostileClient: no RandR screen to change\n");
        free(res);
        return 1;
    }
    // Only the first CRTC and the first output are changed.
    const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_crtcs(res)[0];
    xcb_randr_output_t output = xcb_randr_get_screen_resources_outputs(res)[0];
    xcb_randr_mode_t mode = 0;
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_modes(res);
    for (int i = 0; i < res->num_modes; ++i)
        if (modes[i].width == width && modes[i].height == height)
            mode = modes[i].id;
    if (!mode) {
        char name[32];
        std::snprintf(name, sizeof name, "%dx%d", width, height);
        xcb_randr_mode_info_t info{};
        info.width = uint16_t(width);
        info.height = uint16_t(height);
        // Totals equal to the visible size leave no blanking, so the clock is simply width x
        // height x 60: 800 x 600 gives 28800000 for 60 frames a second.
        info.htotal = info.width;
        info.vtotal = info.height;
        info.dot_clock = uint32_t(width) * uint32_t(height) * 60;
        info.name_len = uint16_t(strlen(name));
        xcb_randr_create_mode_reply_t* made = xcb_randr_create_mode_reply(
            c, xcb_randr_create_mode(c, screen->root, info, info.name_len, name), nullptr);
        mode = made ? made->mode : 0;
        free(made);
        // The output must list a mode before a CRTC can drive it with that mode.
        xcb_randr_add_output_mode(c, output, mode);
    }
    const auto size = [&] {
        // The physical size in millimetres for 96 dots per inch, 25.4 / 96 per pixel: 1920 pixels
        // give 508.
        xcb_randr_set_screen_size(c, screen->root, uint16_t(width), uint16_t(height),
            uint32_t(width) * 254 / 960, uint32_t(height) * 254 / 960);
    };
    // The screen is never smaller than its monitor: grown first, shrunk last.
    const bool grows = width > screen->width_in_pixels || height > screen->height_in_pixels;
    if (grows)
        size();
    // Places the mode at 0, 0 on that one output. The configuration timestamp from the resources
    // reply lets the server refuse if the setup has changed since.
    xcb_randr_set_crtc_config_reply_t* set = xcb_randr_set_crtc_config_reply(c,
        xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, res->config_timestamp, 0, 0, mode,
            XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
        nullptr);
    const bool ok = mode && set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
    free(set);
    if (!grows)
        size();
    free(res);
    return ok ? 0 : 1;
}

// One requestor's transfer: what is left to send (or endless).
struct Transfer
{
    // The property on the requestor's window that the pieces are written to.
    xcb_atom_t property;
    // The target the requestor asked for, given back as the type of each piece.
    xcb_atom_t type;
    long long left; // < 0: for ever
};

int Paste(const char* amount)
{
    const bool endless = std::strcmp(amount, "endless") == 0;
    const long long total = endless ? -1 : std::atoll(amount);
    const xcb_atom_t clipboard = Atom("CLIPBOARD"), incr = Atom("INCR"), utf8 = Atom("UTF8_STRING"),
                     targets = Atom("TARGETS");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // A selection belongs to a window, and requests for it arrive there; this one is never mapped.
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, owner, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("owning\n");
    std::fflush(stdout);
    // One buffer serves all transfers; a shorter last piece sends just its beginning.
    const std::string piece(256 * 1024, 'x');
    std::map<xcb_window_t, Transfer> transfers;
    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client; without the mask those would match
        // neither type.
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(ev);
            xcb_selection_notify_event_t n{};
            n.response_type = XCB_SELECTION_NOTIFY;
            n.time = r->time;
            n.requestor = r->requestor;
            n.selection = r->selection;
            n.target = r->target;
            n.property = r->property;
            if (r->target == targets) {
                const xcb_atom_t offered[] = {targets, utf8};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property,
                    XCB_ATOM_ATOM, 32, 2, offered);
            } else {
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                // Selected before the INCR property is written, so that the requestor's deletion
                // of it cannot be missed.
                xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &events);
                // The announced size is a lower bound: an endless one says little.
                const uint32_t size = endless ? uint32_t(piece.size()) : uint32_t(total);
                xcb_change_property(
                    c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, incr, 32, 1, &size);
                // Records the transfer without sending data: the first piece waits until the
                // requestor deletes the INCR property. A new request from the same window replaces
                // its earlier transfer.
                transfers[r->requestor] = {r->property, r->target, total};
            }
            xcb_send_event(
                c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            auto it = transfers.find(p->window);
            // Writing a piece also raises a PropertyNotify, but with the new-value state; only a
            // deletion asks for the next piece.
            if (p->state == XCB_PROPERTY_DELETE && it != transfers.end()
                && it->second.property == p->atom) {
                Transfer& t = it->second;
                // For 600000 bytes the pieces are 262144, 262144, 75712 and then 0. An endless
                // transfer sends full pieces and its count stays negative.
                const long long n = t.left < 0 ? (long long)piece.size()
                                               : std::min<long long>(t.left, piece.size());
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, p->window, t.property, t.type, 8,
                    uint32_t(n), piece.data());
                if (t.left > 0)
                    t.left -= n;
                // The empty piece just written tells the requestor that the data is complete, so
                // its deletion must find no transfer.
                if (n == 0)
                    transfers.erase(it);
            }
        }
        free(ev);
        // Waiting for an event does not flush, so unsent answers would leave both sides waiting.
        xcb_flush(c);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "HostileClient: no display\n");
        return 1;
    }
    // Stays 2 when no command matches with its exact number of arguments; otherwise the command's
    // own result is the exit status.
    int status = 2;
    if (argc == 8 && std::strcmp(argv[1], "configure") == 0)
        status = Configure(argv + 2);
    else if (argc == 3 && std::strcmp(argv[1], "delete") == 0)
        status = Delete(argv + 2);
    else if (argc == 4 && std::strcmp(argv[1], "screen") == 0)
        status = Screen(std::atoi(argv[2]), std::atoi(argv[3]));
    else if (argc == 3 && std::strcmp(argv[1], "paste") == 0)
        status = Paste(argv[2]);
    else
        std::fprintf(stderr, "usage: HostileClient configure|delete|screen|paste ...\n");
    // A round trip: the server has done all we asked before we go.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return status;
}
