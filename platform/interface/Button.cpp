/*
 * Draws a push button and turns clicks and keys into Invoke calls. Pointer events go through
 * behavior, which decides what counts as pressed and as a click, and Update repaints only if the
 * pressed look changed. Once the button is in a window, the window's record says which button is
 * the default; wantsDefault carries the wish while there is no window. Disabling cancels a press
 * in progress, and Invoke itself refuses while disabled, so callers that skip the event methods
 * are covered too.
 */
#include "interface/Button.h"

#include "app/Message.h"
#include "interface/Font.h"
#include "interface/Window.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr rgb_color kFace = {236, 236, 236, 255};
constexpr rgb_color kPressedFace = {178, 178, 178, 255};
constexpr rgb_color kEdge = {96, 96, 96, 255};
constexpr rgb_color kBevelLight = {255, 255, 255, 255};
constexpr rgb_color kBevelDark = {168, 168, 168, 255};
constexpr rgb_color kText = {0, 0, 0, 255};
constexpr rgb_color kDisabledText = {150, 150, 150, 255};
constexpr rgb_color kDefaultRing = {64, 64, 64, 255};
constexpr rgb_color kFocusMark = {0, 0, 229, 255};
// The default button wears a ring this wide inside its frame.
constexpr float kDefaultInset = 2;

} // namespace

BButton::BButton(BRect frame, const char* name, const char* text, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , label(text != nullptr ? text : "")
{
    SetMessage(message);
}

BButton::~BButton()
{
    // The window keeps a plain pointer to its default button, which would dangle if it were not
    // cleared here.
    if (Window() != nullptr && Window()->DefaultButton() == this)
        Window()->SetDefaultButton(nullptr);
}

void BButton::SetLabel(const char* text)
{
    label = text != nullptr ? text : "";
    Invalidate();
}

void BButton::MakeDefault(bool flag)
{
    wantsDefault = flag;
    BWindow* window = Window();
    if (window == nullptr)
        return;
    BButton* old = window->DefaultButton();
    if (flag && old != this) {
        window->SetDefaultButton(this);
        if (old != nullptr) {
            // The replaced button loses its wish as well, or it would take the default back the
            // next time it is attached to a window.
            old->wantsDefault = false;
            old->Invalidate();
        }
    } else if (!flag && old == this) {
        // Only the current default can give up the role; MakeDefault(false) on another button
        // leaves the window's choice alone.
        window->SetDefaultButton(nullptr);
    }
    Invalidate();
}

bool BButton::IsDefault() const
{
    return Window() != nullptr ? Window()->DefaultButton() == this : wantsDefault;
}

void BButton::SetEnabled(bool on)
{
    if (enabled == on)
        return;
    enabled = on;
    // With held cleared, a later mouse-up completes no click, even if the button is enabled again
    // before the release.
    if (!on)
        behavior.Cancel();
    Invalidate();
}

void BButton::GetPreferredSize(float* width, float* height)
{
    font_height fh;
    GetFontHeight(&fh);
    // Either pointer may be null. A label 40.3 wide gives 41 + 20 = 61 and so the minimum of 75;
    // one 80.2 wide gives 81 + 20 = 101.
    if (width != nullptr)
        *width = std::max(75.0f, std::ceil(StringWidth(label.c_str())) + 20);
    if (height != nullptr)
        *height = std::ceil(fh.ascent + fh.descent) + 12;
}

void BButton::AttachedToWindow()
{
    BView::AttachedToWindow();
    if (Parent() != nullptr)
        SetViewColor(Parent()->ViewColor());
    if (wantsDefault)
        MakeDefault(true);
}

void BButton::DetachedFromWindow()
{
    behavior.Cancel();
    if (Window() != nullptr && Window()->DefaultButton() == this) {
        Window()->SetDefaultButton(nullptr);
        // Kept so that AttachedToWindow claims the default again if the button is put back into a
        // window.
        wantsDefault = true;
    }
    BView::DetachedFromWindow();
}

BHandler* BButton::DefaultTarget() const
{
    return Window();
}

void BButton::Update(bool wasPressed)
{
    if (behavior.IsPressed() != wasPressed)
        Invalidate();
}

void BButton::MouseDown(BPoint where)
{
    if (!enabled)
        return;
    bool was = behavior.IsPressed();
    behavior.Down(Bounds().Contains(where));
    // Keep the pointer's events while held, so a release outside is seen.
    SetMouseEventMask(B_POINTER_EVENTS);
    Update(was);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
    bool was = behavior.IsPressed();
    behavior.Move(Bounds().Contains(where));
    Update(was);
}

void BButton::MouseUp(BPoint where)
{
    bool was = behavior.IsPressed();
    bool clicked = behavior.Up(Bounds().Contains(where));
    Update(was);
    if (clicked && enabled)
        Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
    if (enabled && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
        Invoke();
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BButton::MakeFocus(bool focus)
{
    BView::MakeFocus(focus);
    Invalidate();
}

status_t BButton::Invoke(BMessage* message)
{
    if (!enabled)
        return B_NOT_ALLOWED;
    return BInvoker::Invoke(message);
}

void BButton::Draw(BRect)
{
    BRect r = Bounds();
    SetDrawingMode(B_OP_COPY);
    if (IsDefault()) {
        SetHighColor(kDefaultRing);
        StrokeRect(r);
        StrokeRect(r.InsetByCopy(1, 1));
        r.InsetBy(kDefaultInset, kDefaultInset);
    }
    bool pressed = behavior.IsPressed();
    SetHighColor(pressed ? kPressedFace : kFace);
    FillRect(r.InsetByCopy(1, 1));
    SetHighColor(kEdge);
    StrokeRect(r);
    // A bevel: light above and left, dark below and right; swapped when in.
    BRect in = r.InsetByCopy(1, 1);
    SetHighColor(pressed ? kBevelDark : kBevelLight);
    StrokeLine(BPoint(in.left, in.bottom - 1), BPoint(in.left, in.top));
    StrokeLine(BPoint(in.right - 1, in.top));
    SetHighColor(pressed ? kBevelLight : kBevelDark);
    StrokeLine(BPoint(in.left + 1, in.bottom), BPoint(in.right, in.bottom));
    StrokeLine(BPoint(in.right, in.top + 1));

    font_height fh;
    GetFontHeight(&fh);
    float width = StringWidth(label.c_str());
    // Width() is right minus left, so one is added to count the pixels. With r from 0 to 74 and a
    // label 40 wide, (75 - 40) / 2 = 17.5, which floors to x = 17. The line below centres the
    // text's height the same way, then adds the ascent to reach the baseline.
    float x = std::floor(r.left + (r.Width() + 1 - width) / 2);
    float y = std::floor(r.top + (r.Height() + 1 - (fh.ascent + fh.descent)) / 2 + fh.ascent);
    if (pressed) {
        x += 1;
        y += 1;
    }
    SetLowColor(pressed ? kPressedFace : kFace);
    SetHighColor(enabled ? kText : kDisabledText);
    DrawString(label.c_str(), BPoint(x, y));
    if (IsFocus() && Window() != nullptr && Window()->IsActive()) {
        // The keyboard's place: a line under the label.
        SetHighColor(kFocusMark);
        // r.bottom is the edge and r.bottom - 1 the bevel, so the mark goes no lower than the last
        // row of the face.
        float under = std::min(y + 2, r.bottom - 2);
        StrokeLine(BPoint(x, under), BPoint(x + width - 1, under));
    }
}
