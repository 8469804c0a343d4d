/*
 * Holds the displayed month and year and turns input into changes of them. Both constructors first
 * set the colour and font fields and then call InitCalendarView, which picks the month and builds
 * the header and the grid from those fields. The wheel and the month keys write month and year
 * directly and then call Invalidate, which brings them into range, sets the window's pulse rate
 * and refreshes header and grid. Archive writes the fields that the archive constructor reads
 * back, and Instantiate checks an archive before that constructor runs.
 */
#include "CalendarView.h"

#include "CalendarGraphics.h"
#include "Edition.h"
#include "YYMMDD.h"

#include "app/AppDefs.h"
#include "app/Archivable.h"
#include "app/KeyInfo.h"
#include "app/Message.h"
#include "interface/Alert.h"
#include "interface/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The "Green" entry of the window's colour table: a new view's background.
constexpr rgb_color kGreen = {128, 255, 128, 0};
constexpr double kMargin = 4.0;
// In microseconds: one pulse a second, as often as the live line changes.
constexpr bigtime_t kFollowingPulseRate = 1000000;

int32 ClampMonth(int32 month)
{
    return std::clamp<int32>(month, 1, 12);
}

// Needs no upper bound, since the largest int32 is itself the last year allowed.
int32 ClampYear(int32 year)
{
    return std::max<int32>(year, 1);
}

constexpr int64 kMonthsPerYear = 12;
// More notches than this in one wheel event are taken as this many.
constexpr float kMaxWheelSteps = 1200;

// The modifiers of the key being served, else the keyboard's.
uint32 KeyModifiers(const BView* view)
{
    int32 mods = 0;
    // A view outside a window has no current message, nor has a window between messages, so both
    // are tested before the lookup.
    if (view->Window() != nullptr && view->Window()->CurrentMessage() != nullptr
        && view->Window()->CurrentMessage()->FindInt32("modifiers", &mods) == B_OK)
        return static_cast<uint32>(mods);
    return modifiers();
}

} // namespace

CalendarView::CalendarView(BRect frame, const char* name, int32 month, int32 year)
    : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE)
{
    // The bold font is set first so that GetFont below yields its family and style, which
    // InitCalendarView applies and Archive stores.
    SetFont(be_bold_font, B_FONT_ALL);
    BFont font;
    GetFont(&font);
    font.GetFamilyAndStyle(&family, &style);

    const TodaySnapshot today = lastTodaySnapshot();
    const bool following = year == today.year && month == today.month;
    thisYearMonth = following;
    viewColor = kGreen;
    InitCalendarView(month, year, newViewShowsHolidays, following);
}

CalendarView::CalendarView(BMessage* archive)
    : BView(archive)
{
    font_family boldFamily;
    font_style boldStyle;
    be_bold_font->GetFamilyAndStyle(&boldFamily, &boldStyle);

    // An archive without a family or style falls back to the bold font's, each on its own.
    const char* text = nullptr;
    copy_font_name(family, archive->FindString("family", &text) == B_OK ? text : boldFamily);
    copy_font_name(style, archive->FindString("style", &text) == B_OK ? text : boldStyle);

    // Find* leaves a value as it is when the field is missing: these start
    // as the defaults.
    int8 red = static_cast<int8>(kGreen.red);
    int8 green = static_cast<int8>(kGreen.green);
    int8 blue = static_cast<int8>(kGreen.blue);
    archive->FindInt8("vc_red", &red);
    archive->FindInt8("vc_green", &green);
    archive->FindInt8("vc_blue", &blue);
    // Colours travel as signed bytes: a green of 255 is archived as -1, and this cast turns it
    // back into 255.
    viewColor.red = static_cast<uint8>(red);
    viewColor.green = static_cast<uint8>(green);
    viewColor.blue = static_cast<uint8>(blue);
    viewColor.alpha = 0;

    // Instantiate refuses archives without a month and year in range; an
    // archive handed straight to this constructor is brought into range.
    int32 archivedMonth = 1;
    int32 archivedYear = 1;
    archive->FindInt32("month", &archivedMonth);
    archive->FindInt32("year", &archivedYear);
    bool archivedShowHolidays = false;
    bool archivedThisYearMonth = false;
    archive->FindBool("showHolidays", &archivedShowHolidays);
    archive->FindBool("thisYearMonth", &archivedThisYearMonth);
    InitCalendarView(archivedMonth, archivedYear, archivedShowHolidays, archivedThisYearMonth);
}

CalendarView::~CalendarView()
{
    // The grid is a plain object, so it is freed here; the header is a child view and goes with
    // the view tree.
    delete daysView;
}

// Runs once per view, as it creates the header and the grid. family, style and viewColor must be
// set before the call.
void CalendarView::InitCalendarView(
    int32 newMonth, int32 newYear, bool newShowHolidays, bool newThisYearMonth)
{
    if (newThisYearMonth) {
        // A following view ignores the month and year passed in: one archived in December and
        // rebuilt in January opens on January.
        const TodaySnapshot today = getTodaySnapshot();
        syncDay = today.day;
        month = ClampMonth(today.month);
        year = ClampYear(today.year);
    } else {
        month = ClampMonth(newMonth);
        year = ClampYear(newYear);
    }
    showHolidays = newShowHolidays;
    thisYearMonth = newThisYearMonth;
    margin = kMargin;

    const BRect b = Bounds();
    SetViewColor(viewColor);
    monthFontSize = HeaderFontSize(b.right - b.left);
    // The margin lies above and below the text: a font size of 12 gives a header of 12 + 2 * 4 =
    // 20.
    headerHeight = monthFontSize + 2 * margin;

    timerView = new TimerView(BRect(b.left, b.top, b.right, headerHeight), "Timer", this);
    AddChild(timerView);

    daysView = new DaysView(this);

    BFont font;
    GetFont(&font);
    // Only family and style are replaced; the other font attributes stay as they are. Header and
    // view get the same font.
    font.SetFamilyAndStyle(family, style);
    timerView->SetFont(&font, B_FONT_ALL);
    SetFont(&font, B_FONT_ALL);
}

status_t CalendarView::Archive(BMessage* archive, bool deep) const
{
    BView::Archive(archive, deep);
    // The base class has already stored a resize mode. Adding without removing would append a
    // second value, and a lookup would still find the first.
    archive->RemoveName("_resize_mode");
    archive->AddInt32("_resize_mode", B_FOLLOW_NONE);
    archive->AddString("class", archiveClassName);
    archive->AddString("add_on", app_signature);
    // Month and year are stored even when the view follows today, because Instantiate refuses an
    // archive without them.
    archive->AddInt32("month", month);
    archive->AddInt32("year", year);
    archive->AddBool("showHolidays", showHolidays);
    archive->AddString("family", family);
    archive->AddString("style", style);
    archive->AddBool("thisYearMonth", thisYearMonth);
    archive->AddInt8("vc_red", static_cast<int8>(viewColor.red));
    archive->AddInt8("vc_green", static_cast<int8>(viewColor.green));
    archive->AddInt8("vc_blue", static_cast<int8>(viewColor.blue));
    return B_OK;
}

BArchivable* CalendarView::Instantiate(BMessage* archive)
{
    // The class name differs between the editions, so neither rebuilds the other's views.
    if (archive == nullptr || !validate_instantiation(archive, archiveClassName))
        return nullptr;
    // A view never shows a month outside 1..12 or a year below 1.
    int32 archivedMonth = 0;
    int32 archivedYear = 0;
    if (archive->FindInt32("month", &archivedMonth) != B_OK
        || archive->FindInt32("year", &archivedYear) != B_OK)
        return nullptr;
    if (!isValidMonth(archivedMonth) || archivedYear < 1)
        return nullptr;
    return new CalendarView(archive);
}

// Works the flag out anew on each call, so paging away from the current month clears it and paging
// back sets it again.
bool CalendarView::CheckThisYearMonth()
{
    const TodaySnapshot today = lastTodaySnapshot();
    thisYearMonth = year == today.year && month == today.month;
    return thisYearMonth;
}

void StepYearMonth(int64 months, int32* month, int32* year)
{
    // Months counted from January of year 1.
    constexpr int64 kLast = int64(std::numeric_limits<int32>::max()) * kMonthsPerYear - 1;
    // December 1999 is 1998 * 12 + 11 = 23987. One month on is 23988, which divides into 1999
    // remainder 0, so January 2000.
    const int64 from = (int64(*year) - 1) * kMonthsPerYear + (*month - 1);
    // The inner clamp keeps the sum from overflowing for any months value. The outer one keeps the
    // result at 0 or above, so the remainder below is never negative.
    const int64 to = std::clamp<int64>(from + std::clamp<int64>(months, -kLast, kLast), 0, kLast);
    *year = static_cast<int32>(to / kMonthsPerYear + 1);
    *month = static_cast<int32>(to % kMonthsPerYear + 1);
}

void CalendarView::MessageReceived(BMessage* message)
{
    if (message->what == B_ABOUT_REQUESTED) {
        AboutRequested();
        return;
    }
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        float delta = 0;
        // A message without this field leaves delta at 0, which the test below drops.
        message->FindFloat("be:wheel_delta_y", &delta);
        // Down (toward the user) is the next month. A part of a notch (or
        // a delta that is not a number) moves nothing.
        if (!(std::fabs(delta) >= 0.5f))
            return;
        // Halves round away from zero: 0.5 moves one month on and -1.5 two months back. Clamping
        // first keeps the cast in range, even for an infinite delta.
        const float steps = std::round(std::clamp(delta, -kMaxWheelSteps, kMaxWheelSteps));
        StepYearMonth(static_cast<int64>(steps), &month, &year);
        Invalidate();
        CheckThisYearMonth();
        return;
    }
    BView::MessageReceived(message);
}

void CalendarView::KeyDown(const char* bytes, int32 numBytes)
{
    // The keys served here arrive as one byte; longer sequences, such as a multi-byte character,
    // go to the base class.
    if (numBytes != 1 || bytes == nullptr) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    const bool shift = (KeyModifiers(this) & B_SHIFT_KEY) != 0;
    switch (bytes[0]) {
    case B_PAGE_UP:
    case B_PAGE_DOWN:
        if (shift) {
            // As Year > Next and Prev: the same month, and year 1 and the
            // last year stay where they are.
            const int64 next = int64(year) + (bytes[0] == B_PAGE_UP ? -1 : 1);
            // The sum is made in int64 so that the last year plus one can be clamped instead of
            // overflowing; year 1 going back gives 0 and is held at 1.
            year
                = static_cast<int32>(std::clamp<int64>(next, 1, std::numeric_limits<int32>::max()));
        } else {
            StepYearMonth(bytes[0] == B_PAGE_UP ? -1 : 1, &month, &year);
        }
        break;
    case B_HOME: {
        const TodaySnapshot today = getTodaySnapshot();
        // Without a usable date the view stays as it is, with no refresh.
        if (!isValidMonth(today.month))
            return;
        month = today.month;
        year = ClampYear(today.year);
        syncDay = today.day;
        break;
    }
    default:
        // Returns rather than breaks, so that other keys cause no redraw.
        BView::KeyDown(bytes, numBytes);
        return;
    }
    Invalidate();
    CheckThisYearMonth();
}

void CalendarView::MouseDown(BPoint /*where*/)
{
    MakeFocus(true);
}

void CalendarView::Draw(BRect updateRect)
{
    // The grid is not a view and gets no draw call of its own, so it is drawn from here, after the
    // header.
    timerView->Draw(updateRect);
    daysView->Draw(updateRect);
}

void CalendarView::FrameResized(float width, float height)
{
    // Both font sizes depend on the width alone; a change of height leaves them as they are.
    monthFontSize = GetFontSize(width, sizeThresh, monthFontSizeList);
    daysFontSize = GetFontSize(width, sizeThresh, daysFontSizeList);
    headerHeight = 2 * margin + monthFontSize;
    timerView->ResizeTo(width, headerHeight);
    daysView->Invalidate();
}

void CalendarView::AboutRequested()
{
    ShowAboutBox();
}

void CalendarView::Invalidate()
{
    // Whoever changed month or year directly, the tables are never indexed
    // outside them.
    month = ClampMonth(month);
    year = ClampYear(year);

    // Comes after the clamping, so the comparison uses the month really shown. Only a following
    // view needs pulses, for its live line; a rate of 0 turns them off.
    const bool following = CheckThisYearMonth();
    if (BWindow* window = Window())
        window->SetPulseRate(following ? kFollowingPulseRate : 0);
    SetViewColor(viewColor);
    SetHighColor(viewColor);
    timerView->Invalidate();
    daysView->Invalidate();
    AccessibleChanged();
}

std::string AboutText()
{
    std::string text = aboutFirstLine;
    // A fixed line of the box, not the build's version.
    text += "\nVersion 2.03 for BeOS R4\n\n";
    text += aboutCredits;
    return text;
}

void ShowAboutBox()
{
    const std::string text = AboutText();
    BAlert* alert
        = new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    // Go without an argument returns once the box is dismissed, and the alert deletes itself, so
    // nothing is freed here.
    alert->Go();
}
