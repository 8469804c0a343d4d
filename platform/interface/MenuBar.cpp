#include "interface/MenuBar.h"

#include "interface/MenuItem.h"
#include "interface/MenuLook.h"
#include "interface/MenuTracker.h"
#include "interface/Window.h"

using kit::MenuLook;

BMenuBar::BMenuBar(
    BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout, resizeToFit)
    , tracker(std::make_unique<kit::MenuTracker>(this))
{ }

BMenuBar::~BMenuBar()
{
    tracker->Close();
}

void BMenuBar::AttachedToWindow()
{
    BMenu::AttachedToWindow();
    if (ResizesToFit()) {
        float width, height;
        GetPreferredSize(&width, &height);
        float across
            = Parent() != nullptr ? Parent()->Bounds().Width() : Window()->Bounds().Width();
        MoveTo(Frame().left, Frame().top);
        ResizeTo(Layout() == B_ITEMS_IN_ROW ? across - Frame().left : width - 1, height - 1);
    }
    if (Window()->KeyMenuBar() == nullptr)
        Window()->SetKeyMenuBar(this);
}

void BMenuBar::DetachedFromWindow()
{
    tracker->Close();
    if (Window() != nullptr && Window()->KeyMenuBar() == this)
        Window()->SetKeyMenuBar(nullptr);
    BMenu::DetachedFromWindow();
}

bool BMenuBar::IsTracking() const
{
    return tracker->IsOpen();
}

void BMenuBar::OpenMenu(int32 index)
{
    tracker->Open(index);
}

void BMenuBar::MouseDown(BPoint where)
{
    int32 index = IndexAt(where);
    if (index >= 0)
        tracker->Open(index);
}

void BMenuBar::Draw(BRect updateRect)
{
    BMenu::Draw(updateRect);
    // A light line along the top and a shadow along the bottom set the bar
    // off from the window's contents.
    BRect bounds = Bounds();
    SetHighColor(MenuLook::kLight);
    StrokeLine(BPoint(bounds.left, bounds.top), BPoint(bounds.right, bounds.top));
    SetHighColor(MenuLook::kShadow);
    StrokeLine(BPoint(bounds.left, bounds.bottom), BPoint(bounds.right, bounds.bottom));
}
