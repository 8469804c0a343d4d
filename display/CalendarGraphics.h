// The calendar view's drawing parts: the font-size tables that scale text
// with the view's width, the day grid (DaysView), the header (TimerView)
// with its off-screen helper (DrawView), and the live line (GetDateString).
#pragma once

#include "YYMMDD.h"
#include "interface/View.h"
#include "support/Rect.h"
#include "support/SupportDefs.h"

class BBitmap;
class CalendarView;
class StringLabel;

// Band boundaries and the font sizes of the header and the grid per band.
extern const float sizeThresh[4];
extern const float monthFontSizeList[5];
extern const float daysFontSizeList[5];

// sizes[i] for the first of the 4 ascending thresholds the width lies
// below, sizes[4] when there is none.
float GetFontSize(float width, const float* thresholds, const float* sizes);

// The upper bound of the width's band (100, 140, 378, 500 or 1000): a size
// class, not a table position.
int32 GetSizeIndex(float width);

// The sizes of a view's header and grid text as the view takes them when it
// is made at the width.
float HeaderFontSize(float width);
float GridFontSize(float width);

// Writes today's live line (after reading the clock) into buffer, which
// holds at least 64 bytes: exactly the text the header draws.
void GetDateString(char* buffer);

// The 7 x 6 day grid of a CalendarView under a row of weekday headings. A
// plain object that lays itself out from the view's bounds and draws into
// the view; it stores the cell size in the view for the header to read.
class DaysView final
{
public:
    explicit DaysView(CalendarView* view);
    ~DaysView();

    DaysView(const DaysView&) = delete;
    DaysView& operator=(const DaysView&) = delete;

    virtual void FrameResized(float width, float height);
    virtual void Invalidate();
    virtual void Draw(BRect updateRect);
    virtual void SetSize(BPoint size);
    virtual void Init();
    virtual void CalibrateFontSizes(int32 sizeClass);
    virtual void CalculateFontSizes();
    virtual void CalculateColumnLabel(StringLabel& label, int32 column);
    virtual void CalculateDaysLabels();
    virtual void CalculateParameters();
    virtual StringLabel* CreateDayLabel(int32 column);
    // Whether every one of the seven names, at the grid's font size, fits a
    // column of that width with room between neighbours.
    bool HeadingsFit(const char* const* names, float columnWidth) const;

    CalendarView* calendarView;
    float left;
    float top;
    float right;
    float bottom;
    BRect gridRect;
    const char* const* dayNames;
    int32 sizeClass;
    StringLabel* columnLabels[7];
    StringLabel* dayLabels[32];
};

class DrawView;

// The header strip of a CalendarView: the live date-and-time line while the
// view follows today's month, else the month's title. Off-screen mode
// (composing in a bitmap, then one copy) is chosen once, on attaching.
class TimerView : public BView
{
public:
    TimerView(BRect frame, const char* name, CalendarView* calendarView);
    ~TimerView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void Pulse() override;
    void FrameResized(float width, float height) override;
    // A click on the header is a click on the calendar view.
    void MouseDown(BPoint where) override;
    // A label with the line drawn: it changes every second, so it is read
    // on demand and never announced.
    void DescribeAccessible(int32 part, BAccessibleNode* node) const override;

    using BView::Invalidate;
    virtual void Invalidate();
    virtual void SetSize(BPoint size);
    virtual void CalculateMonthLabels();

    CalendarView* calendarView;
    StringLabel* monthLabel;
    DrawView* drawView;
    BBitmap* bitmap;

private:
    friend class DrawView;

    // Draws the live line into target from a fresh refresh of today's date
    // and keeps that refresh for the day-change check of the same Draw.
    void DrawLiveLine(BView* target);
    // The header's content, straight on the view or in the bitmap: area in
    // the background colour, then the live line or the month's title.
    void DrawContent(BView* target, BRect area);
    void CheckDayChange();

    TodaySnapshot today;
    bool todayTaken = false;
};

// Composes the header in the TimerView's off-screen bitmap; draws only
// when the header asks it to.
class DrawView : public BView
{
public:
    DrawView(BRect frame, TimerView* timerView);
    ~DrawView() override;

    void AttachedToWindow() override;
    void DrawX();

    TimerView* timerView;
};
