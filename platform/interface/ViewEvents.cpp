// BView's hooks and input: the empty defaults, the keyboard focus and
// moving it with Tab.
#include "interface/View.h"

#include "app/KeyInfo.h"
#include "app/Message.h"
#include "interface/Accessible.h"
#include "interface/Canvas.h"
#include "interface/Window.h"

#include <algorithm>
#include <vector>

// Gives the view hooks that do nothing unless overridden, and the shared handling of focus and
// input. Tab in KeyDown asks kit::NextNavigable for a neighbour in tree order and calls its
// MakeFocus, which records the new focus in the window and tells the old view to give it up. The
// focus is held by the window alone, so IsFocus just compares pointers. Wheel messages climb the
// parents until a view without one hands them to BHandler.
void BView::AttachedToWindow()
{ }
void BView::AllAttached()
{ }
void BView::DetachedFromWindow()
{ }
void BView::AllDetached()
{ }
void BView::Draw(BRect)
{ }
void BView::Pulse()
{ }
void BView::FrameResized(float, float)
{ }
void BView::FrameMoved(BPoint)
{ }
void BView::MouseDown(BPoint)
{ }
void BView::MouseUp(BPoint)
{ }
void BView::MouseMoved(BPoint, uint32, const BMessage*)
{ }
void BView::KeyUp(const char*, int32)
{ }
void BView::WindowActivated(bool)
{ }

void BView::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && bytes && bytes[0] == B_TAB && window) {
        BView* next = kit::NextNavigable(this, (modifiers() & B_SHIFT_KEY) != 0);
        if (next && next != this)
            next->MakeFocus(true);
    }
}

void BView::MakeFocus(bool focus)
{
    if (!window || window->IsOffscreen())
        return;
    if (focus) {
        BView* old = window->CurrentFocus();
        if (old == this)
            return;
        // Set before the old view is told, so its MakeFocus(false) no longer finds itself as the
        // focus and does not clear the new one.
        window->SetFocusView(this);
        if (old)
            old->MakeFocus(false);
        if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink())
            sink->FocusChanged(window, {this});
    } else if (window->CurrentFocus() == this) {
        window->SetFocusView(nullptr);
    }
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
    if (!window || window->IsOffscreen())
        return B_ERROR;
    window->SetEventMask(this, mask, options);
    return B_OK;
}

bool BView::IsFocus() const
{
    return window && window->CurrentFocus() == this;
}

void BView::MessageReceived(BMessage* message)
{
    // A wheel turned over a part of a view (a header, a handle) belongs to
    // the view that holds it.
    if (message->what == B_MOUSE_WHEEL_CHANGED && parent != nullptr) {
        parent->MessageReceived(message);
        return;
    }
    BHandler::MessageReceived(message);
}

namespace kit {

BView* NextNavigable(BView* from, bool backward)
{
    BWindow* w = from ? from->Window() : nullptr;
    if (!w || !w->MainCanvas())
        return nullptr;
    std::vector<BView*> order;
    struct Walk
    {
        static void Collect(BView* v, std::vector<BView*>& out)
        {
            // Returning here leaves out the hidden view's whole subtree.
            if (v->IsHidden())
                return;
            if (v->Flags() & B_NAVIGABLE)
                out.push_back(v);
            for (int32 i = 0; i < v->CountChildren(); ++i)
                Collect(v->ChildAt(i), out);
        }
    };
    Walk::Collect(w->MainCanvas()->Root(), order);
    if (order.empty())
        return nullptr;
    auto it = std::find(order.begin(), order.end(), from);
    // A starting view that is hidden or not navigable is not in the list, so the search enters at
    // one end.
    if (it == order.end())
        return backward ? order.back() : order.front();
    size_t i = size_t(it - order.begin());
    size_t n = order.size();
    // Adding n first keeps the unsigned index from wrapping below zero: i = 0 of 3 going backward
    // gives (0 + 3 - 1) % 3 = 2.
    return order[backward ? (i + n - 1) % n : (i + 1) % n];
}

} // namespace kit
