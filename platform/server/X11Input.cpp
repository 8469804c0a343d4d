// The X11 server's side of the input module: the keyboard made at the first
// key, Compose and the input method when a text field first takes the
// keyboard, and what the input method hands back.
#include "app/KeyInfo.h"
#include "server/ServerEvents.h"
#include "server/X11ServerImpl.h"
#include "support/InterfaceDefs.h"

namespace kit::x11 {

Keyboard* X11Server::KeyboardNow()
{
    if (!keyboard) {
        const InputModule* module = LoadInputModule();
        if (!module)
            return nullptr;
        keyboard.reset(module->newKeyboard());
    }
    return keyboard->Ensure(c) ? keyboard.get() : nullptr;
}

uint32 X11Server::ModifiersOf(uint16 state) const
{
    return keyboard ? keyboard->Modifiers(state) : CoreModifiers(state);
}

void X11Server::PointerSeen()
{
    if (pointerSeen)
        return;
    pointerSeen = true;
    if (cursorShape != CursorShape::Default)
        ApplyCursorLocked();
}

void X11Server::StartInputMethod()
{
    if (Keyboard* kb = KeyboardNow())
        kb->EnableCompose();
    if (inputMethod)
        return;
    if (const InputModule* module = LoadInputModule())
        inputMethod.reset(module->newInputMethod(c, screenNumber, this));
}

void X11Server::ForwardKey(const xcb_key_press_event_t* e, bool down)
{
    HandleKeyHere(e, down);
}

void X11Server::Commit(xcb_window_t window, const std::string& text)
{
    Surf* s = ByWindow(window);
    if (!s || text.empty())
        return;
    // Composed text arrives as one key press carrying all of it.
    const unsigned char first = static_cast<unsigned char>(text[0]);
    const int32 raw = first < 0x80 ? first : 0;
    s->Post(events::Key(B_KEY_DOWN, text, raw, raw, modifiers()));
}

} // namespace kit::x11
