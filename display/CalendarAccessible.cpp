// How a calendar view reads to assistive technology: the header's line,
// then the month as a table whose column headers are the weekdays and
// whose cells name whole dates. The grid and its cells are parts of the
// view; their numbers carry the month, so that a new month is a new table
// (a listener never keeps an old month's cells under the new month).
#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "Edition.h"
#include "Holidays.h"
#include "StringLabel.h"
#include "YYMMDD.h"
#include "interface/Accessible.h"

#include <string>

namespace {

constexpr int32 kColumns = 7;
constexpr int32 kRows = 6;
constexpr int32 kCells = kColumns * kRows;
// A part is month key * kSlots + slot: slots 0-6 are the column headers,
// 7-48 the cells, kGridSlot the table itself.
constexpr int32 kSlots = 64;
constexpr int32 kGridSlot = kSlots - 1;
constexpr int32 kFirstCellSlot = kColumns;
// Bounds the key so that a part number still fits in int32: the largest key, 16777216, times 64
// plus 63 is 1073741887.
constexpr int32 kKeyRange = 1 << 24;

// Numbers the months in sequence, so that neighbouring months have different parts. January 2025
// gives 2025 * 12 + 0 + 1 = 24301, and its table is part 24301 * 64 + 63 = 1555327. The sum is
// made in int64 so that a large year cannot overflow before the remainder is taken.
int32 MonthKey(int32 month, int32 year)
{
    return static_cast<int32>((int64(year) * 12 + month - 1) % kKeyRange) + 1;
}

// Gives a part the view's own states, less the two about focus, which stay with the view as a
// whole. The call names BView to bypass the calendar's override with its role and children. The
// states are assigned, not merged, so a state of the part itself, such as Selected, has to be set
// afterwards.
void SetShown(const CalendarView* view, BAccessibleNode* node)
{
    BAccessibleNode whole;
    view->BView::DescribeAccessible(BAccessibleRef::kWhole, &whole);
    node->states = whole.states & ~(uint64(1) << static_cast<uint32>(BAccessibleState::Focusable))
        & ~(uint64(1) << static_cast<uint32>(BAccessibleState::Focused));
}

std::string SpokenMonth(const CalendarView* view)
{
    char buffer[kHeaderTextSize] = {};
    FormatSpokenMonth(buffer, view->month, view->year);
    return buffer;
}

void DescribeCell(const CalendarView* view, int32 cell, BAccessibleNode* node)
{
    const int32 row = cell / kColumns;
    const int32 column = cell % kColumns;
    node->role = BAccessibleRole::TableCell;
    const DaysView* days = view->daysView;
    const float W = view->cellWidth;
    const float H = view->cellHeight;
    node->frame = BRect(W * column + days->left, H * row + days->top,
        W * (column + 1) + days->left - 1, H * (row + 1) + days->top - 1);
    // Cells before the first of the month give 0 or less. January 2025 starts on a Wednesday,
    // column 3, so cell 3 is day 1 and cell 33 is day 31; cells 0 to 2 and 34 to 41 keep their
    // role and frame but get no name or text.
    const int32 day = cell - getDayOfWeek(view->year, view->month, 1) + 1;
    if (day < 1 || day > daysInMonth(view->year, view->month))
        return;
    char buffer[kHeaderTextSize] = {};
    FormatSpokenDay(buffer, day, view->month, view->year, column);
    node->name = buffer;
    node->text = std::to_string(day);
    node->hasText = true;

    std::string marks;
    auto mark = [&marks](const char* word) {
        if (!marks.empty())
            marks += markSeparator;
        marks += word;
    };
    // Uses the last refresh instead of taking a new one, as the header's description does.
    const TodaySnapshot today = lastTodaySnapshot();
    if (view->thisYearMonth && today.day == day && today.month == view->month
        && today.year == view->year) {
        mark(spokenToday);
        node->Set(BAccessibleState::Selected);
    }
    if (column == 0 || column == kColumns - 1)
        mark(spokenWeekend);
    if (view->showHolidays) {
        int32 entries[3] = {kNoHoliday, kNoHoliday, kNoHoliday};
        getHolidays(view->year, view->month, entries);
        // The day index counts from 0 here, as in the grid's Draw, hence day - 1.
        if (isHoliday(entries, day - 1, column))
            mark(spokenHoliday);
    }
    node->description = marks;
}

} // namespace

void CalendarView::DescribeAccessible(int32 part, BAccessibleNode* node) const
{
    const int32 key = MonthKey(month, year);
    if (part == BAccessibleRef::kWhole) {
        BView::DescribeAccessible(part, node);
        node->role = BAccessibleRole::Calendar;
        node->name = SpokenMonth(this);
        node->Set(BAccessibleState::Focusable);
        // The grid reads after the header, before the handle.
        if (daysView != nullptr) {
            auto at = node->children.begin() + (node->children.empty() ? 0 : 1);
            node->children.insert(at, {const_cast<CalendarView*>(this), key * kSlots + kGridSlot});
        }
        return;
    }
    // A listener may still hold a part of an earlier month. In February 2025 the key is 24302, so
    // part 1555327, whose key is 24301, is answered as defunct instead of with the new month's
    // table.
    if (part < 0 || part / kSlots != key || daysView == nullptr) {
        node->role = BAccessibleRole::Invalid;
        node->Set(BAccessibleState::Defunct);
        return;
    }
    SetShown(this, node);
    const int32 slot = part % kSlots;
    if (slot == kGridSlot) {
        node->role = BAccessibleRole::Table;
        node->name = SpokenMonth(this);
        node->frame = daysView->gridRect;
        node->rows = kRows;
        node->columns = kColumns;
        // The 7 headers come first, then the 42 cells row by row, in slot order.
        for (int32 i = 0; i < kFirstCellSlot + kCells; ++i)
            node->children.push_back({const_cast<CalendarView*>(this), key * kSlots + i});
    } else if (slot < kFirstCellSlot) {
        node->role = BAccessibleRole::ColumnHeader;
        node->name = Daynames[slot];
        const StringLabel* label = daysView->columnLabels[slot];
        // The name comes from Daynames at whatever width, while the text is the form that the
        // heading shows at present.
        node->text = label != nullptr && label->text != nullptr ? label->text : "";
        node->hasText = true;
        node->frame = BRect(cellWidth * slot + daysView->left, headerHeight,
            cellWidth * (slot + 1) + daysView->left - 1, daysView->top - 1);
    } else if (slot < kFirstCellSlot + kCells) {
        DescribeCell(this, slot - kFirstCellSlot, node);
    }
}

void TimerView::DescribeAccessible(int32 part, BAccessibleNode* node) const
{
    BView::DescribeAccessible(part, node);
    if (part != BAccessibleRef::kWhole)
        return;
    char buffer[kHeaderTextSize] = {};
    // Makes the same choice as DrawContent between the live line and the month's title, so a
    // change to one needs the other.
    if (calendarView->thisYearMonth)
        FormatLiveLine(buffer, lastTodaySnapshot());
    else
        FormatTitle(buffer, calendarView->month, calendarView->year, calendarView->cellWidth);
    node->role = BAccessibleRole::Label;
    node->name = buffer;
    node->text = buffer;
    node->hasText = true;
}
