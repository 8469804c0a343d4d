// The keyboard state of the whole kit: which modifier keys are down and
// which keys are held. The display server writes it as events arrive; any
// thread may read it.
#pragma once

#include "support/SupportDefs.h"

struct key_info
{
    uint32 modifiers;
    // Bit (7 - k % 8) of byte k / 8 is set while key code k is held.
    uint8 key_states[16];
};

enum : uint32 {
    B_SHIFT_KEY = 0x1,
    B_COMMAND_KEY = 0x2,
    B_CONTROL_KEY = 0x4,
    B_CAPS_LOCK = 0x8,
    B_SCROLL_LOCK = 0x10,
    B_NUM_LOCK = 0x20,
    B_OPTION_KEY = 0x40,
    B_MENU_KEY = 0x80,
    B_LEFT_SHIFT_KEY = 0x100,
    B_RIGHT_SHIFT_KEY = 0x200,
    B_LEFT_COMMAND_KEY = 0x400,
    B_RIGHT_COMMAND_KEY = 0x800,
    B_LEFT_CONTROL_KEY = 0x1000,
    B_RIGHT_CONTROL_KEY = 0x2000,
    B_LEFT_OPTION_KEY = 0x4000,
    B_RIGHT_OPTION_KEY = 0x8000,
};

// B_BAD_VALUE for a null info.
KIT_EXPORT status_t get_key_info(key_info* info);
KIT_EXPORT uint32 modifiers();

namespace kit {
// For the display server.
void SetModifiers(uint32 modifiers);
// Key codes 0..127; others are ignored.
void SetKeyState(uint32 key, bool down);
void SetKeyInfo(const key_info& info);
} // namespace kit
