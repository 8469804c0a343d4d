// The RandR module itself (X11ScreenModule.h).
#include "server/X11ScreenModule.h"

#include "server/XcbReply.h"

#include <xcb/randr.h>

namespace kit::x11 {

namespace {

bool Present(xcb_connection_t* c)
{
    // xcb caches this answer per connection, so only the first query can wait for the server; the
    // connection owns the reply, which must not be freed.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    return ext && ext->present;
}

uint8 Watch(xcb_connection_t* c, xcb_window_t root)
{
    // xcb shuts the connection down when a request is sent for an extension the server lacks, so
    // this check comes first.
    if (!Present(c))
        return 0;
    xcb_randr_select_input(c, root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
    xcb_flush(c);
    // The server assigns the extension's event base at run time: with a base of 89 and an offset
    // of 0, the code is 89.
    return uint8(
        xcb_get_extension_data(c, &xcb_randr_id)->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY);
}

std::vector<ScreenModule::Area> Monitors(xcb_connection_t* c, xcb_window_t root)
{
    std::vector<ScreenModule::Area> found;
    const XcbReply<xcb_randr_get_monitors_reply_t> r(Present(c)
            ? xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr)
            : nullptr);
    if (!r)
        return found;
    // Each monitor record is followed by its list of outputs, so records vary in length and only
    // the iterator can step between them.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
         xcb_randr_monitor_info_next(&it))
        found.push_back(
            {it.data->x, it.data->y, it.data->width, it.data->height, it.data->primary != 0});
    return found;
}

} // namespace

} // namespace kit::x11

extern "C" const kit::x11::ScreenModule* kit_x11_screen_module()
{
    static const kit::x11::ScreenModule module{kit::x11::Watch, kit::x11::Monitors};
    return &module;
}
