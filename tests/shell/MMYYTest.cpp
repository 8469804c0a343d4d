// The year/month dialog as the user meets it: placed over the asking
// window, filled from its view, OK and Cancel with typed text, Tab.
#include "RunningApp.h"

#include "MMYYTextView.h"
#include "MMYYView.h"
#include "MMYYWindow.h"
#include "ShellEdition.h"
#include "YYMMDD.h"

#include "app/KeyInfo.h"
#include "interface/Button.h"
#include "support/InterfaceDefs.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Exercises the one year and month dialog that the program keeps and shares between its calendar
// windows. Asking from a window shows the dialog, fills it from that window's view and makes the
// window its target; OK brings the typed values to the target and Cancel only hides. The program
// starts at March 2000, so most checks measure change or its absence against that month. Calendar
// state is read through the calendar's lock and dialog state through the dialog's, with a Settle
// in between.
class MMYYTest : public testing::Test
{
protected:
    MMYYTest()
        : running(3, 2000)
    {
        const auto windows = RunningCalendarWindows();
        window = windows.empty() ? nullptr : windows.front();
        dialog = running.app->mmyyWindow;
    }

    void AskFrom(CalendarWindow* asking)
    {
        BMenuItem* item = WithLock(asking, [&] { return MenuItemOf(asking, "File", 2); });
        Choose(asking, item);
        ASSERT_TRUE(running.Settle());
    }

    // Opens a further calendar with File > New; null when none came.
    CalendarWindow* OpenSecond()
    {
        BMenuItem* item = WithLock(window, [&] { return MenuItemOf(window, "File", 3); });
        Choose(window, item);
        // gtest's ASSERT macros work only in functions that return void, so a failure is handed
        // back as null and the caller asserts on it.
        if (!running.Settle())
            return nullptr;
        auto windows = RunningCalendarWindows();
        return windows.size() == 2 ? windows[1] : nullptr;
    }

    void Fill(const char* year, const char* month)
    {
        // Replaces the text directly and sends no keys, so focus and selection play no part in the
        // tests that use it.
        WithLock(dialog, [&] {
            dialog->mmyyView->yyView->SetText(year);
            dialog->mmyyView->mmView->SetText(month);
        });
    }

    void Press(uint32 command)
    {
        // Sent to the dialog itself, which handles OK and Cancel by their command codes; no button
        // needs to be clicked.
        dialog->PostMessage(command);
        ASSERT_TRUE(running.Settle());
    }

    // The pair is month first and then year, the reverse of the argument order of Fill.
    std::pair<int32, int32> Shown(CalendarWindow* w)
    {
        return WithLock(
            w, [&] { return std::make_pair(w->calendarView->month, w->calendarView->year); });
    }

    RunningApp running;
    CalendarWindow* window = nullptr;
    MMYYWindow* dialog = nullptr;
};

TEST_F(MMYYTest, CreatedHiddenWithItsLayout)
{
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsHidden());
    EXPECT_EQ(dialog->Type(), B_BORDERED_WINDOW);
    EXPECT_EQ(
        dialog->Flags(), static_cast<uint32>(B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE));
    EXPECT_STREQ(dialog->Title(), "MMYY");
    EXPECT_EQ(dialog->Frame().Width(), 175);
    // The buttons fit this size: OK ends at x 160 and Cancel starts at 15, leaving 15 at either
    // side, and both end at y 65, 10 above the bottom.
    EXPECT_EQ(dialog->Frame().Height(), 75);
    EXPECT_TRUE(kit::headless::HandCursor());
    WithLock(dialog, [&] {
        MMYYView* view = dialog->mmyyView;
        EXPECT_STREQ(view->Name(), mmyyViewName);
        // The index is the child's place in the view. The names alone would not do, since
        // "stringview" and "bbox" each occur twice.
        const struct
        {
            int32 index;
            const char* name;
            BRect frame;
        } children[] = {
            {0, "okbutton", BRect(95, 40, 160, 65)},
            {1, "cancelbutton", BRect(15, 40, 80, 65)},
            {2, "stringview", BRect(60, 10, 110, 30)},
            {3, "stringview", BRect(130, 10, 170, 30)},
            {4, "bbox", BRect(10, 10, 60, 30)},
            {5, "bbox", BRect(100, 10, 125, 30)},
        };
        EXPECT_EQ(view->CountChildren(), 6);
        for (const auto& c : children) {
            SCOPED_TRACE(c.name);
            BView* child = view->ChildAt(c.index);
            // A missing child is reported and skipped, so the null pointer is not used and the
            // remaining children are still checked.
            if (child == nullptr) {
                ADD_FAILURE() << "no child " << c.index;
                continue;
            }
            EXPECT_STREQ(child->Name(), c.name);
            EXPECT_EQ(child->Frame(), c.frame);
        }
        EXPECT_EQ(dialog->DefaultButton(), static_cast<BButton*>(view->ChildAt(0)));
        EXPECT_STREQ(view->yyView->Name(), "yyview");
        // The text views are not among the six children above. Their frames count from their own
        // parent, which is why both start at (1, 1).
        EXPECT_EQ(view->yyView->Frame(), BRect(1, 1, 48, 18));
        EXPECT_EQ(view->mmView->Frame(), BRect(1, 1, 23, 18));
        // Each field points to the other, so Tab can go back and forth between the two.
        EXPECT_EQ(view->yyView->partner, view->mmView);
        EXPECT_EQ(view->mmView->partner, view->yyView);
        EXPECT_EQ(view->ViewColor(), (rgb_color{240, 240, 240, 0}));
    });
}

TEST_F(MMYYTest, PlacedOverTheAskingWindowAndFilledFromIt)
{
    ASSERT_NE(window, nullptr);
    AskFrom(window);
    EXPECT_FALSE(dialog->IsHidden());
    // The window's corner is at (120, 40), and the dialog opens 40 below it at the same x.
    EXPECT_EQ(dialog->Frame().LeftTop(), BPoint(120, 80));
    WithLock(dialog, [&] {
        EXPECT_STREQ(dialog->mmyyView->yyView->Text(), "2000");
        EXPECT_STREQ(dialog->mmyyView->mmView->Text(), "3");
        // The target decides which calendar OK changes, so it has to move along with the dialog
        // when another window asks.
        EXPECT_EQ(dialog->targetWindow, window);
    });

    // From a second window, at (140, 60), the dialog moves to (140, 100).
    CalendarWindow* second = OpenSecond();
    ASSERT_NE(second, nullptr);
    AskFrom(second);
    EXPECT_EQ(dialog->Frame().LeftTop(), BPoint(140, 100));
    EXPECT_EQ(WithLock(dialog, [&] { return dialog->targetWindow; }), second);
}

// The desktop keeps the dialog above the calendar it serves, and asking
// again brings it forward with the keyboard at once.
TEST_F(MMYYTest, BelongsToTheCalendarItServes)
{
    ASSERT_NE(window, nullptr);
    // Looks the dialog up in a fresh list at each call and returns a copy, so it has to be called
    // again after each step. If the dialog is not listed, an empty record comes back.
    auto dialogInfo = [&] {
        for (const auto& info : kit::headless::Windows())
            if (info.id == kit::headless::IdOf(dialog))
                return info;
        return kit::headless::WindowInfo{};
    };
    AskFrom(window);
    EXPECT_EQ(dialogInfo().transientFor, kit::headless::IdOf(window));
    EXPECT_TRUE(dialogInfo().active);

    // A click on the calendar raises it, and the dialog with it.
    const BRect f = dialog->Frame();
    // This point lies in the calendar, which spans (120, 40) to (320, 220), but outside the
    // dialog, which ends at x 295 and y 155.
    kit::headless::Click(300, 210);
    ASSERT_TRUE(running.Settle());
    EXPECT_FALSE(dialogInfo().active);
    // Looks 3 pixels inside the dialog's corner, at (123, 83), where the calendar would show if it
    // lay on top. The pixel has alpha 255, while the view's colour is given with alpha 0.
    EXPECT_EQ(
        kit::headless::Pixel(int(f.left) + 3, int(f.top) + 3), (rgb_color{240, 240, 240, 255}))
        << "the calendar covers its dialog";
    AskFrom(window);
    EXPECT_TRUE(dialogInfo().active) << "asked again, it comes forward at once";

    // Aimed at another calendar, it belongs to that one.
    CalendarWindow* second = OpenSecond();
    ASSERT_NE(second, nullptr);
    AskFrom(second);
    EXPECT_EQ(dialogInfo().transientFor, kit::headless::IdOf(second));
    EXPECT_TRUE(dialogInfo().active);
}

TEST_F(MMYYTest, TypedTextOnOk)
{
    ASSERT_NE(window, nullptr);
    constexpr int32 kMax = std::numeric_limits<int32>::max();
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is no digit, so "7x" is 7. A field that is empty, not a number or out of range keeps the
    // view's value on its own: "2001" with "13" still changes the year. The long rows fit a read
    // of the first 20 characters: 18 zeros and "1999" give 19, and too large a year ends at kMax.
    const struct
    {
        const char* year;
        const char* month;
        int32 expectMonth, expectYear;
    } cases[] = {
        {"2000", "3", 3, 2000},
        {"", "7", 7, 2000},
        {"2000", " 12", 12, 2000},
        {"2000", "+5", 5, 2000},
        {"1999", "", 3, 1999},
        {"2000", "7x", 7, 2000},
        {"abc", "abc", 3, 2000},
        {"2001", "13", 3, 2001},
        {"0", "0", 3, 2000},
        {"-4", "-4", 3, 2000},
        {"123456789012345678901", "4", 4, kMax},
        {"0000000000000000001999", "5", 5, 19},
        {"0000000000000000002099", "00000000000000000001", 1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.year << "\" \"" << c.month << '"');
        // The case before may have changed the view. The reset makes March 2000 both the text the
        // dialog is filled with and the value a rejected field falls back to.
        WithLock(window, [&] {
            window->calendarView->month = 3;
            window->calendarView->year = 2000;
        });
        AskFrom(window);
        Fill(c.year, c.month);
        Press(kOkCommand);
        EXPECT_EQ(Shown(window), std::make_pair(c.expectMonth, c.expectYear));
        EXPECT_TRUE(dialog->IsHidden());
        EXPECT_FALSE(window->IsHidden());
    }
}

TEST_F(MMYYTest, CancelLeavesTheViewAlone)
{
    ASSERT_NE(window, nullptr);
    AskFrom(window);
    // Both values differ from March 2000, so the check would notice if just one of them were
    // applied.
    Fill("1999", "12");
    Press(kCancelCommand);
    EXPECT_EQ(Shown(window), std::make_pair(3, 2000));
    EXPECT_TRUE(dialog->IsHidden());
}

TEST_F(MMYYTest, AskedTwiceTakesTwoPresses)
{
    ASSERT_NE(window, nullptr);
    // Each request adds one showing and each press takes one away. The first press already applies
    // December 1999, yet the dialog stays until the second.
    AskFrom(window);
    AskFrom(window);
    Fill("1999", "12");
    Press(kOkCommand);
    EXPECT_EQ(Shown(window), std::make_pair(12, 1999));
    EXPECT_FALSE(dialog->IsHidden());
    // The second press is Cancel, which closes the dialog without taking back what OK applied.
    Press(kCancelCommand);
    EXPECT_TRUE(dialog->IsHidden());
}

TEST_F(MMYYTest, TodayFollowsAgain)
{
    ASSERT_NE(window, nullptr);
    const TodaySnapshot today = getTodaySnapshot();
    AskFrom(window);
    // Typing today's month in must have the same effect as choosing it from the menus: the view
    // follows the date and the pulse runs once a second.
    Fill(std::to_string(today.year).c_str(), std::to_string(today.month).c_str());
    Press(kOkCommand);
    WithLock(window, [&] {
        EXPECT_TRUE(window->calendarView->thisYearMonth);
        EXPECT_EQ(window->PulseRate(), 1000000);
    });
}

TEST_F(MMYYTest, OkAfterItsWindowClosedOnlyHides)
{
    ASSERT_NE(window, nullptr);
    // A second window keeps the program running.
    BMenuItem* item = WithLock(window, [&] { return MenuItemOf(window, "File", 3); });
    Choose(window, item);
    ASSERT_TRUE(running.Settle());
    auto windows = RunningCalendarWindows();
    ASSERT_EQ(windows.size(), 2u);
    CalendarWindow* doomed = windows[1];
    AskFrom(doomed);
    Fill("1999", "12");
    // From here on doomed must not be used, while the dialog was last aimed at that window. OK has
    // to cope with a target that is gone.
    kit::headless::Close(doomed);
    ASSERT_TRUE(running.Settle());
    ASSERT_EQ(RunningCalendarWindows().size(), 1u);
    Press(kOkCommand);
    EXPECT_TRUE(dialog->IsHidden());
    // The typed December 1999 must not end up in the remaining calendar instead.
    EXPECT_EQ(Shown(window), std::make_pair(3, 2000));
}

TEST_F(MMYYTest, TabMovesBetweenTheFieldsShiftTabDoesNothing)
{
    ASSERT_NE(window, nullptr);
    AskFrom(window);
    MMYYTextView* yy = dialog->mmyyView->yyView;
    MMYYTextView* mm = dialog->mmyyView->mmView;
    WithLock(dialog, [&] { yy->MakeFocus(true); });
    ASSERT_TRUE(running.Settle());
    // The rows build on each other. Tab goes from year to month and from month back to year;
    // Shift+Tab is tried once in each field and must leave the focus there.
    const struct
    {
        uint32 modifiers;
        MMYYTextView* focus;
    } steps[] = {
        {0, mm},
        {0, yy},
        {B_SHIFT_KEY, yy},
        {0, mm},
        {B_SHIFT_KEY, mm},
    };
    for (const auto& step : steps) {
        kit::headless::KeyPress(B_TAB, step.modifiers);
        ASSERT_TRUE(running.Settle());
        WithLock(dialog, [&] {
            EXPECT_TRUE(step.focus->IsFocus());
            EXPECT_EQ(dialog->CurrentFocus(), step.focus);
            // Starting from -1 makes the check fail if GetSelection leaves the values untouched.
            int32 start = -1, end = -1;
            step.focus->GetSelection(&start, &end);
            // A Tab that moves the focus also selects the whole field, so typing replaces the old
            // value. After Shift+Tab no selection is checked.
            if (step.modifiers == 0) {
                EXPECT_EQ(start, 0);
                EXPECT_EQ(end, step.focus->TextLength());
            }
            // The Tab never lands in the text.
            EXPECT_EQ(std::string(yy->Text()).find('\t'), std::string::npos);
            EXPECT_EQ(std::string(mm->Text()).find('\t'), std::string::npos);
        });
    }
}

TEST_F(MMYYTest, OpensReadyForTypingTheYear)
{
    ASSERT_NE(window, nullptr);
    // Even after the month field had the focus the last time.
    AskFrom(window);
    // Leaves the focus in the month field when the dialog closes, so the next opening has to move
    // it back to the year.
    WithLock(dialog, [&] { dialog->mmyyView->mmView->MakeFocus(true); });
    Press(kCancelCommand);
    AskFrom(window);
    MMYYTextView* yy = dialog->mmyyView->yyView;
    WithLock(dialog, [&] {
        EXPECT_EQ(dialog->CurrentFocus(), yy);
        int32 start = -1, end = -1;
        yy->GetSelection(&start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, yy->TextLength());
    });
    // Typing replaces the year; Tab and the month, Enter applies.
    kit::headless::Type("1999");
    // Tab selects the old "3", so the "7" typed next replaces it; without the selection the field
    // would hold two digits.
    kit::headless::KeyPress(B_TAB);
    kit::headless::Type("7");
    // Enter works from the month field because the OK button is the dialog's default button.
    kit::headless::KeyPress(B_ENTER);
    ASSERT_TRUE(running.Settle());
    EXPECT_TRUE(dialog->IsHidden());
    EXPECT_EQ(Shown(window), std::make_pair(7, 1999));
}

TEST_F(MMYYTest, EscapeIsCancelWhereverTheFocusIs)
{
    ASSERT_NE(window, nullptr);
    // Two text fields and a button are tried because the view with the focus gets a key first, and
    // each kind could treat Escape in its own way.
    BView* places[] = {
        dialog->mmyyView->yyView, dialog->mmyyView->mmView, dialog->mmyyView->FindView("okbutton")};
    for (BView* place : places) {
        SCOPED_TRACE(place->Name());
        AskFrom(window);
        WithLock(dialog, [&] {
            // A year that differs from the view's, so an Escape that acted like OK would show up
            // as 1850.
            dialog->mmyyView->yyView->SetText("1850");
            place->MakeFocus(true);
        });
        kit::headless::KeyPress(B_ESCAPE);
        ASSERT_TRUE(running.Settle());
        EXPECT_TRUE(dialog->IsHidden());
        EXPECT_EQ(Shown(window), std::make_pair(3, 2000));
    }
}

} // namespace
