/*
 * Lays out and draws the calendar: a day grid that paints straight into the calendar view, and a
 * header that is a view of its own with a pulse. Layout goes from the view's width to a size
 * class, a font size, the cells and then the headings that fit. The date, cell size and font sizes
 * live in the calendar view, where both halves read them. On a pulse the header redraws and
 * compares its snapshot of today with the date shown; if they differ, it stores the new date and
 * has the grid laid out and drawn again.
 */
#include "CalendarGraphics.h"

#include "CalendarView.h"
#include "Edition.h"
#include "Holidays.h"
#include "StringLabel.h"

#include "interface/Bitmap.h"
#include "interface/Font.h"
#include "interface/Window.h"

#include <cstdio>
#include <cstring>

// Four thresholds separate five sizes, so the size lists need one entry more than this one.
const float sizeThresh[4] = {100, 140, 378, 500};
const float monthFontSizeList[5] = {10, 12, 14, 18, 24};
const float daysFontSizeList[5] = {8, 9, 10, 12, 18};

namespace {

constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kYellow = {255, 255, 0, 255};
constexpr rgb_color kWeekdayColor = {0, 0, 0, 0};
constexpr rgb_color kSundayColor = {255, 0, 0, 0};
constexpr rgb_color kSaturdayColor = {0, 0, 255, 0};
constexpr rgb_color kHolidayColor = {255, 0, 0, 0};

constexpr int32 kColumns = 7;
constexpr int32 kRows = 6;
constexpr int32 kSaturday = 6;

// Geometry of a grid that has not been laid out yet.
constexpr float kInitialLeft = 11;
constexpr float kInitialTopBelowHeader = 43;
constexpr float kInitialCellWidth = 34;
constexpr float kInitialCellHeight = 28;
constexpr float kInitialHeadingBaseline = 40;
constexpr float kInitialHeadingSize = 12;

// Column widths at which the headings change form.
constexpr float kFullNamesForNewLabel = 58;
constexpr float kSingleLetterBelow = 20;
constexpr float kShortNamesBelow = 54;
// Pixels kept free between neighbouring headings, so that they never touch.
constexpr float kHeadingGap = 2;

// Rows this high or lower have no lines between the columns.
constexpr float kMinHeightForColumnLines = 15;

// Where the header's texts start.
constexpr float kLiveLineX = 4;
constexpr float kLiveLineTop = 4;
constexpr float kTitleX = 14;

} // namespace

// Counts the thresholds that the width has reached. A width equal to a threshold belongs to the
// larger side: 140 passes 100 and 140, stops at 378 and takes sizes[2].
float GetFontSize(float width, const float* thresholds, const float* sizes)
{
    int i = 0;
    while (i < 4 && !(width < thresholds[i]))
        i++;
    return sizes[i];
}

float HeaderFontSize(float width)
{
    return GetFontSize(width, sizeThresh, monthFontSizeList);
}

// Looks up the size class, not the width itself: 200 falls in class 378, which is not below the
// threshold 378, so the result is the fourth size, 12. CalibrateFontSizes computes the same value
// for the grid, and the two have to agree.
float GridFontSize(float width)
{
    return GetFontSize(static_cast<float>(GetSizeIndex(width)), sizeThresh, daysFontSizeList);
}

// Names a class by its upper bound, which is itself excluded: 140 up to just below 378 gives 378,
// and 500 or more gives 1000. The result is at least 100, so it differs from the 0 that a new
// DaysView starts with.
int32 GetSizeIndex(float width)
{
    // Its own constants, in double: equal to sizeThresh but not read from it.
    if (width < 100.0)
        return 100;
    if (width < 140.0)
        return 140;
    if (width < 378.0)
        return 378;
    if (width < 500.0)
        return 500;
    return 1000;
}

// The buffer must hold kHeaderTextSize bytes, since that many are cleared before the line is
// written.
void GetDateString(char* buffer)
{
    const TodaySnapshot today = getTodaySnapshot();
    std::memset(buffer, 0, kHeaderTextSize);
    FormatLiveLine(buffer, today);
}

// #pragma mark - DaysView

DaysView::DaysView(CalendarView* view)
    : calendarView(view)
    , left(0)
    , top(0)
    , right(0)
    , bottom(0)
    , gridRect(0, 0, -1, -1)
    , dayNames(nullptr)
    , sizeClass(0)
    , columnLabels{}
    , dayLabels{}
{
    // Init lays out and draws at once, so the calendar view's header height, margin and colour
    // must be set before a DaysView is made.
    Init();
}

DaysView::~DaysView()
{
    for (StringLabel* label : columnLabels)
        delete label;
    for (StringLabel* label : dayLabels)
        delete label;
}

void DaysView::FrameResized(float width, float height)
{
    SetSize(BPoint(width, height));
}

// Lays out and paints immediately instead of queueing an update. The order matters: choosing and
// placing the headings needs the column width, font size and grid position that
// CalculateParameters has just stored.
void DaysView::Invalidate()
{
    CalculateParameters();
    CalculateDaysLabels();
    Draw(calendarView->Bounds());
}

void DaysView::Draw(BRect updateRect)
{
    CalendarView* view = calendarView;
    const float W = view->cellWidth;
    const float H = view->cellHeight;

    view->SetHighColor(view->viewColor);
    view->FillRect(updateRect, B_SOLID_HIGH);

    view->SetHighColor(kWhite);
    view->FillRect(gridRect, B_SOLID_HIGH);
    view->SetHighColor(kBlack);
    view->StrokeRect(gridRect, B_SOLID_HIGH);

    // This comes before the month's first weekday and length are read below, so that after
    // midnight on the last of a month the numbers belong to the same month as the highlight.
    if (view->thisYearMonth) {
        // One refresh: the month moved to and today's cell agree.
        const TodaySnapshot today = getTodaySnapshot();
        if (isValidMonth(today.month)) {
            view->month = today.month;
            view->year = today.year;
        }
        view->SetHighColor(kYellow);
        // Finds the row without the month's first weekday. Wednesday 15 January 2025 gives (15 - 3
        // + 5) / 7 = 2, the third row; a 1st that falls on a Saturday gives (1 - 6 + 5) / 7 = 0,
        // so the dividend does not go below zero.
        const int32 row = (today.day - today.dayOfWeek + 5) / 7;
        BRect cell(2, 1, W, H - 1);
        cell.OffsetBy(W * today.dayOfWeek + left - 1, H * row + top);
        // Painted ahead of the lines and numbers, which would otherwise be covered by the yellow.
        view->FillRect(cell, B_SOLID_HIGH);
        view->SetHighColor(kBlack);
    }

    for (StringLabel* label : columnLabels)
        label->Draw(view);

    if (H > kMinHeightForColumnLines) {
        for (int32 i = 1; i < kColumns; i++) {
            const float x = W * i + left - 1;
            view->StrokeLine(BPoint(x, top + 1), BPoint(x, bottom - 1), B_SOLID_HIGH);
        }
    }
    for (int32 i = 1; i < kRows; i++) {
        const float y = H * i + top + 1;
        view->StrokeLine(BPoint(left + 1, y), BPoint(right - 1, y), B_SOLID_HIGH);
    }

    const int32 first = getDayOfWeek(view->year, view->month, 1);
    const int32 count = daysInMonth(view->year, view->month);
    // With holidays switched off the entries stay at kNoHoliday and are not consulted.
    int32 entries[3] = {kNoHoliday, kNoHoliday, kNoHoliday};
    if (view->showHolidays)
        getHolidays(view->year, view->month, entries);

    int32 column = first;
    int32 row = 0;
    for (int32 i = 0; i < count; i++) {
        rgb_color color = column == 0 ? kSundayColor
            : column == kSaturday     ? kSaturdayColor
                                      : kWeekdayColor;
        // Tested after the weekday colours, so a holiday on a Saturday is drawn in the holiday
        // colour, not in blue.
        if (view->showHolidays && isHoliday(entries, i, column))
            color = kHolidayColor;

        // The label's index is the day it shows, while i counts from 0. The origin is centred
        // across the column and lies (H + font size) / 2 below the row's top: 20 pixels for a
        // height of 28 and a size of 12.
        StringLabel* label = dayLabels[i + 1];
        label->SetColor(color);
        label->SetAlignment(B_ALIGN_CENTER);
        label->SetOrigin(
            BPoint((column + 0.5f) * W + left, top + H * row + (H + view->daysFontSize) * 0.5f));
        label->Draw(view);

        // Saturday closes a row, so a month that starts on a Saturday has its 2nd at the start of
        // row 1.
        if (column == kSaturday) {
            column = 0;
            row++;
        } else {
            column++;
        }
    }
}

void DaysView::SetSize(BPoint /*size*/)
{
    // The layout always measures the calendar view itself.
    Invalidate();
}

// Sets provisional geometry first because CreateDayLabel reads the cell width, then creates the
// labels, and ends with the real layout through SetSize. The labels must exist by then, since that
// layout sets their sizes and draws them.
void DaysView::Init()
{
    CalendarView* view = calendarView;
    left = kInitialLeft;
    top = view->headerHeight + kInitialTopBelowHeader;
    view->cellWidth = kInitialCellWidth;
    view->cellHeight = kInitialCellHeight;
    right = view->cellWidth * kColumns + left;
    bottom = view->cellHeight * kRows + top;
    gridRect.Set(left, top, right, bottom);

    for (int32 k = 0; k < kColumns; k++)
        columnLabels[k] = CreateDayLabel(k);
    // One label for each number from 0 to 31, so that a day is its own index; label 0 is not
    // drawn.
    for (int32 i = 0; i < 32; i++) {
        char number[4];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(i));
        dayLabels[i] = new StringLabel(number, BPoint(0, 0), view->daysFontSize);
    }

    const BRect bounds = view->Bounds();
    SetSize(BPoint(bounds.Width(), bounds.Height() - view->headerHeight));
}

// Resizes the day labels when the class changes and returns early otherwise, which spares 32
// updates on most small resizes. As sizeClass starts at 0, the first call goes through. The
// headings get their size in CalculateColumnLabel.
void DaysView::CalibrateFontSizes(int32 newSizeClass)
{
    if (newSizeClass == sizeClass)
        return;
    calendarView->daysFontSize
        = GetFontSize(static_cast<float>(newSizeClass), sizeThresh, daysFontSizeList);
    for (StringLabel* label : dayLabels)
        label->SetSize(calendarView->daysFontSize);
    sizeClass = newSizeClass;
}

void DaysView::CalculateFontSizes()
{
    CalibrateFontSizes(GetSizeIndex(calendarView->Bounds().Width()));
}

void DaysView::CalculateColumnLabel(StringLabel& label, int32 column)
{
    const float W = calendarView->cellWidth;
    label.SetText(dayNames[column]);
    // Centred on the column and 3 pixels above the grid, in the strip that CalculateParameters
    // leaves by adding the font size to top.
    label.SetOrigin(BPoint(W * column + W * 0.5f + left, top - 3));
    label.SetSize(calendarView->daysFontSize);
    label.SetAlignment(B_ALIGN_CENTER);
}

// Measures in the view's font at the grid's current size, so daysFontSize must be up to date. One
// name that is too wide rejects the whole set, which keeps the seven headings in the same form.
bool DaysView::HeadingsFit(const char* const* names, float columnWidth) const
{
    BFont font;
    calendarView->GetFont(&font);
    font.SetSize(calendarView->daysFontSize);
    for (int32 k = 0; k < kColumns; k++) {
        if (!(font.StringWidth(names[k]) + kHeadingGap <= columnWidth))
            return false;
    }
    return true;
}

void DaysView::CalculateDaysLabels()
{
    // The widths are the least at which a longer form may be chosen; past
    // them a form is taken only where every name fits its column in the
    // font in use (full names overrun their columns with wide fonts).
    const float W = calendarView->cellWidth;
    // Tries the longest form first. At a width of 60 the full names are measured, and if one
    // overruns, the short ones are; at 30 measuring starts with the short ones. Below 20 the last
    // form is taken, and it is not measured.
    if (W >= kShortNamesBelow && HeadingsFit(Daynames, W))
        dayNames = Daynames;
    else if (W >= kSingleLetterBelow && HeadingsFit(shortHeadings, W))
        dayNames = shortHeadings;
    else
        dayNames = Singledaynames;
    for (int32 k = 0; k < kColumns; k++)
        CalculateColumnLabel(*columnLabels[k], k);
}

// The font size comes first because top includes it, and the cell height in turn depends on top.
// With a bounds width of 199 and a margin of 2, a column is (199 - 4) / 7, about 27.9 pixels;
// widths are not rounded, so the seven columns fill the space between the margins.
void DaysView::CalculateParameters()
{
    CalendarView* view = calendarView;
    CalculateFontSizes();
    const BRect bounds = view->Bounds();
    const double M = view->margin;
    left = static_cast<float>(M);
    top = static_cast<float>(view->headerHeight + view->daysFontSize + M);
    view->cellWidth = static_cast<float>((bounds.Width() - 2 * M) / kColumns);
    view->cellHeight = static_cast<float>((bounds.Height() - top - M) / kRows);
    right = view->cellWidth * kColumns + left;
    bottom = view->cellHeight * kRows + top;
    gridRect.Set(left, top, right, bottom);
}

// Makes a heading with provisional contents. Init calls it at a width of 34, below 58, so it
// starts with a short name; CalculateColumnLabel then replaces text, origin and size. The caller
// owns the label.
StringLabel* DaysView::CreateDayLabel(int32 column)
{
    CalendarView* view = calendarView;
    const float W = view->cellWidth;
    const char* const* names = W >= kFullNamesForNewLabel ? Daynames : shortHeadings;
    StringLabel* label = new StringLabel(names[column], BPoint(0, 0), kInitialHeadingSize);
    label->SetOrigin(BPoint(W * column + left, kInitialHeadingBaseline));
    label->SetSize(view->daysFontSize);
    return label;
}

// #pragma mark - TimerView

TimerView::TimerView(BRect frame, const char* name, CalendarView* calendarView)
    : BView(frame, name, B_FOLLOW_ALL_SIDES,
        B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_PULSE_NEEDED | B_FRAME_EVENTS)
    , calendarView(calendarView)
    , monthLabel(nullptr)
    , drawView(nullptr)
    , bitmap(nullptr)
{ }

TimerView::~TimerView()
{
    // The draw view and the bitmap are either both set or both null. The view is taken out of the
    // bitmap before the deletes, so that the bitmap does not still hold it as a child.
    if (drawView != nullptr) {
        bitmap->Lock();
        bitmap->RemoveChild(drawView);
        bitmap->Unlock();
        delete drawView;
        delete bitmap;
    }
    delete monthLabel;
}

void TimerView::AttachedToWindow()
{
    // The label and the drawing mode are made once, on the first attach.
    if (monthLabel == nullptr) {
        const float size = calendarView->monthFontSize;
        monthLabel = new StringLabel("", BPoint(kTitleX, calendarView->margin + size), size);

        // A calendar with a fixed size composes its header off screen; others draw directly. From
        // here on, a non-null drawView is what selects the bitmap path.
        if (calendarView->ResizingMode() == B_FOLLOW_NONE) {
            BRect r = Bounds();
            r.OffsetTo(B_ORIGIN);
            drawView = new DrawView(r, this);
            bitmap = new BBitmap(r, B_RGB32, true, true);
            if (bitmap->IsValid()) {
                bitmap->Lock();
                bitmap->AddChild(drawView);
                bitmap->Unlock();
            } else {
                // No bitmap to compose in: draw directly instead.
                delete bitmap;
                // The draw view was not added to the bitmap, so it has to be deleted separately.
                // Clearing both pointers sends Draw down the direct path.
                delete drawView;
                bitmap = nullptr;
                drawView = nullptr;
            }
        }
    }
    // Runs on later attaches too, and fills in the title, which was created empty.
    Invalidate();
}

void TimerView::Draw(BRect updateRect)
{
    // Cleared before drawing so that CheckDayChange can tell whether this pass took a snapshot of
    // its own.
    todayTaken = false;
    if (drawView != nullptr) {
        // DrawX repaints the whole header, whatever updateRect is, and syncs before it returns, so
        // the bitmap is complete when it is copied to the window.
        drawView->DrawX();
        if (BWindow* window = Window()) {
            window->Lock();
            DrawBitmap(bitmap, B_ORIGIN);
            window->Unlock();
        }
    } else {
        DrawContent(this, updateRect);
    }
    CheckDayChange();
}

// Shared by both paths: the target is this view itself or the draw view in the bitmap. The label
// is null until the first attach, and then only the background is painted.
void TimerView::DrawContent(BView* target, BRect area)
{
    target->SetHighColor(calendarView->viewColor);
    target->FillRect(area, B_SOLID_HIGH);
    target->SetHighColor(kBlack);
    if (calendarView->thisYearMonth)
        DrawLiveLine(target);
    else if (monthLabel != nullptr)
        monthLabel->Draw(target);
}

void TimerView::DrawLiveLine(BView* target)
{
    char buffer[kHeaderTextSize] = {};
    // Kept in the object, not in a local, because CheckDayChange compares the shown date with this
    // same reading.
    today = getTodaySnapshot();
    todayTaken = true;
    FormatLiveLine(buffer, today);
    const float size = calendarView->monthFontSize;
    target->SetFontSize(size);
    target->DrawString(buffer, BPoint(kLiveLineX, kLiveLineTop + size));
}

void TimerView::CheckDayChange()
{
    CalendarView* view = calendarView;
    if (!view->thisYearMonth)
        return;
    // Compare with the refresh the live line was drawn from, or, when none
    // was drawn, with the last refresh: never a mix of two.
    if (!todayTaken)
        today = lastTodaySnapshot();
    if (!isValidMonth(today.month))
        return;
    // Month and year are compared as well as the day, since 1 January and 1 February share a day
    // number. Once the new date is stored, later pulses on that day stop here, so the grid is not
    // redrawn every second.
    if (view->syncDay != today.day || view->month != today.month || view->year != today.year) {
        view->syncDay = today.day;
        view->month = today.month;
        view->year = today.year;
        // The header can draw before the calendar view has its grid.
        if (view->daysView != nullptr)
            view->daysView->Invalidate();
    }
}

// Redraws the header under the window's lock, and through Draw also moves the grid at a change of
// day. Without a window there is nothing to draw on.
void TimerView::Pulse()
{
    BWindow* window = Window();
    if (window == nullptr)
        return;
    window->Lock();
    Draw(Bounds());
    Sync();
    window->Unlock();
}

void TimerView::MouseDown(BPoint where)
{
    // The header covers part of the calendar view, so its clicks are passed on in the calendar
    // view's coordinates.
    calendarView->MouseDown(ConvertToParent(where));
}

void TimerView::FrameResized(float width, float height)
{
    SetSize(BPoint(width, height));
    if (drawView != nullptr) {
        bitmap->Lock();
        drawView->ResizeTo(width, height);
        bitmap->Unlock();
    }
}

void TimerView::Invalidate()
{
    // A following view formats its line anew at each draw, so only a fixed month needs its label
    // rebuilt here.
    if (!calendarView->thisYearMonth && monthLabel != nullptr)
        CalculateMonthLabels();
    Draw(Bounds());
}

void TimerView::SetSize(BPoint /*size*/)
{
    // The header's layout follows the calendar view's margin and font size.
    Invalidate();
}

// Requires monthLabel to exist, which Invalidate checks. The title is formatted with the cell
// width, so it is rebuilt after a resize as well as after a change of month.
void TimerView::CalculateMonthLabels()
{
    CalendarView* view = calendarView;
    char buffer[kHeaderTextSize] = {};
    FormatTitle(buffer, view->month, view->year, view->cellWidth);
    monthLabel->SetText(buffer);
    monthLabel->SetOrigin(BPoint(kTitleX, view->margin + view->monthFontSize));
    monthLabel->SetSize(view->monthFontSize);
}

// #pragma mark - DrawView

DrawView::DrawView(BRect frame, TimerView* timerView)
    : BView(frame, "", B_FOLLOW_ALL_SIDES, 0)
    , timerView(timerView)
{ }

DrawView::~DrawView() = default;

// Takes over the header's font on being added to the bitmap, so that text composed there looks
// like text drawn directly.
void DrawView::AttachedToWindow()
{
    BFont font;
    timerView->GetFont(&font);
    SetFont(&font, B_FONT_ALL);
}

void DrawView::DrawX()
{
    // Its window is the bitmap's, once the header has attached it there.
    BWindow* window = Window();
    if (window == nullptr)
        return;
    window->Lock();
    timerView->DrawContent(this, Bounds());
    // Waits until the drawing has reached the bitmap; without it TimerView::Draw could copy an
    // unfinished picture.
    Sync();
    window->Unlock();
}
