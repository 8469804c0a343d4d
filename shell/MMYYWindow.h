// The one year/month dialog of the program: shown over the window that
// asks for it, it applies a typed year and month to that window's view.
#pragma once

#include "app/Messenger.h"
#include "interface/Window.h"

class CalendarView;
class CalendarWindow;
class MMYYView;

// Bytes of a field that OK reads.
constexpr int32 kFieldTextLength = 20;

class MMYYWindow : public BWindow
{
public:
    explicit MMYYWindow(BRect frame);
    ~MMYYWindow() override;

    // Escape is Cancel, whichever part of the dialog has the focus.
    void DispatchMessage(BMessage* message, BHandler* target) override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    // Its title bar is never shown: a screen reader names it by what it asks.
    void DescribeAccessible(BAccessibleNode* node) const override;

    void SetMMYY();
    void SetTargetWindow(CalendarWindow* window);

    CalendarWindow* targetWindow;
    CalendarView* targetView;
    MMYYView* mmyyView;
    char monthText[kFieldTextLength + 1];
    char yearText[kFieldTextLength + 1];

private:
    // Tells whether targetWindow still exists, and locks it safely.
    BMessenger targetMessenger;
};
