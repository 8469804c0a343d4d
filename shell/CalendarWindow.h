// The calendar's document window: a menu bar (File, Month, Year, Font with
// Color) over one CalendarView, and the handling of every menu command.
// The File, Month and Year menus come from the tables of MenuTables.h.
#pragma once

#include "MenuTables.h"
#include "app/Messenger.h"
#include "interface/Window.h"
#include "support/GraphicsDefs.h"
#include "support/Rect.h"
#include "support/SupportDefs.h"

class BMenu;
class BMenuItem;
class BMessage;
class CalendarView;

// Appends one item per record of items to menu, in table order. Only the
// 'mmyy' entry carries "window" and goes to be_app; the rest go to the
// window that holds the menu.
void ReadMenu(const XMenuItem* items, BMenu* menu, BWindow* window);

// The month (1..12) a Month menu command shows, or 0 for any other code.
int32 MonthOfCommand(uint32 command);

// A messenger to the calendar window at `pointer` while that window is
// open, else an invalid one: a plain window pointer kept in a message can
// outlive its window, so it is checked here before anyone uses it.
BMessenger OpenCalendarWindow(const void* pointer);

class CalendarWindow : public BWindow
{
public:
    CalendarWindow(BRect frame, int32 month, int32 year);
    ~CalendarWindow() override;

    // Ctrl+W closes the window, Ctrl+Q quits, F10 opens the first menu.
    void DispatchMessage(BMessage* message, BHandler* target) override;
    void MessageReceived(BMessage* message) override;
    void Quit() override;
    bool QuitRequested() override;

    void SetupMenus();

    CalendarView* calendarView;
    int32 initialMonth;
    int32 initialYear;

private:
    // The parts of MessageReceived.
    // Invalidate, Show, CheckThisYearMonth: the order every command that
    // hid the window redraws in.
    void Redraw();
    // The menu item that sent the message, if it is one of this window's.
    BMenuItem* SourceItem(BMessage* message);
    void ToggleHolidays(BMessage* message);
    void ChooseFont(BMessage* message);
    void ChooseColor(BMessage* message);
    void ShowHelpFailure(BMessage* message);
};
