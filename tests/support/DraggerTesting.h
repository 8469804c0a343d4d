// Reaching a replicant's dragger as a user would: its handle on screen and
// the menu a click on the handle opens.
#pragma once

#include "Waiting.h"

#include "interface/Dragger.h"
#include "interface/Headless.h"
#include "interface/ReplicantMenu.h"
#include "interface/View.h"
#include "interface/Window.h"

#include <gtest/gtest.h>

#include <cmath>

// The dragger among a replicant's children; the replicant's window locked.
inline BDragger* DraggerOf(BView* replicant)
{
    for (int32 i = 0; i < replicant->CountChildren(); ++i)
        if (auto* dragger = dynamic_cast<BDragger*>(replicant->ChildAt(i)))
            return dragger;
    return nullptr;
}

// A point well inside the handle of a view whose screen frame is r: the
// handle is the view's bottom-left 8 x 8.
inline BPoint Handle(BRect r)
{
    return BPoint(r.left + 3, r.bottom - 3);
}

// The middle pixel of r.
inline BPoint Center(BRect r)
{
    return BPoint(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
}

// Clicks the dragger's handle with `buttons`, then the item at `index` of
// the menu that opens. The caller waits for what the item does.
inline testing::AssertionResult ChooseFromDraggerMenu(
    BWindow* window, BDragger* dragger, int32 index, uint32 buttons = B_PRIMARY_MOUSE_BUTTON)
{
    const BPoint handle
        = Handle(WithLock(window, [&] { return dragger->ConvertToScreen(dragger->Bounds()); }));
    kit::headless::Click(int(handle.x), int(handle.y), buttons);
    if (!kit::headless::WaitIdle())
        return testing::AssertionFailure() << "the click on the handle was never served";
    BRect item;
    const bool open = WithLock(window, [&] {
        if (dragger->Menu() == nullptr)
            return false;
        item = dragger->Menu()->ItemFrame(index);
        return true;
    });
    if (!open)
        return testing::AssertionFailure() << "no menu opened on the handle";
    const BPoint at = Center(item);
    kit::headless::Click(int(at.x), int(at.y));
    return testing::AssertionSuccess();
}
