// The month display as one view: a header (TimerView) above a day grid
// (DaysView), and the state both read and write. It archives itself so a
// host program can rebuild it as a replicant.
#pragma once

#include "interface/Font.h"
#include "interface/View.h"
#include "support/GraphicsDefs.h"
#include "support/SupportDefs.h"

#include <string>

class BMessage;
class BArchivable;
class DaysView;
class TimerView;

class CalendarView : public BView
{
public:
    CalendarView(BRect frame, const char* name, int32 month, int32 year);
    explicit CalendarView(BMessage* archive);
    ~CalendarView() override;

    void InitCalendarView(int32 month, int32 year, bool showHolidays, bool thisYearMonth);

    status_t Archive(BMessage* archive, bool deep = true) const override;
    static BArchivable* Instantiate(BMessage* archive);

    bool CheckThisYearMonth();

    // The month keys and the wheel: Page Up / Page Down a month back or on
    // (Shift: a year), Home today's month; each does what the matching menu
    // command does to the view.
    void MessageReceived(BMessage* message) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    // A click gives the view the focus, so that a replicant takes the keys.
    void MouseDown(BPoint where) override;
    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;

    virtual void AboutRequested();
    // A calendar named by its month, holding the header and the month's
    // grid: a table of weekday headings and 42 day cells.
    void DescribeAccessible(int32 part, BAccessibleNode* node) const override;
    // The view's own refresh after a change of its state; it draws at once.
    // BView's Invalidate(BRect) stays reachable beside it.
    using BView::Invalidate;
    virtual void Invalidate();

    // What both constructors start from; InitCalendarView sets the rest.
    int32 syncDay = 0;
    int32 month = 1;
    int32 year = 1;
    bool showHolidays = false;
    font_family family = {};
    font_style style = {};
    bool thisYearMonth = false;
    TimerView* timerView = nullptr;
    DaysView* daysView = nullptr;
    double margin = 4.0;
    float cellWidth = 0;
    float cellHeight = 0;
    float monthFontSize = 0;
    float daysFontSize = 12; // the grid's first labels, resized by its first layout
    float headerHeight = 0;
    rgb_color viewColor = {128, 255, 128, 0};
};

// Moves *month and *year on by `months` (back when negative), across the
// turn of the year, and stops at January of year 1 and at December of the
// last int32 year.
void StepYearMonth(int64 months, int32* month, int32* year);

// The about box's text, the same for the view and the application.
std::string AboutText();
// Shows the about box with that text and waits until it is dismissed.
void ShowAboutBox();
