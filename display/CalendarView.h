// The month display as one view: a header (TimerView) above a day grid
// (DaysView), and the state both read and write. It archives itself so a
// host program can rebuild it as a replicant.
#pragma once

#include "app/SupportDefs.h"
#include "interface/Font.h"
#include "interface/GraphicsDefs.h"
#include "interface/View.h"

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

    void MessageReceived(BMessage* message) override;
    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;

    virtual void AboutRequested();
    // The view's own refresh after a change of its state; it draws at once.
    // BView's Invalidate(BRect) stays reachable beside it.
    using BView::Invalidate;
    virtual void Invalidate();

    int32 syncDay;
    int32 month;
    int32 year;
    bool showHolidays;
    font_family family;
    font_style style;
    bool thisYearMonth;
    TimerView* timerView;
    DaysView* daysView;
    double margin;
    float cellWidth;
    float cellHeight;
    float monthFontSize;
    float daysFontSize;
    float headerHeight;
    rgb_color viewColor;
};

// The about box's text, the same for the view and the application.
std::string AboutText();
