// CalendarView construction, archive and rebuild, for the edition this
// program is linked with; archives with faults rebuild soundly or not at all.
#include "CalendarGraphics.h"
#include "CalendarView.h"
#include "Edition.h"
#include "YYMMDD.h"

#include "app/Archivable.h"
#include "app/Message.h"
#include "interface/Font.h"

#include "NotToday.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// The width of 200 reappears in the frame expected of the timer view.
const BRect kFrame(0, 0, 200, 180);

// Owns the view that Instantiate makes; a refused archive gives an empty pointer, which the tests
// compare with nullptr. The cast is unchecked and relies on Instantiate returning a CalendarView
// or null.
std::unique_ptr<CalendarView> Rebuild(BMessage* archive)
{
    return std::unique_ptr<CalendarView>(
        static_cast<CalendarView*>(CalendarView::Instantiate(archive)));
}

// EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
// value; after a failure the message is still returned.
BMessage ArchiveOf(const CalendarView& view)
{
    BMessage archive;
    EXPECT_EQ(view.Archive(&archive), B_OK);
    return archive;
}

// Returned as a std::string, so that the name outlives the local buffer and EXPECT_EQ compares
// characters, not pointers.
std::string BoldFamily()
{
    font_family family;
    font_style style;
    be_bold_font->GetFamilyAndStyle(&family, &style);
    return family;
}

std::string BoldStyle()
{
    font_family family;
    font_style style;
    be_bold_font->GetFamilyAndStyle(&family, &style);
    return style;
}

} // namespace

TEST(CalendarView, NewViewForAnotherMonth)
{
    // kNotToday has to differ from the current year, or in June this view would show today's month
    // and the first check would fail.
    getToday();
    CalendarView view(kFrame, "CalendarView", 6, kNotToday);
    EXPECT_FALSE(view.thisYearMonth);
    EXPECT_EQ(view.month, 6);
    EXPECT_EQ(view.year, kNotToday);
    EXPECT_EQ(view.showHolidays, newViewShowsHolidays);
    EXPECT_EQ(view.viewColor, (rgb_color{128, 255, 128, 0}));
    EXPECT_EQ(view.ViewColor(), (rgb_color{128, 255, 128, 0}));
    EXPECT_EQ(view.family, BoldFamily());
    EXPECT_EQ(view.style, BoldStyle());
    EXPECT_EQ(view.margin, 4.0);
    EXPECT_EQ(view.ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL_SIDES));
    // An ASSERT, because the lines below go through the pointer.
    ASSERT_NE(view.timerView, nullptr);
    EXPECT_STREQ(view.timerView->Name(), "Timer");
    EXPECT_EQ(view.timerView->Frame(), BRect(0, 0, 200, 22));
    EXPECT_EQ(view.FindView("Timer"), view.timerView);

    // Coming to today's month starts following.
    const TodaySnapshot today = lastTodaySnapshot();
    // Writing the fields does not touch thisYearMonth; CheckThisYearMonth brings it up to date,
    // and both its result and the flag are checked.
    view.year = today.year;
    view.month = today.month;
    EXPECT_TRUE(view.CheckThisYearMonth());
    EXPECT_TRUE(view.thisYearMonth);
}

TEST(CalendarView, NewViewForTodaysMonthFollows)
{
    const TodaySnapshot today = getTodaySnapshot();
    CalendarView view(kFrame, "CalendarView", today.month, today.year);
    EXPECT_TRUE(view.thisYearMonth);
    // Compared with the snapshot as it stands after construction, not with the local copy, so that
    // one renewed in the meantime does not upset the test.
    EXPECT_EQ(view.syncDay, lastTodaySnapshot().day);
    EXPECT_EQ(view.month, lastTodaySnapshot().month);
}

TEST(CalendarView, KeepsMonthAndYearInRange)
{
    const struct
    {
        // The values passed in, then the values the view should hold: each number goes to its
        // nearest bound by itself, so 13 becomes 12 and year 0 becomes 1, while a valid partner
        // stays as it was.
        int32 month, year, keptMonth, keptYear;
    } cases[] = {{0, 2000, 1, 2000}, {13, 2000, 12, 2000}, {5, 0, 5, 1}, {-4, -100, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.year);
        CalendarView view(kFrame, "CalendarView", c.month, c.year);
        EXPECT_EQ(view.month, c.keptMonth);
        EXPECT_EQ(view.year, c.keptYear);
        // Written from outside, then refreshed: brought back into range.
        view.month = 99;
        view.year = -1;
        view.Invalidate();
        EXPECT_EQ(view.month, 12);
        EXPECT_EQ(view.year, 1);
    }
}

// Drawing, refreshing and the timer's pulse must all cope with a view that was never attached. The
// last two checks show that the timer view's drawView and monthLabel are still null after those
// calls.
TEST(CalendarView, WithoutAWindowNothingFails)
{
    CalendarView view(kFrame, "CalendarView", 6, kNotToday);
    view.Draw(view.Bounds());
    view.Invalidate();
    view.daysView->Invalidate();
    view.timerView->Invalidate();
    view.timerView->Pulse();
    EXPECT_EQ(view.timerView->drawView, nullptr);
    EXPECT_EQ(view.timerView->monthLabel, nullptr);
}

TEST(CalendarViewArchive, FieldsInOrderAndType)
{
    getToday();
    CalendarView view(kFrame, "CalendarView", 6, kNotToday);
    // Red 255 and green 128 lie above the largest signed byte, 127, so they show how the colour
    // bytes are stored.
    view.viewColor = {255, 128, 128, 77};
    BMessage archive = ArchiveOf(view);

    // The first two rows are left out of the order check below, which starts at index 2. A new row
    // needs that loop's upper bound of 12 raised as well.
    const struct
    {
        const char* name;
        type_code type;
        int32 count;
    } fields[] = {
        {"_resize_mode", B_INT32_TYPE, 1},
        {"class", B_STRING_TYPE, 2},
        {"add_on", B_STRING_TYPE, 1},
        {"month", B_INT32_TYPE, 1},
        {"year", B_INT32_TYPE, 1},
        {"showHolidays", B_BOOL_TYPE, 1},
        {"family", B_STRING_TYPE, 1},
        {"style", B_STRING_TYPE, 1},
        {"thisYearMonth", B_BOOL_TYPE, 1},
        {"vc_red", B_INT8_TYPE, 1},
        {"vc_green", B_INT8_TYPE, 1},
        {"vc_blue", B_INT8_TYPE, 1},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        type_code type = 0;
        int32 count = 0;
        ASSERT_EQ(archive.GetInfo(f.name, &type, &count), B_OK);
        EXPECT_EQ(type, f.type);
        EXPECT_EQ(count, f.count);
    }

    // The fields this view appends follow one another in the table's order,
    // after the base view's own (among them "class", which it extends).
    int32 position = -1;
    for (int32 i = 2; i < 12; i++) {
        SCOPED_TRACE(fields[i].name);
        int32 found = -1;
        char* name = nullptr;
        type_code type = 0;
        // Walks the message's fields by index until GetInfo fails. The index found must exceed the
        // previous field's, so other fields may lie between; a missing one leaves found at -1 and
        // fails.
        for (int32 index = 0; archive.GetInfo(B_ANY_TYPE, index, &name, &type) == B_OK; index++) {
            if (std::strcmp(name, fields[i].name) == 0)
                found = index;
        }
        EXPECT_GT(found, position);
        position = found;
    }

    // Starts at -1 so that a failed read cannot pass for the expected 0. The view itself was made
    // with B_FOLLOW_ALL_SIDES, so the archive does not carry the view's own mode.
    int32 resizeMode = -1;
    EXPECT_EQ(archive.FindInt32("_resize_mode", &resizeMode), B_OK);
    EXPECT_EQ(resizeMode, 0);
    const char* text = nullptr;
    // The order of the two names matters: the base view's comes first, then the edition's
    // archiveClassName. They may be the same text, as in the English edition.
    ASSERT_EQ(archive.FindString("class", 0, &text), B_OK);
    EXPECT_STREQ(text, "CalendarView");
    ASSERT_EQ(archive.FindString("class", 1, &text), B_OK);
    EXPECT_STREQ(text, archiveClassName);
    ASSERT_EQ(archive.FindString("add_on", &text), B_OK);
    EXPECT_STREQ(text, app_signature);
    ASSERT_EQ(archive.FindString("family", &text), B_OK);
    EXPECT_EQ(text, BoldFamily());

    int32 value = 0;
    // Starts as true so that the false expected of thisYearMonth has to come from the archive.
    bool flag = true;
    EXPECT_EQ(archive.FindInt32("month", &value), B_OK);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(archive.FindInt32("year", &value), B_OK);
    EXPECT_EQ(value, kNotToday);
    EXPECT_EQ(archive.FindBool("thisYearMonth", &flag), B_OK);
    EXPECT_FALSE(flag);
    EXPECT_EQ(archive.FindBool("showHolidays", &flag), B_OK);
    EXPECT_EQ(flag, newViewShowsHolidays);

    // Colour bytes travel as signed 8-bit values.
    int8 byte = 0;
    EXPECT_EQ(archive.FindInt8("vc_red", &byte), B_OK);
    // 255 - 256 = -1, and for green 128 - 256 = -128.
    EXPECT_EQ(byte, -1);
    EXPECT_EQ(archive.FindInt8("vc_green", &byte), B_OK);
    EXPECT_EQ(byte, -128);
}

TEST(CalendarViewArchive, RebuildsAViewThatDoesNotFollow)
{
    getToday();
    CalendarView view(kFrame, "CalendarView", 6, kNotToday);
    view.viewColor = {255, 128, 128, 77};
    // The opposite of a new view's setting, so a rebuilt view that ignored the archive and took
    // the default would be noticed.
    view.showHolidays = !newViewShowsHolidays;
    std::strcpy(view.style, "Italic");
    BMessage archive = ArchiveOf(view);

    auto rebuilt = Rebuild(&archive);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->month, 6);
    EXPECT_EQ(rebuilt->year, kNotToday);
    EXPECT_FALSE(rebuilt->thisYearMonth);
    EXPECT_EQ(rebuilt->showHolidays, !newViewShowsHolidays);
    EXPECT_STREQ(rebuilt->style, "Italic");
    // The alpha of 77 comes back as 0: red, green and blue are the colour fields listed for the
    // archive above.
    EXPECT_EQ(rebuilt->viewColor, (rgb_color{255, 128, 128, 0}));
    // Not the B_FOLLOW_ALL_SIDES of the view that was archived, in keeping with the 0 stored in
    // "_resize_mode".
    EXPECT_EQ(rebuilt->ResizingMode(), static_cast<uint32>(B_FOLLOW_NONE));
    EXPECT_EQ(rebuilt->Bounds(), view.Bounds());
    ASSERT_NE(rebuilt->timerView, nullptr);
    EXPECT_EQ(rebuilt->FindView("Timer"), rebuilt->timerView);
    // The cell width is not in the field table above; the rebuilt view must still arrive at the
    // same one.
    EXPECT_EQ(rebuilt->cellWidth, view.cellWidth);
}

TEST(CalendarViewArchive, RebuildsAFollowingViewOnTodaysMonth)
{
    const TodaySnapshot today = getTodaySnapshot();
    CalendarView view(kFrame, "CalendarView", today.month, today.year);
    ASSERT_TRUE(view.thisYearMonth);
    BMessage archive = ArchiveOf(view);
    // As if archived on another date: the rebuilt view shows today's month.
    archive.ReplaceInt32("month", 2);
    archive.ReplaceInt32("year", kNotToday);

    auto rebuilt = Rebuild(&archive);
    ASSERT_NE(rebuilt, nullptr);
    // The archived flag outweighs the archived date: February of kNotToday is dropped for the
    // month and year of the latest snapshot. Without the flag, as in the test before, the stored
    // pair is kept.
    EXPECT_TRUE(rebuilt->thisYearMonth);
    EXPECT_EQ(rebuilt->month, lastTodaySnapshot().month);
    EXPECT_EQ(rebuilt->year, lastTodaySnapshot().year);
    EXPECT_EQ(rebuilt->syncDay, lastTodaySnapshot().day);
}

// Works for whichever edition is linked: archiveClassName decides which of the two archives must
// rebuild and which must be refused. An archive without any class name, and a null archive, give
// null in both.
TEST(CalendarViewArchive, OnlyTheEditionsOwnClassName)
{
    CalendarView view(kFrame, "CalendarView", 6, kNotToday);
    BMessage archive = ArchiveOf(view);
    // What the English edition writes: its own name after the base's.
    archive.RemoveName("class");
    archive.AddString("class", "CalendarView");
    archive.AddString("class", "CalendarView");
    const bool english = std::strcmp(archiveClassName, "CalendarView") == 0;
    // The temporary pointer deletes a rebuilt view at the end of the statement.
    EXPECT_EQ(Rebuild(&archive) != nullptr, english);

    archive.RemoveName("class");
    archive.AddString("class", "CalendarViewJ");
    EXPECT_EQ(Rebuild(&archive) != nullptr, !english);

    archive.RemoveName("class");
    EXPECT_EQ(Rebuild(&archive), nullptr);
    EXPECT_EQ(CalendarView::Instantiate(nullptr), nullptr);
}

TEST(CalendarViewArchive, ArchivesWithFaults)
{
    // The two-byte character fills bytes 63 and 64, so a cut after 63 bytes would split it. The
    // whole character has to go, which leaves 62 bytes; the style has single-byte characters and
    // keeps the full 63.
    const std::string longFamily = std::string(62, 'A') + "\xC3\xA9" + "xyz"; // é over byte 63
    const std::string cutFamily = std::string(62, 'A');
    const std::string longStyle = std::string(70, 'b');

    // Each row damages a good archive in one way. A missing, mistyped or out of range month or
    // year must stop the rebuild; other missing fields are replaced and long names cut, and check
    // then looks at the result. Rows that expect no view have no check.
    const struct
    {
        const char* what;
        std::function<void(BMessage&)> fault;
        bool rebuilt;
        std::function<void(const CalendarView&)> check;
    } cases[] = {
        {"no month", [](BMessage& a) { a.RemoveName("month"); }, false, nullptr},
        {"no year", [](BMessage& a) { a.RemoveName("year"); }, false, nullptr},
        {"month 0", [](BMessage& a) { a.ReplaceInt32("month", 0); }, false, nullptr},
        {"month 13", [](BMessage& a) { a.ReplaceInt32("month", 13); }, false, nullptr},
        {"year 0", [](BMessage& a) { a.ReplaceInt32("year", 0); }, false, nullptr},
        {"year -7", [](BMessage& a) { a.ReplaceInt32("year", -7); }, false, nullptr},
        {"month as a string",
            [](BMessage& a) {
                // Removed first, because a BMessage field holds a single type and adding a string
                // to an int32 field would fail.
                a.RemoveName("month");
                a.AddString("month", "6");
            },
            false, nullptr},
        {"year 1", [](BMessage& a) { a.ReplaceInt32("year", 1); }, true,
            [](const CalendarView& v) { EXPECT_EQ(v.year, 1); }},
        {"no family", [](BMessage& a) { a.RemoveName("family"); }, true,
            [](const CalendarView& v) { EXPECT_EQ(v.family, BoldFamily()); }},
        {"no style", [](BMessage& a) { a.RemoveName("style"); }, true,
            [](const CalendarView& v) { EXPECT_EQ(v.style, BoldStyle()); }},
        {"long family", [&](BMessage& a) { a.ReplaceString("family", longFamily.c_str()); }, true,
            [&](const CalendarView& v) { EXPECT_EQ(v.family, cutFamily); }},
        {"long style", [&](BMessage& a) { a.ReplaceString("style", longStyle.c_str()); }, true,
            [](const CalendarView& v) { EXPECT_EQ(v.style, std::string(63, 'b')); }},
        {"no red", [](BMessage& a) { a.RemoveName("vc_red"); }, true,
            [](const CalendarView& v) {
                // Each missing colour byte takes its own default, from 128, 255, 128, while the
                // other two keep their archived values.
                EXPECT_EQ(v.viewColor, (rgb_color{128, 10, 20, 0}));
            }},
        {"no green", [](BMessage& a) { a.RemoveName("vc_green"); }, true,
            [](const CalendarView& v) {
                EXPECT_EQ(v.viewColor, (rgb_color{200, 255, 20, 0}));
            }},
        {"no blue", [](BMessage& a) { a.RemoveName("vc_blue"); }, true,
            [](const CalendarView& v) {
                EXPECT_EQ(v.viewColor, (rgb_color{200, 10, 128, 0}));
            }},
        {"no showHolidays", [](BMessage& a) { a.RemoveName("showHolidays"); }, true,
            [](const CalendarView& v) { EXPECT_FALSE(v.showHolidays); }},
        {"no thisYearMonth", [](BMessage& a) { a.RemoveName("thisYearMonth"); }, true,
            [](const CalendarView& v) {
                EXPECT_FALSE(v.thisYearMonth);
                // Without the flag the view does not follow today, so the archived month stays.
                EXPECT_EQ(v.month, 6);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CalendarView view(kFrame, "CalendarView", 6, kNotToday);
        // No component equals its default, so a kept byte can be told from a replaced one.
        view.viewColor = {200, 10, 20, 0};
        // True in the archive until a fault removes it; the row without showHolidays expects false
        // whatever newViewShowsHolidays says.
        view.showHolidays = true;
        // A fresh archive for each row, so that faults do not add up.
        BMessage archive = ArchiveOf(view);
        c.fault(archive);
        auto rebuilt = Rebuild(&archive);
        // A mismatch ends the whole test here, skipping the remaining rows.
        ASSERT_EQ(rebuilt != nullptr, c.rebuilt);
        // Refused rows must not get to check: calling an empty std::function throws.
        if (rebuilt) {
            c.check(*rebuilt);
            // Holds for every rebuilt view, whatever the fault was.
            EXPECT_GE(rebuilt->month, 1);
            EXPECT_LE(rebuilt->month, 12);
        }
    }
}
