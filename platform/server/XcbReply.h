// Owners for what xcb hands the caller to free (replies, errors, events),
// so that no path out of a function forgets one.
#pragma once

#include "support/Owned.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace kit {

inline void FreeXcb(void* p)
{
    std::free(p);
}

template <typename T> using XcbReply = Owned<T, FreeXcb>;
using XcbError = XcbReply<xcb_generic_error_t>;

// Waits until the server has handled every request sent before: a reply
// comes back only after them.
inline void RoundTrip(xcb_connection_t* c)
{
    XcbReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace kit
