/*
 * Builds one calendar window and turns its menu commands, keys and pulses into changes of its
 * CalendarView. SetupMenus makes the bar from record tables and the installed fonts, and the
 * commands come back through MessageReceived. Where a command depends on the item chosen,
 * SourceItem first checks the item pointer it carries. Changes of month, year, holidays or font
 * hide the window, set the view's fields and end in Redraw, while a colour change only invalidates
 * the view. Closing posts a message to the application, which counts the open windows.
 */
#include "CalendarWindow.h"

#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "HelpLauncher.h"
#include "ShellEdition.h"
#include "WindowIcon.h"

#include "app/Application.h"
#include "app/KeyInfo.h"
#include "app/Message.h"
#include "app/StartTrace.h"
#include "interface/Alert.h"
#include "interface/Dragger.h"
#include "interface/Font.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

// Same order as vwColor: SetupMenus adds the items by this index and ChooseColor reads the colour
// back by item position. A name has at most seven letters, as "Magenta" does, since the eighth
// byte holds the terminator.
const char colorNames[kColorCount][8]
    = {"White", "Red", "Green", "Blue", "Cyan", "Magenta", "Yellow", "Gray"};

const rgb_color vwColor[kColorCount] = {
    {255, 255, 255, 0},
    {255, 128, 128, 0},
    {128, 255, 128, 0},
    {192, 192, 255, 0},
    {128, 255, 255, 0},
    {255, 128, 255, 0},
    {255, 255, 128, 0},
    {200, 200, 200, 0},
};

namespace {

// The menu bar in be_plain_font at 12 is 20 pixels tall; the view starts
// below it.
constexpr float kMenuBarHeight = 20;
constexpr bigtime_t kOneSecond = 1000000;
// The dragger's square, in pixels less one.
constexpr float kDraggerSpan = 7;

// The position carries the month, January at index 0, so the order must not change.
constexpr uint32 kMonthCommands[12] = {kJanuaryCommand, kFebruaryCommand, kMarchCommand,
    kAprilCommand, kMayCommand, kJuneCommand, kJulyCommand, kAugustCommand, kSeptemberCommand,
    kOctoberCommand, kNovemberCommand, kDecemberCommand};

// Whether item hangs somewhere in menu or its submenus. A "source" pointer
// is trusted only when one of the window's own menus holds it.
bool HoldsItem(const BMenu* menu, const BMenuItem* item)
{
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem* entry = menu->ItemAt(i);
        // Only addresses are compared. The item may already be gone, so nothing may be read
        // through it until a menu is found to hold it.
        if (entry == item)
            return true;
        if (entry->Submenu() != nullptr && HoldsItem(entry->Submenu(), item))
            return true;
    }
    return false;
}

// Reaches the menu's own items and those one level down, which is as deep as families and their
// styles go; deeper submenus would keep their marks.
void UnmarkAll(BMenu* menu)
{
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem* item = menu->ItemAt(i);
        item->SetMarked(false);
        if (BMenu* submenu = item->Submenu()) {
            for (int32 j = 0; j < submenu->CountItems(); j++)
                submenu->ItemAt(j)->SetMarked(false);
        }
    }
}

// The window's own keys, seen before the views (and not while a menu is
// open: its keys are the menu's). Each posts what its menu command would.
void WindowKey(BWindow* window, BMessage* message)
{
    BMenuBar* menuBar = window->KeyMenuBar();
    if (menuBar != nullptr && menuBar->IsTracking())
        return;
    const char* bytes = nullptr;
    // Only single-byte keys count here, so a character of several UTF-8 bytes goes straight on to
    // the views.
    if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == '\0'
        || bytes[1] != '\0')
        return;
    int32 modifiers = 0;
    message->FindInt32("modifiers", &modifiers);
    int32 key = 0;
    message->FindInt32("key", &key);
    // Function keys share one byte, so the key code has to tell F10 from the others.
    if (bytes[0] == B_FUNCTION_KEY && key == B_F10_KEY) {
        // The tracker, open now, takes this F10 as a key it ignores.
        if (menuBar != nullptr)
            menuBar->OpenMenu(0);
        return;
    }
    if ((modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) == 0)
        return;
    // The letter, or the control character a keyboard may send for it.
    const char c = bytes[0] > 0 && bytes[0] < 0x20 ? static_cast<char>(bytes[0] + 'a' - 1)
                                                   : static_cast<char>(std::tolower(bytes[0]));
    // Ctrl+W may arrive as byte 23: 23 + 97 - 1 = 119, which is 'w'. Closing is posted to this
    // window, quitting to the application, so neither happens in the middle of dispatching this
    // key.
    if (c == 'w')
        window->PostMessage(kCloseCommand);
    else if (c == 'q')
        be_app->PostMessage(B_QUIT_REQUESTED);
}

} // namespace

// Turns a pointer that may be stale into a messenger, an invalid one unless a live calendar window
// is there. The window is unlocked again on return, so a caller must lock the messenger's target,
// and check that this worked, before using the pointer.
BMessenger OpenCalendarWindow(const void* pointer)
{
    const BMessenger messenger = MessengerFor(pointer);
    if (!messenger.LockTarget())
        return BMessenger();
    // Another kind of looper may live where a closed calendar window was.
    BLooper* looper = nullptr;
    // The lock is still held here, which keeps the looper alive while its type is tested.
    messenger.Target(&looper);
    const bool isCalendarWindow = dynamic_cast<CalendarWindow*>(looper) != nullptr;
    looper->Unlock();
    return isCalendarWindow ? messenger : BMessenger();
}

// Gives 1 to 12, or 0 for a command that names no month; MessageReceived relies on that 0 to go on
// to its other cases. The command at index 2, March, gives 3.
int32 MonthOfCommand(uint32 command)
{
    for (int32 i = 0; i < 12; i++) {
        if (kMonthCommands[i] == command)
            return i + 1;
    }
    return 0;
}

// Appends one item for each record until a null label ends the table; an empty label stands for a
// separator. A table without the null label would be read past its end.
void ReadMenu(const XMenuItem* items, BMenu* menu, BWindow* window)
{
    for (const XMenuItem* record = items; record->label != nullptr; record++) {
        if (record->label[0] == '\0') {
            menu->AddSeparatorItem();
            continue;
        }
        BMessage* message = new BMessage(record->command);
        if (record->command == kYearMonthCommand)
            message->AddPointer("window", window);
        BMenuItem* item = new BMenuItem(record->label, message, record->shortcut, 0);
        // The year/month dialog belongs to the application, so this command bypasses the window.
        // The pointer added above tells which window asked, and the application checks it with
        // OpenCalendarWindow, as the window may have closed meanwhile.
        if (record->command == kYearMonthCommand)
            item->SetTarget(be_app, nullptr);
        menu->AddItem(item);
    }
}

CalendarWindow::CalendarWindow(BRect frame, int32 month, int32 year)
    : BWindow(frame, windowTitle, B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE)
    , calendarView(nullptr)
    , initialMonth(month)
    , initialYear(year)
{
    TracePhase("calendar-window-base-made");
    SetupMenus();
    TracePhase("menus-made");
    SetWindowIcon(this, appResources);

    // The frame comes in screen coordinates and the view needs window ones. A frame of (120,
    // 40)-(320, 220) loses 20 at the bottom, and moved below the menu bar becomes (0, 20)-(200,
    // 180).
    BRect viewFrame = frame;
    viewFrame.bottom -= kMenuBarHeight;
    viewFrame.OffsetTo(0, kMenuBarHeight);
    calendarView = new CalendarView(viewFrame, "CalendarView", initialMonth, initialYear);

    Lock();
    AddChild(calendarView);
    const BRect b = calendarView->Bounds();
    // Sits in the view's bottom left corner: with bounds of (0, 0)-(200, 160) it is (0, 153)-(7,
    // 160), eight pixels a side because both edges count.
    BRect draggerFrame(b.left, b.bottom - kDraggerSpan, b.left + kDraggerSpan, b.bottom);
    calendarView->AddChild(
        new BDragger(draggerFrame, calendarView, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW));
    // The month keys go to the view.
    calendarView->MakeFocus(true);
    Unlock();
    TracePhase("views-made");

    Show();
    // One second from the start, whatever the month; on another month the
    // first pulse turns it off (DispatchMessage).
    SetPulseRate(kOneSecond);
}

void CalendarWindow::DispatchMessage(BMessage* message, BHandler* target)
{
    // WindowKey does not consume the key: even a recognised shortcut still goes through the normal
    // dispatch below.
    if (message->what == B_KEY_DOWN)
        WindowKey(this, message);
    BWindow::DispatchMessage(message, target);
    // A window that opened on another month has no clock to keep: after the
    // pulse that drew its title, nothing but a command would turn the
    // construction's pulse off, and the window would redraw the same title
    // every second.
    if (message->what == B_PULSE && calendarView != nullptr && !calendarView->thisYearMonth)
        SetPulseRate(0);
}

CalendarWindow::~CalendarWindow() = default;

// The Font menu holds the Color submenu, a separator, then one submenu of styles for each family.
// ChooseFont climbs this nesting from the chosen item, so its depth matters.
void CalendarWindow::SetupMenus()
{
    // SourceItem finds the bar again by the name "menubar"; the two must agree.
    BMenuBar* menuBar = new BMenuBar(
        BRect(0, 0, 10, 10), "menubar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);

    const char* const titles[3] = {"File", "Month", "Year"};
    const XMenuItem* const tables[3] = {xFileMenu, xMonthMenu, xYearMenu};
    for (int32 i = 0; i < 3; i++) {
        BMenu* menu = new BMenu(titles[i], B_ITEMS_IN_COLUMN);
        ReadMenu(tables[i], menu, this);
        menuBar->AddItem(menu);
    }

    BMenu* fontMenu = new BMenu("Font", B_ITEMS_IN_COLUMN);
    const int32 familyCount = count_font_families();

    BMenu* colorMenu = new BMenu("Color", B_ITEMS_IN_COLUMN);
    for (int32 i = 0; i < kColorCount; i++) {
        BMenuItem* item = new BMenuItem(colorNames[i], new BMessage(kColorCommand), 0, 0);
        colorMenu->AddItem(item);
        if (i == 0)
            item->SetMarked(true);
    }
    fontMenu->AddItem(colorMenu);
    // Radio mode moves the mark to the chosen colour, which is why ChooseColor sets none itself.
    colorMenu->SetRadioMode(true);
    fontMenu->AddSeparatorItem();

    for (int32 i = 0; i < familyCount; i++) {
        font_family family;
        // A family that gives no name is skipped, so menu positions may differ from font indices;
        // ChooseFont therefore goes by labels.
        if (get_font_family(i, &family) != B_OK)
            continue;
        BMenu* familyMenu = new BMenu(family, B_ITEMS_IN_COLUMN);
        const int32 styleCount = count_font_styles(family);
        for (int32 j = 0; j < styleCount; j++) {
            font_style style;
            if (get_font_style(family, j, &style) != B_OK)
                continue;
            BMenuItem* item = new BMenuItem(style, new BMessage(kStyleCommand), 0, 0);
            item->SetTarget(nullptr, this);
            familyMenu->AddItem(item);
        }
        fontMenu->AddItem(familyMenu);
    }

    menuBar->AddItem(fontMenu);
    AddChild(menuBar);
}

// Second half of a change that began with Hide: the Show here answers it, so a handler that hides
// the window must not return before calling this.
void CalendarWindow::Redraw()
{
    calendarView->Invalidate();
    Show();
    calendarView->CheckThisYearMonth();
}

// Returns the menu item that sent the message, or null if the message names none or this window's
// menu bar does not hold it. Callers treat null as nothing to do.
BMenuItem* CalendarWindow::SourceItem(BMessage* message)
{
    void* pointer = nullptr;
    if (message->FindPointer("source", &pointer) != B_OK || pointer == nullptr)
        return nullptr;
    BMenuItem* item = static_cast<BMenuItem*>(pointer);
    BMenuBar* menuBar = static_cast<BMenuBar*>(FindView("menubar"));
    if (menuBar == nullptr || !HoldsItem(menuBar, item))
        return nullptr;
    return item;
}

void CalendarWindow::ToggleHolidays(BMessage* message)
{
    BMenuItem* item = SourceItem(message);
    if (item == nullptr)
        return;
    // The view's field decides and the item's mark follows it, so the two cannot drift apart.
    calendarView->showHolidays = !calendarView->showHolidays;
    item->SetMarked(calendarView->showHolidays);
    Hide();
    Redraw();
}

void CalendarWindow::ChooseFont(BMessage* message)
{
    // The message names only the style item; the family is the label of the item above its menu. A
    // style "Bold" under a family "Sans" sets both names from the two labels.
    CalendarView* view = calendarView;
    BMenuItem* item = SourceItem(message);
    BMenu* familyMenu = item != nullptr ? item->Menu() : nullptr;
    BMenu* fontMenu = familyMenu != nullptr ? familyMenu->Supermenu() : nullptr;
    BMenuItem* familyItem = familyMenu != nullptr ? familyMenu->Superitem() : nullptr;
    if (fontMenu == nullptr || familyItem == nullptr)
        return;
    // The choice spans many submenus, so the old mark is cleared by hand before the new style and
    // its family are marked below.
    UnmarkAll(fontMenu);
    copy_font_name(view->family, familyItem->Label());
    copy_font_name(view->style, item->Label());
    BFont font;
    // Starting from the view's present font keeps its size, as only the family and style are
    // replaced.
    view->GetFont(&font);
    font.SetFamilyAndStyle(view->family, view->style);
    view->SetFont(&font, B_FONT_ALL);
    view->timerView->SetFont(&font, B_FONT_ALL);
    if (view->timerView->drawView != nullptr)
        view->timerView->drawView->SetFont(&font, B_FONT_ALL);
    item->SetMarked(true);
    familyItem->SetMarked(true);
    Hide();
    Redraw();
}

void CalendarWindow::ChooseColor(BMessage* message)
{
    BMenuItem* item = SourceItem(message);
    BMenu* menu = item != nullptr ? item->Menu() : nullptr;
    // The position in the menu is the index into vwColor: Green, at 2, gives {128, 255, 128, 0}. A
    // missing item becomes -1 and fails the range check below.
    const int32 index = menu != nullptr ? menu->IndexOf(item) : -1;
    if (index < 0 || index >= kColorCount)
        return;
    calendarView->viewColor = vwColor[index];
    calendarView->Invalidate();
    calendarView->CheckThisYearMonth();
}

void CalendarWindow::ShowHelpFailure(BMessage* message)
{
    const char* text = nullptr;
    if (message->FindString("text", &text) != B_OK || text == nullptr)
        return;
    BAlert* alert
        = new BAlert("Help", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    // Without an invoker, Go returns at once, so the window keeps handling messages while the
    // alert is open.
    alert->Go(nullptr);
}

void CalendarWindow::MessageReceived(BMessage* message)
{
    CalendarView* view = calendarView;
    if (const int32 newMonth = MonthOfCommand(message->what); newMonth != 0) {
        Hide();
        view->month = newMonth;
        Redraw();
        return;
    }

    switch (message->what) {
    case kNextYearCommand:
        Hide();
        // Years stay in int32; the last one has no next.
        if (view->year < std::numeric_limits<int32>::max())
            view->year = view->year + 1;
        Redraw();
        break;
    case kPrevYearCommand:
        Hide();
        // The date rules start at year 1.
        if (view->year > 1)
            view->year = view->year - 1;
        Redraw();
        break;
    case kHolidaysCommand:
        ToggleHolidays(message);
        break;
    case kStyleCommand:
        ChooseFont(message);
        break;
    case kColorCommand:
        ChooseColor(message);
        break;
    case kHelpCommand:
        // The launcher runs in the background; when it fails, this window
        // hears why (kHelpFailedCommand).
        OpenHelp(helpCommand, BMessenger(this));
        view->CheckThisYearMonth();
        break;
    case kHelpFailedCommand:
        ShowHelpFailure(message);
        break;
    case kCloseCommand:
        // Quit destroys the window, so nothing after this may touch its members or the view.
        Quit();
        break;
    default:
        // Called directly, not posted: the application's handler runs on this window's thread. A
        // new-window command is served this way, which is why the window count is atomic, and
        // cases added there must allow for it.
        be_app->MessageReceived(message);
        view->CheckThisYearMonth();
        break;
    }
}

void CalendarWindow::Quit()
{
    // Posted first because the base Quit destroys this window. The application takes one off its
    // count for each such message and ends the program when the last window goes, so it must be
    // sent just once per window.
    be_app->PostMessage(kWindowClosedCommand);
    BWindow::Quit();
}

bool CalendarWindow::QuitRequested()
{
    return BWindow::QuitRequested();
}
