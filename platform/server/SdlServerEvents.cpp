/*
 * Turns SDL's events into kit messages and posts them to the client of the surface they concern.
 * Handle sorts an event by type and finds the surface, by window id or through KeyTarget for keys
 * and text; with no surface the event is dropped. Window events also update the position, size and
 * focus kept here, and repeats of a known position or size post nothing. A typed character comes
 * from SDL_TEXTINPUT and a shortcut from SDL_KEYDOWN, so the modifier tests of those two cases
 * must stay opposites, or keys arrive twice or not at all.
 */
#include "server/SdlServerImpl.h"

#include "app/AppDefs.h"
#include "app/Clock.h"
#include "app/KeyInfo.h"
#include "app/Message.h"
#include "interface/InterfaceDefs.h"

#include <cstring>

namespace kit::sdl {

// Reads the state at the time of the call, not the one stored in an event. One key may set several
// bits: left Shift gives B_SHIFT_KEY and B_LEFT_SHIFT_KEY, Ctrl gives B_COMMAND_KEY and
// B_CONTROL_KEY, while Alt gives B_COMMAND_KEY alone.
uint32 Modifiers()
{
    SDL_Keymod m = SDL_GetModState();
    uint32 r = 0;
    if (m & KMOD_SHIFT)
        r |= B_SHIFT_KEY | ((m & KMOD_LSHIFT) ? uint32(B_LEFT_SHIFT_KEY) : 0u)
            | ((m & KMOD_RSHIFT) ? uint32(B_RIGHT_SHIFT_KEY) : 0u);
    // Alt is the command key, as the menus' shortcuts expect; Ctrl too,
    // since that is where Linux users look for shortcuts.
    if (m & (KMOD_ALT | KMOD_CTRL))
        r |= B_COMMAND_KEY;
    if (m & KMOD_CTRL)
        r |= B_CONTROL_KEY;
    if (m & KMOD_GUI)
        r |= B_OPTION_KEY;
    if (m & KMOD_CAPS)
        r |= B_CAPS_LOCK;
    if (m & KMOD_NUM)
        r |= B_NUM_LOCK;
    return r;
}

// Translates bit by bit because SDL orders its mask left, middle, right: left and right held is 5
// in SDL and becomes primary plus secondary. Further buttons are dropped.
uint32 Buttons(uint32 sdl)
{
    uint32 b = 0;
    if (sdl & SDL_BUTTON_LMASK)
        b |= B_PRIMARY_MOUSE_BUTTON;
    if (sdl & SDL_BUTTON_RMASK)
        b |= B_SECONDARY_MOUSE_BUTTON;
    if (sdl & SDL_BUTTON_MMASK)
        b |= B_TERTIARY_MOUSE_BUTTON;
    return b;
}

namespace {

// The kit's byte for keys that type no text; 0 for the others.
uint8 SpecialKey(SDL_Keycode k)
{
    switch (k) {
    case SDLK_BACKSPACE:
        return B_BACKSPACE;
    case SDLK_TAB:
        return B_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return B_ENTER;
    case SDLK_ESCAPE:
        return B_ESCAPE;
    case SDLK_DELETE:
        return B_DELETE;
    case SDLK_LEFT:
        return B_LEFT_ARROW;
    case SDLK_RIGHT:
        return B_RIGHT_ARROW;
    case SDLK_UP:
        return B_UP_ARROW;
    case SDLK_DOWN:
        return B_DOWN_ARROW;
    case SDLK_HOME:
        return B_HOME;
    case SDLK_END:
        return B_END;
    case SDLK_PAGEUP:
        return B_PAGE_UP;
    case SDLK_PAGEDOWN:
        return B_PAGE_DOWN;
    case SDLK_INSERT:
        return B_INSERT;
    default:
        // SDL numbers F1 to F12 consecutively, so a range test is enough. They all share one byte,
        // and F13 upwards gives 0.
        return (k >= SDLK_F1 && k <= SDLK_F12) ? B_FUNCTION_KEY : 0;
    }
}

} // namespace

void SdlServer::PostMouse(Surf* s, uint32 what, int x, int y, int32 clicks)
{
    int gx = 0, gy = 0;
    // Only the button mask is used; the pointer position may have moved on since the event, so the
    // coordinates come from the arguments.
    uint32 b = SDL_GetGlobalMouseState(&gx, &gy);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(s->window, &wx, &wy);
    auto* m = new BMessage(what);
    m->AddInt64("when", MonotonicNow());
    m->AddPoint("where", BPoint(x, y));
    // Window origin plus local point: a window at (200, 100) hit at (15, 20) gives (215, 120).
    m->AddPoint("screen_where", BPoint(wx + x, wy + y));
    m->AddInt32("buttons", int32(Buttons(b)));
    m->AddInt32("modifiers", int32(Modifiers()));
    if (what == B_MOUSE_DOWN)
        m->AddInt32("clicks", clicks);
    s->Post(m);
}

void SdlServer::PostKey(Surf* s, uint32 what, const std::string& bytes, int32 raw, uint32 mods)
{
    auto* m = new BMessage(what);
    m->AddInt64("when", MonotonicNow());
    m->AddString("bytes", bytes.c_str());
    m->AddInt32("raw_char", raw);
    m->AddInt32("key", raw);
    m->AddInt32("modifiers", int32(mods));
    s->Post(m);
}

void SdlServer::HandleWindowEvent(Surf* s, const SDL_WindowEvent& e)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        s->Post(new BMessage(kMsgSurfaceExposed));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (e.data1 != s->w || e.data2 != s->h) {
            s->w = e.data1;
            s->h = e.data2;
            auto* m = new BMessage(kMsgSurfaceResized);
            m->AddInt32("width", e.data1);
            m->AddInt32("height", e.data2);
            s->Post(m);
        }
        break;
    case SDL_WINDOWEVENT_MOVED:
        // The first move event after showing is consumed without a message and leaves x and y
        // alone. If (100, 100) was asked for and (104, 128) is reported, the window is sent back
        // to (100, 100); the event that follows then matches and posts nothing.
        if (s->placementPending && s->shown) {
            s->placementPending = false;
            if (e.data1 != s->x || e.data2 != s->y)
                SDL_SetWindowPosition(s->window, s->x, s->y);
        } else if (s->shown && (e.data1 != s->x || e.data2 != s->y)) {
            s->x = e.data1;
            s->y = e.data2;
            auto* m = new BMessage(kMsgSurfaceMoved);
            m->AddPoint("where", BPoint(e.data1, e.data2));
            s->Post(m);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        if (s->spec.closable)
            s->Post(new BMessage(B_QUIT_REQUESTED));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        bool gained = e.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        // A popup's focus loss finds no owner and changes nothing; a gain posts an activation only
        // if the owner did not already hold the keyboard.
        if (s->spec.kind == SurfaceKind::Popup) {
            // X may hand the focus to a popup as it maps: its keys belong to
            // the owner window, which stays the active one.
            Surf* owner = gained ? Find(s->spec.owner) : nullptr;
            if (owner != nullptr && keyTarget != owner) {
                keyTarget = owner;
                auto* m = new BMessage(kMsgSurfaceActivated);
                m->AddBool("active", true);
                owner->Post(m);
            }
            break; // popups never hold the keyboard
        }
        // A loss clears keyTarget only if this window still holds it, so when the next window's
        // gain is handled first, the late loss does not take the keyboard away from it.
        if (gained)
            keyTarget = s;
        else if (keyTarget == s)
            keyTarget = nullptr;
        auto* m = new BMessage(kMsgSurfaceActivated);
        m->AddBool("active", gained);
        s->Post(m);
        break;
    }
    case SDL_WINDOWEVENT_LEAVE: {
        // Tells the window the pointer has gone: a move outside its bounds.
        int x = 0, y = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(s->window, &wx, &wy);
        // Local coordinates may be negative here: pointer at x 190 and window at x 200 give -10.
        PostMouse(s, B_MOUSE_MOVED, x - wx, y - wy, 0);
        break;
    }
    default:
        break;
    }
}

void SdlServer::Handle(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (Surf* s = ByWindow(e.window.windowID))
            HandleWindowEvent(s, e.window);
        break;
    case SDL_MOUSEMOTION:
        if (Surf* s = ByWindow(e.motion.windowID))
            PostMouse(s, B_MOUSE_MOVED, e.motion.x, e.motion.y, 0);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (Surf* s = ByWindow(e.button.windowID)) {
            // With no window manager nobody gives the keyboard to a clicked
            // window; take it (popups never do).
            if (s->spec.kind != SurfaceKind::Popup && !s->spec.avoidFocus)
                SDL_SetWindowInputFocus(s->window);
            PostMouse(s, B_MOUSE_DOWN, e.button.x, e.button.y, e.button.clicks);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (Surf* s = ByWindow(e.button.windowID))
            PostMouse(s, B_MOUSE_UP, e.button.x, e.button.y, 0);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Surf* s = KeyTarget(e.key.windowID);
        if (!s)
            break;
        SDL_Keycode k = e.key.keysym.sym;
        // Tested before the ASCII range, since Backspace, Tab, Enter, Escape and Delete have
        // keycodes below 0x80 too.
        uint8 special = SpecialKey(k);
        uint32 mods = Modifiers();
        SetModifiers(mods);
        uint32 what = e.type == SDL_KEYDOWN ? B_KEY_DOWN : B_KEY_UP;
        if (special) {
            PostKey(s, what, std::string(1, char(special)), special, mods);
        } else if (k > 0 && k < 0x80
            && (e.type == SDL_KEYUP || (mods & (B_COMMAND_KEY | B_CONTROL_KEY)))) {
            // Text arrives as SDL_TEXTINPUT; shortcuts and releases do not.
            PostKey(s, what, std::string(1, char(k)), int32(k), mods);
        }
        break;
    }
    case SDL_TEXTINPUT: {
        Surf* s = KeyTarget(e.text.windowID);
        const uint32 mods = Modifiers();
        // With Command or Control held the key press has already been posted by SDL_KEYDOWN;
        // posting its text as well would double it.
        if (!s || (mods & (B_COMMAND_KEY | B_CONTROL_KEY)))
            break;
        SetModifiers(mods);
        // The length is bounded by SDL's fixed array, so a missing terminator cannot lead the read
        // past it.
        std::string text(e.text.text, strnlen(e.text.text, sizeof e.text.text));
        unsigned char c = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
        // One message carries the whole text. "é" starts with byte 0xC3, so its raw value is 0,
        // while "a" gives 97; empty text gives 0 as well.
        PostKey(s, B_KEY_DOWN, text, c < 0x80 ? c : 0, mods);
        break;
    }
    default:
        break;
    }
}

} // namespace kit::sdl
