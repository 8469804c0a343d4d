// What the pointer has done to a push control (hovered, held, pressed),
// apart from drawing it: the control asks Pressed() to pick its look.
#pragma once

namespace kit {

class ButtonBehavior
{
public:
    // A mouse-down; only one inside the control arms it.
    void Down(bool inside)
    {
        held = inside;
        hovered = inside;
    }
    void Move(bool inside) { hovered = inside; }
    // A mouse-up: true when it completes a click (down and up both inside).
    bool Up(bool inside)
    {
        bool clicked = held && inside;
        held = false;
        hovered = inside;
        return clicked;
    }
    // The control lost the pointer for good (window hidden, view removed).
    void Cancel()
    {
        held = false;
        hovered = false;
    }

    bool IsHovered() const { return hovered; }
    bool IsHeld() const { return held; }
    // Drawn pushed in while held with the pointer still over it.
    bool IsPressed() const { return held && hovered; }

private:
    bool hovered = false;
    bool held = false;
};

} // namespace kit
