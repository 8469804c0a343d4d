// The X11 server's input side as a module of its own, loaded at its first
// use: the keyboard through xkbcommon, the input method through
// xcb-imdkit, the cursor theme through xcb-cursor. A start that never types,
// never focuses a text field and never changes the cursor maps none of
// their libraries. The module holds only these; the server calls it through
// the interfaces below.
#pragma once

#include "app/KeyInfo.h"
#include "support/SupportDefs.h"

#include <string>
#include <xcb/xcb.h>

namespace kit::x11 {

// The keyboard: its keymap, its modifiers, and each key's bytes and codes
// as the kit sends them. Server thread only.
class Keyboard
{
public:
    virtual ~Keyboard() = default;
    // Loads the keymap the first time; false when the server has no XKB.
    virtual bool Ensure(xcb_connection_t* connection) = 0;
    // Whether event is one of XKB's; handles it if so.
    virtual bool HandleEvent(const xcb_generic_event_t* event) = 0;
    // Turns on Compose sequences (the locale's table, read now) for text.
    virtual void EnableCompose() = 0;

    struct Key
    {
        bool send = false;
        std::string bytes;
        int32 rawChar = 0;
        int32 key = 0;
    };
    // What a press or release of keycode sends (modifiers are read first).
    virtual Key Translate(xcb_keycode_t keycode, bool down) = 0;
    // The kit's modifier bits now; state (the core event's mask) until the
    // keymap is loaded.
    virtual uint32 Modifiers(uint16 state) const = 0;
};

// What an input method hands back to the server (on the server's thread).
class InputMethodClient
{
public:
    // A key the input method does not use, to be handled as typed.
    virtual void ForwardKey(const xcb_key_press_event_t* event, bool down) = 0;
    // Text the input method composed in window.
    virtual void Commit(xcb_window_t window, const std::string& text) = 0;

protected:
    ~InputMethodClient() = default;
};

// An XIM input method. Server thread only.
class InputMethod
{
public:
    virtual ~InputMethod() = default;
    // Whether event is the input method's own business (it took it).
    virtual bool Filter(xcb_generic_event_t* event) = 0;
    // Whether the input method takes the press in window (it answers later
    // through the client).
    virtual bool Takes(const xcb_key_press_event_t* event, xcb_window_t window, bool focused) = 0;
    virtual void Focus(xcb_window_t window, bool in) = 0;
    virtual void Forget(xcb_window_t window) = 0;
};

struct InputModule
{
    Keyboard* (*newKeyboard)();
    // Null when no input method is named (XMODIFIERS) or it cannot be asked.
    InputMethod* (*newInputMethod)(
        xcb_connection_t* connection, int screen, InputMethodClient* client);
    // The theme's arrow and hand; false when the theme could not be read.
    bool (*loadCursors)(xcb_connection_t* connection, xcb_screen_t* screen, xcb_cursor_t* cursors);
};

// The module beside the kit's own library, loaded at the first call; null
// (said once on stderr) when it cannot be.
const InputModule* LoadInputModule();

// The kit's modifiers for a core event's state mask.
inline uint32 CoreModifiers(uint16 state)
{
    uint32 r = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        r |= B_SHIFT_KEY;
    // Alt is the command key, as the menus' shortcuts expect; Ctrl too,
    // since that is where Linux users look for shortcuts.
    if (state & (XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL))
        r |= B_COMMAND_KEY;
    if (state & XCB_MOD_MASK_CONTROL)
        r |= B_CONTROL_KEY;
    if (state & XCB_MOD_MASK_4)
        r |= B_OPTION_KEY;
    if (state & XCB_MOD_MASK_LOCK)
        r |= B_CAPS_LOCK;
    if (state & XCB_MOD_MASK_2)
        r |= B_NUM_LOCK;
    return r;
}

} // namespace kit::x11

// The module's one entry point.
extern "C" const kit::x11::InputModule* kit_x11_input_module();
