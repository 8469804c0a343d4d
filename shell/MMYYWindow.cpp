/*
 * Aims one reusable dialog at a calendar window, then writes the typed year and month into that
 * window's view. SetTargetWindow has to come first: it fills the fields from the view and keeps
 * the messenger by which SetMMYY later learns whether the window is still open. OK applies the
 * fields and hides the dialog, Cancel only hides it, so it lives on for the next target.
 */
#include "MMYYWindow.h"

#include "CalendarView.h"
#include "CalendarWindow.h"
#include "MMYYTextView.h"
#include "MMYYView.h"
#include "YearMonthText.h"

#include "app/Application.h"
#include "app/Message.h"
#include "interface/Accessible.h"
#include "server/Server.h"
#include "support/InterfaceDefs.h"

#include <cstdio>
#include <cstring>

void MMYYWindow::DescribeAccessible(BAccessibleNode* node) const
{
    BWindow::DescribeAccessible(node);
    if (mmyyView != nullptr)
        node->name = mmyyView->Name();
}

MMYYWindow::MMYYWindow(BRect frame)
    : BWindow(frame, "MMYY", B_BORDERED_WINDOW, B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE,
        B_CURRENT_WORKSPACE)
    , targetWindow(nullptr)
    , targetView(nullptr)
    , mmyyView(nullptr)
    , monthText{}
    , yearText{}
{
    mmyyView = new MMYYView(Bounds());
    AddChild(mmyyView);
    be_app->SetCursor(B_HAND_CURSOR);
}

MMYYWindow::~MMYYWindow() = default;

void MMYYWindow::DispatchMessage(BMessage* message, BHandler* target)
{
    const char* bytes = nullptr;
    if (message->what == B_KEY_DOWN && message->FindString("bytes", &bytes) == B_OK
        && bytes != nullptr && bytes[0] == B_ESCAPE && bytes[1] == '\0') {
        // Posted, so that Escape ends in the same case of MessageReceived as any other
        // kCancelCommand; the return keeps the key from the focused field.
        PostMessage(kCancelCommand);
        return;
    }
    BWindow::DispatchMessage(message, target);
}

void MMYYWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kOkCommand:
        SetMMYY();
        Hide();
        break;
    case kCancelCommand:
    case kit::kMsgSurfaceCloseRequested: // a window manager's close is Cancel
        Hide();
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

bool MMYYWindow::QuitRequested()
{
    return true;
}

void MMYYWindow::SetTargetWindow(CalendarWindow* window)
{
    Lock();
    targetWindow = window;
    // The pointer may already be stale, so nothing is read through it until LockTarget succeeds.
    // If that fails, targetView stays null and the fields show the texts left in the buffers by
    // the last use.
    targetMessenger = OpenCalendarWindow(window);
    targetView = nullptr;
    // The view's numbers belong to its window's thread: read them under its
    // lock (dialog first, then the window, as everywhere).
    if (targetMessenger.LockTarget()) {
        targetView = window->calendarView;
        std::snprintf(yearText, sizeof yearText, "%ld", static_cast<long>(targetView->year));
        std::snprintf(monthText, sizeof monthText, "%ld", static_cast<long>(targetView->month));
        window->Unlock();
    }
    mmyyView->yyView->SetText(yearText, static_cast<int32>(std::strlen(yearText)));
    mmyyView->mmView->SetText(monthText, static_cast<int32>(std::strlen(monthText)));
    // Ready for typing: the year field has the focus, its text selected.
    mmyyView->yyView->MakeFocus(true);
    mmyyView->yyView->SelectAll();
    Unlock();
}

void MMYYWindow::SetMMYY()
{
    mmyyView->yyView->GetText(0, kFieldTextLength, yearText);
    mmyyView->mmView->GetText(0, kFieldTextLength, monthText);

    // A window that has closed since the dialog was aimed at it is left
    // alone; the dialog then only hides itself.
    if (targetView == nullptr || !targetMessenger.LockTarget())
        return;
    targetWindow->Hide();
    // Each field is judged alone: "2000" with month "13" sets the year to 2000 and keeps the old
    // month.
    ApplyYearText(yearText, &targetView->year);
    ApplyMonthText(monthText, &targetView->month);
    targetView->CheckThisYearMonth();
    targetView->Invalidate();
    targetWindow->Unlock();

    // The lock was given up after the changes and the window may have closed since, so it is
    // checked again before Show.
    if (targetMessenger.LockTarget()) {
        targetWindow->Show();
        targetWindow->Unlock();
    }
}
