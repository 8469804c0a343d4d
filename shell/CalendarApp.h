// The program's application object: opens and cascades the calendar
// windows, owns the one year/month dialog, counts the open windows and ends
// the program after the last one closes.
#pragma once

#include "app/Application.h"
#include "support/Rect.h"

#include <atomic>

class MMYYWindow;

// Where the k-th window (k = windows open at that moment) opens on a
// screen: 20 right and 20 down per window from (120, 40)-(320, 220), and
// back at the start when the next place would leave the screen.
BRect CascadeFrame(int32 k, BRect screenFrame);
// The dialog's frame on a screen: (0, 0)-(175, 75) centred across, 25
// above the vertical centre.
BRect DialogFrame(BRect screenFrame);

// Start-up found no font for the edition's language: the running program
// tells the user in an alert, once (a program started from the desktop's
// menu has no terminal for its stderr). Any thread, before or after the
// application runs.
void WarnOfMissingFont();

class CalendarApplication : public BApplication
{
public:
    CalendarApplication(int32 month, int32 year);
    ~CalendarApplication() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void AboutRequested() override;

    void NewWindow();
    void CloseWindow();

    MMYYWindow* mmyyWindow;
    // Changed by window threads ('xnew') and by the application's ('xwcl'):
    // each change is one atomic read-modify-write.
    std::atomic<int32> windowCount;
    int32 startMonth;
    int32 startYear;
    // The screen as the first window was placed on it, before any window
    // was shown: the dialog is made near its middle without asking the
    // display for its monitors during the start.
    BRect startScreen;
};

// What main does before the application exists: hands the launch flags of
// the resources to the kit, and puts the program's helper folder (libexec's
// calendar/, relative to the program) first on PATH, so that the help
// command finds the StyledEdit launcher there.
void PrepareProgram();
