// A window like the calendar program's for replicant tests: the view below a
// 20-pixel strip, its dragger in the bottom-left corner.
#pragma once

#include "CalendarView.h"

#include "interface/Dragger.h"
#include "interface/Headless.h"
#include "interface/Window.h"

#include <gtest/gtest.h>

inline CalendarView* OpenCalendarSource(
    BWindow** window, BRect frame, const char* title, int32 month, int32 year)
{
    BWindow* source = new BWindow(frame, title, B_TITLED_WINDOW, 0);
    source->Lock();
    BRect viewFrame = source->Bounds();
    viewFrame.top = 20;
    auto* view = new CalendarView(viewFrame, "CalendarView", month, year);
    source->AddChild(view);
    const BRect b = view->Bounds();
    view->AddChild(new BDragger(BRect(b.left, b.bottom - 7, b.left + 7, b.bottom), view,
        B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW));
    source->Unlock();
    source->Show();
    EXPECT_TRUE(kit::headless::WaitIdle());
    *window = source;
    return view;
}
