// RandR as a module of its own, loaded when a shown window first asks for
// its screen (a menu opens, the screen changes size): a start places its
// window on the root window's geometry and maps none of xcb-randr. From
// then on the monitors come from RandR, and its screen changes are heard.
#pragma once

#include "support/SupportDefs.h"

#include <vector>
#include <xcb/xcb.h>

namespace kit::x11 {

struct ScreenModule
{
    // One monitor as RandR reports it, in root coordinates.
    struct Area
    {
        int x, y, width, height;
        bool primary;
    };
    // Asks for RandR's screen changes on root: the events' code, 0 where
    // the server has no RandR.
    uint8 (*watch)(xcb_connection_t* c, xcb_window_t root);
    // The active monitors (none without RandR or when it answers nothing).
    std::vector<Area> (*monitors)(xcb_connection_t* c, xcb_window_t root);
};

// The module beside the kit's own library, loaded at the first call; null
// (said once on stderr) when it cannot be.
const ScreenModule* LoadScreenModule();

} // namespace kit::x11

// The module's one entry point.
extern "C" const kit::x11::ScreenModule* kit_x11_screen_module();
