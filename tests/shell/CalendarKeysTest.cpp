// The calendar window's keys as a user presses them: the month keys reach
// the view without a click, Ctrl+W closes, Ctrl+Q quits, F10 opens the
// first menu for the keyboard.
#include "RunningApp.h"

#include "YYMMDD.h"

#include "app/KeyInfo.h"
#include "support/InterfaceDefs.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32 kCtrl = B_COMMAND_KEY | B_CONTROL_KEY;

class CalendarKeysTest : public testing::Test
{
protected:
    CalendarKeysTest()
        : running(12, 1999)
    {
        const auto windows = RunningCalendarWindows();
        window = windows.empty() ? nullptr : windows.front();
        view = window != nullptr ? window->calendarView : nullptr;
    }

    std::pair<int32, int32> Shown()
    {
        return WithLock(window, [&] { return std::make_pair(view->month, view->year); });
    }

    BMenuBar* Bar() { return static_cast<BMenuBar*>(window->FindView("menubar")); }

    // File > New; the new window is the active one.
    void OpenSecondWindow()
    {
        BMenuItem* item = WithLock(window, [&] { return MenuItemOf(window, "File", 3); });
        Choose(window, item);
        ASSERT_TRUE(running.Settle());
    }

    RunningApp running;
    CalendarWindow* window = nullptr;
    CalendarView* view = nullptr;
};

TEST_F(CalendarKeysTest, MonthKeysAndTheWheelWithoutAClick)
{
    ASSERT_NE(window, nullptr);
    kit::headless::KeyPress(B_PAGE_DOWN);
    ASSERT_TRUE(running.Settle());
    EXPECT_EQ(Shown(), std::make_pair(1, 2000));
    kit::headless::KeyPress(B_PAGE_UP, B_SHIFT_KEY);
    ASSERT_TRUE(running.Settle());
    EXPECT_EQ(Shown(), std::make_pair(1, 1999));

    const BRect frame = window->Frame();
    kit::headless::MoveMouse(static_cast<int>(frame.left + 100), static_cast<int>(frame.top + 120));
    kit::headless::Wheel(-1);
    ASSERT_TRUE(running.Settle());
    EXPECT_EQ(Shown(), std::make_pair(12, 1998));

    kit::headless::KeyPress(B_HOME);
    ASSERT_TRUE(running.Settle());
    const TodaySnapshot today = getTodaySnapshot();
    EXPECT_EQ(Shown(), std::make_pair(today.month, today.year));
    WithLock(window, [&] {
        EXPECT_TRUE(view->thisYearMonth);
        EXPECT_EQ(window->PulseRate(), 1000000);
    });
    EXPECT_FALSE(window->IsHidden());
}

TEST_F(CalendarKeysTest, F10OpensTheFileMenuForTheKeyboard)
{
    ASSERT_NE(window, nullptr);
    kit::headless::FunctionKeyPress(B_F10_KEY);
    ASSERT_TRUE(running.Settle());
    EXPECT_TRUE(WithLock(window, [&] { return Bar()->IsTracking(); }));
    // While it is open the month keys are the menu's, not the view's.
    kit::headless::KeyPress(B_PAGE_DOWN);
    kit::headless::KeyPress(B_ESCAPE);
    ASSERT_TRUE(running.Settle());
    EXPECT_FALSE(WithLock(window, [&] { return Bar()->IsTracking(); }));
    EXPECT_EQ(Shown(), std::make_pair(12, 1999));

    // Other function keys open nothing. Down to "New" (the fourth entry)
    // and Enter chooses it.
    kit::headless::FunctionKeyPress(B_F9_KEY);
    ASSERT_TRUE(running.Settle());
    EXPECT_FALSE(WithLock(window, [&] { return Bar()->IsTracking(); }));
    kit::headless::FunctionKeyPress(B_F10_KEY);
    for (int i = 0; i < 4; i++)
        kit::headless::KeyPress(B_DOWN_ARROW);
    kit::headless::KeyPress(B_ENTER);
    ASSERT_TRUE(running.Settle());
    EXPECT_EQ(RunningCalendarWindows().size(), 2u);
}

TEST_F(CalendarKeysTest, CtrlWClosesTheWindowAsCloseDoes)
{
    ASSERT_NE(window, nullptr);
    OpenSecondWindow();
    ASSERT_EQ(RunningCalendarWindows().size(), 2u);
    // Plain W is only a key.
    kit::headless::KeyPress('w');
    ASSERT_TRUE(running.Settle());
    ASSERT_EQ(RunningCalendarWindows().size(), 2u);
    kit::headless::KeyPress('w', kCtrl);
    ASSERT_TRUE(running.Settle());
    ASSERT_EQ(RunningCalendarWindows().size(), 1u);
    EXPECT_EQ(running.app->windowCount.load(), 1);
    // The last one ends the program.
    const BRect frame = window->Frame();
    kit::headless::Click(static_cast<int>(frame.left + 100), static_cast<int>(frame.top + 120));
    kit::headless::KeyPress('W', kCtrl);
    EXPECT_TRUE(running.WaitForEnd());
}

TEST_F(CalendarKeysTest, CtrlQQuitsWithEveryWindow)
{
    ASSERT_NE(window, nullptr);
    OpenSecondWindow();
    ASSERT_EQ(RunningCalendarWindows().size(), 2u);
    kit::headless::KeyPress('q', kCtrl);
    EXPECT_TRUE(running.WaitForEnd());
    EXPECT_TRUE(RunningCalendarWindows().empty());
}

} // namespace
