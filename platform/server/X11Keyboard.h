// The keyboard of an X11 display through xkbcommon: the keymap, the
// modifiers, and each key's bytes and codes as the kit sends them. Loaded
// at the first key event, so that a start that types nothing pays nothing.
// Server thread only.
#pragma once

#include "support/Owned.h"
#include "support/SupportDefs.h"

#include <string>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace kit::x11 {

class Keyboard
{
public:
    // Loads the keymap the first time; false when the server has no XKB.
    bool Ensure(xcb_connection_t* connection);
    // Whether event is one of XKB's; handles it if so.
    bool HandleEvent(const xcb_generic_event_t* event);
    // Turns on Compose sequences (the locale's table, read now) for text.
    void EnableCompose();

    struct Key
    {
        bool send = false;
        std::string bytes;
        int32 rawChar = 0;
        int32 key = 0;
    };
    // What a press or release of keycode sends (modifiers are read first).
    Key Translate(xcb_keycode_t keycode, bool down);
    // The kit's modifier bits now; state (the core event's mask) until the
    // keymap is loaded.
    uint32 Modifiers(uint16 state) const;

private:
    void Reload();
    xcb_connection_t* connection = nullptr;
    Owned<xkb_context, xkb_context_unref> context;
    Owned<xkb_keymap, xkb_keymap_unref> keymap;
    Owned<xkb_state, xkb_state_unref> state;
    Owned<xkb_compose_table, xkb_compose_table_unref> composeTable;
    Owned<xkb_compose_state, xkb_compose_state_unref> compose;
    int32 device = -1;
    uint8 firstEvent = 0;
    bool tried = false;
    bool leftShift = false, rightShift = false;
};

// The kit's modifiers for a core event's state mask.
uint32 CoreModifiers(uint16 state);

} // namespace kit::x11
