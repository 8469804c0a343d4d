/*
 * Turns X key codes into the kit's bytes, key codes and modifier flags, using an xkbcommon keymap
 * and state read from the server. Ensure comes first: it sets up XKB, asks for its events and has
 * Reload read keymap and state. HandleEvent keeps both current, and Translate and Modifiers work
 * from them; without a state Translate returns an empty key and Modifiers falls back to the core
 * mask. EnableCompose adds dead keys and Compose sequences, and needs the context that Ensure
 * makes.
 */
#include "server/X11Keyboard.h"

#include "app/KeyInfo.h"
#include "support/InterfaceDefs.h"

#include <clocale>
#include <cstdlib>
// xcb's XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace kit::x11 {

namespace {

// A byte of 0 means the key is not special; Translate tests for that.
struct Special
{
    uint8 byte = 0;
    int32 key = 0;
};

// The kit's byte (and "key") for keys that type no text.
Special SpecialKey(xkb_keysym_t sym)
{
    auto same = [](uint8 b) { return Special{b, b}; };
    switch (sym) {
    case XKB_KEY_BackSpace:
        return same(B_BACKSPACE);
    case XKB_KEY_Tab:
    // Shift+Tab commonly arrives as ISO_Left_Tab, so it must map to the same byte.
    case XKB_KEY_ISO_Left_Tab:
    case XKB_KEY_KP_Tab:
        return same(B_TAB);
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return same(B_ENTER);
    case XKB_KEY_Escape:
        return same(B_ESCAPE);
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
        return same(B_DELETE);
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
        return same(B_LEFT_ARROW);
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
        return same(B_RIGHT_ARROW);
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        return same(B_UP_ARROW);
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        return same(B_DOWN_ARROW);
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        return same(B_HOME);
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        return same(B_END);
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior:
        return same(B_PAGE_UP);
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next:
        return same(B_PAGE_DOWN);
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert:
        return same(B_INSERT);
    default:
        // The F1 to F12 keysyms are consecutive: F5 gives B_F1_KEY + 4. All twelve share one byte,
        // so only key tells them apart.
        if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12)
            return {B_FUNCTION_KEY, int32(B_F1_KEY + (sym - XKB_KEY_F1))};
        return {};
    }
}

} // namespace

bool XkbKeyboard::Ensure(xcb_connection_t* c)
{
    // Set up once only: after a failure, later calls return false without asking the server again.
    if (state || tried)
        return state != nullptr;
    tried = true;
    connection = c;
    uint8 base = 0;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION,
            XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
            &base, nullptr))
        return false;
    // The server assigns this code at run time; HandleEvent recognises XKB events by it.
    firstEvent = base;
    device = xkb_x11_get_core_keyboard_device_id(c);
    context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (device < 0 || !context)
        return false;
    // The keymap follows the server's: a new keyboard or map, and every
    // change of the modifiers and groups, arrive as XKB events.
    constexpr uint16 kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY
        | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr uint16 kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
        | XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS
        | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS
        | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // The three modifier and three group parts that xkb_state_update_mask takes; the effective
    // values follow from them.
    constexpr uint16 kStateParts = XCB_XKB_STATE_PART_MODIFIER_BASE
        | XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_MODIFIER_LOCK
        | XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH
        | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details{};
    // Each pair is a mask of the bits to change and their new values, so equal masks switch
    // exactly those bits on.
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = kStateParts;
    details.stateDetails = kStateParts;
    xcb_xkb_select_events_aux(
        c, xcb_xkb_id_t(device), kEvents, 0, 0, kMapParts, kMapParts, &details);
    // Read after the events are selected, so a change made in between still arrives as an event.
    Reload();
    return state != nullptr;
}

void XkbKeyboard::Reload()
{
    // Both new objects are built before either member changes, so a failure at any step leaves a
    // matching keymap and state in place.
    Owned<xkb_keymap, xkb_keymap_unref> k(xkb_x11_keymap_new_from_device(
        context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!k)
        return; // keeps the old one
    // Starts from the device's current modifiers and groups, so a held Shift or a Caps Lock
    // survives the reload.
    Owned<xkb_state, xkb_state_unref> s(xkb_x11_state_new_from_device(k.get(), connection, device));
    if (!s)
        return;
    // The state refers to its keymap: the old state goes first.
    state = std::move(s);
    keymap = std::move(k);
}

bool XkbKeyboard::HandleEvent(const xcb_generic_event_t* e)
{
    // The top bit only marks events sent by a client, so it is masked off before comparing.
    if (!state || firstEvent == 0 || (e->response_type & 0x7f) != firstEvent)
        return false;
    // XKB's events share one code; the second byte says which.
    switch (e->pad0) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
        auto* n = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(e);
        if (n->deviceID == device && (n->changed & XCB_XKB_NKN_DETAIL_KEYCODES))
            Reload();
        break;
    }
    case XCB_XKB_MAP_NOTIFY: {
        auto* n = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(e);
        if (n->deviceID == device)
            Reload();
        break;
    }
    case XCB_XKB_STATE_NOTIFY: {
        auto* n = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(e);
        if (n->deviceID == device)
            xkb_state_update_mask(state.get(), n->baseMods, n->latchedMods, n->lockedMods,
                xkb_layout_index_t(n->baseGroup), xkb_layout_index_t(n->latchedGroup),
                xkb_layout_index_t(n->lockedGroup));
        break;
    }
    default:
        break;
    }
    return true;
}

void XkbKeyboard::EnableCompose()
{
    // Without a table a later call tries again; until one loads, Translate takes each key's plain
    // text.
    if (composeTable || !context)
        return;
    // The locale's table, as Xlib would read it: LC_ALL, LC_CTYPE, LANG.
    const char* locale = std::getenv("LC_ALL");
    // A variable that is set but empty counts as unset, and the next one is tried.
    if (!locale || !*locale)
        locale = std::getenv("LC_CTYPE");
    if (!locale || !*locale)
        locale = std::getenv("LANG");
    if (!locale || !*locale)
        locale = "C";
    composeTable.reset(
        xkb_compose_table_new_from_locale(context.get(), locale, XKB_COMPOSE_COMPILE_NO_FLAGS));
    if (composeTable)
        compose.reset(xkb_compose_state_new(composeTable.get(), XKB_COMPOSE_STATE_NO_FLAGS));
}

uint32 XkbKeyboard::Modifiers(uint16 core) const
{
    // The core mask matters only here; once there is a state it is ignored, which is why Translate
    // can pass 0.
    if (!state)
        return CoreModifiers(core);
    auto on = [this](const char* name) {
        return xkb_state_mod_name_is_active(state.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    uint32 r = 0;
    if (on(XKB_MOD_NAME_SHIFT))
        r |= B_SHIFT_KEY | (leftShift ? uint32(B_LEFT_SHIFT_KEY) : 0u)
            | (rightShift ? uint32(B_RIGHT_SHIFT_KEY) : 0u);
    // Ctrl sets both command and control, Alt command alone.
    if (on(XKB_MOD_NAME_ALT) || on(XKB_MOD_NAME_CTRL))
        r |= B_COMMAND_KEY;
    if (on(XKB_MOD_NAME_CTRL))
        r |= B_CONTROL_KEY;
    if (on(XKB_MOD_NAME_LOGO))
        r |= B_OPTION_KEY;
    if (on(XKB_MOD_NAME_CAPS))
        r |= B_CAPS_LOCK;
    if (on(XKB_MOD_NAME_NUM))
        r |= B_NUM_LOCK;
    return r;
}

Keyboard::Key XkbKeyboard::Translate(xcb_keycode_t code, bool down)
{
    Key k;
    if (!state)
        return k;
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state.get(), code);
    // The modifier state does not say which Shift is down, so the side is remembered here for
    // Modifiers, which reports it only while Shift is active.
    if (sym == XKB_KEY_Shift_L)
        leftShift = down;
    else if (sym == XKB_KEY_Shift_R)
        rightShift = down;
    const uint32 mods = Modifiers(0);
    // Special keys are sent on press and release alike, before Compose sees them; a press also
    // drops a half-typed sequence.
    if (Special s = SpecialKey(sym); s.byte != 0) {
        if (compose && down)
            xkb_compose_state_reset(compose.get());
        k.send = true;
        k.bytes.assign(1, char(s.byte));
        k.rawChar = s.byte;
        k.key = s.key;
        return k;
    }
    // Shortcuts and releases name the key by its unshifted character.
    auto unshifted = [&]() -> uint32 {
        const xkb_keysym_t* syms = nullptr;
        const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), code);
        // Level 0 is the unshifted one in the key's current layout: Ctrl+Shift+A gives 'a', 97.
        // The symbols belong to the keymap and are not freed.
        if (xkb_keymap_key_get_syms_by_level(keymap.get(), code, layout, 0, &syms) < 1)
            return 0;
        return xkb_keysym_to_utf32(syms[0]);
    };
    if (!down || (mods & (B_COMMAND_KEY | B_CONTROL_KEY))) {
        const uint32 c = unshifted();
        // Only ASCII fits the single byte sent here; for others, such as the release of an é key,
        // send is not set.
        if (c == 0 || c >= 0x80)
            return k;
        k.send = true;
        k.bytes.assign(1, char(c));
        k.rawChar = k.key = int32(c);
        return k;
    }
    char text[64] = {};
    if (compose) {
        // Only presses without command or control get here, so releases never advance a sequence.
        // A dead acute leaves it composing and sends nothing; a following e completes it as é.
        xkb_compose_state_feed(compose.get(), sym);
        switch (xkb_compose_state_get_status(compose.get())) {
        case XKB_COMPOSE_COMPOSING:
            return k; // the sequence goes on
        case XKB_COMPOSE_CANCELLED:
            // The key that breaks a sequence is swallowed with it; the reset lets the next key
            // start afresh.
            xkb_compose_state_reset(compose.get());
            return k;
        case XKB_COMPOSE_COMPOSED:
            xkb_compose_state_get_utf8(compose.get(), text, sizeof text);
            xkb_compose_state_reset(compose.get());
            break;
        case XKB_COMPOSE_NOTHING:
            xkb_state_key_get_utf8(state.get(), code, text, sizeof text);
            break;
        }
    } else {
        xkb_state_key_get_utf8(state.get(), code, text, sizeof text);
    }
    // Unsigned, because a UTF-8 lead byte such as 0xC3 could be negative as a char and pass for a
    // control character below.
    const unsigned char first = static_cast<unsigned char>(text[0]);
    // Control characters other than the special keys type nothing.
    if (first == 0 || first < 0x20 || first == 0x7f)
        return k;
    k.send = true;
    k.bytes = text;
    // Only ASCII text has a code here: 'a' gives 97, while é, whose first byte is 0xC3, gives 0
    // and travels in bytes alone.
    k.rawChar = k.key = first < 0x80 ? first : 0;
    return k;
}

} // namespace kit::x11
