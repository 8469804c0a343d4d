// The keyboard of an X11 display through xkbcommon (in the input module):
// the keymap, the modifiers, and each key's bytes and codes as the kit
// sends them.
#pragma once

#include "server/X11InputModule.h"
#include "support/Owned.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace kit::x11 {

class XkbKeyboard final : public Keyboard
{
public:
    bool Ensure(xcb_connection_t* connection) override;
    bool HandleEvent(const xcb_generic_event_t* event) override;
    void EnableCompose() override;
    Key Translate(xcb_keycode_t keycode, bool down) override;
    uint32 Modifiers(uint16 state) const override;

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

} // namespace kit::x11
