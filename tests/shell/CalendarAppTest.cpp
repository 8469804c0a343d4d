// The application: cascade, the dialog's place, and the window count
// under windows opening and closing from several threads at once.
#include "MMYYWindow.h"
#include "RunningApp.h"

#include "ShellEdition.h"

#include "interface/Alert.h"
#include "interface/WindowList.h"
#include "support/InterfaceDefs.h"

#include <gtest/gtest.h>

#include <cstring>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(CalendarApp, CascadeAndDialogFrames)
{
    const BRect screen(0, 0, 1023, 767);
    struct Case
    {
        int32 k;
        BRect screen;
        BRect frame;
    } cases[] = {
        {0, screen, BRect(120, 40, 320, 220)},
        {1, screen, BRect(140, 60, 340, 240)},
        {5, screen, BRect(220, 140, 420, 320)},
        // The last place whose bottom stays on screen, then back to the start.
        {27, screen, BRect(660, 580, 860, 760)},
        {28, screen, BRect(120, 40, 320, 220)},
        {29, screen, BRect(140, 60, 340, 240)},
        {57, screen, BRect(140, 60, 340, 240)},
        // On a narrow screen the right edge is reached first.
        {4, BRect(0, 0, 399, 1199), BRect(120, 40, 320, 220)},
        {3, BRect(0, 0, 399, 1199), BRect(180, 100, 380, 280)},
        // A screen smaller than one window: every window at the start.
        {3, BRect(0, 0, 199, 99), BRect(120, 40, 320, 220)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(CascadeFrame(c.k, c.screen), c.frame);
    }
    EXPECT_EQ(DialogFrame(BRect(0, 0, 639, 479)), BRect(232, 177, 407, 252));
    EXPECT_EQ(DialogFrame(BRect(0, 0, 1023, 767)), BRect(424, 321, 599, 396));
}

TEST(CalendarApp, StartsWithOneWindowAndTheDialog)
{
    RunningApp running(12, 1999);
    EXPECT_EQ(running.app->windowCount.load(), 1);
    EXPECT_EQ(running.app->startMonth, 12);
    EXPECT_EQ(running.app->startYear, 1999);
    ASSERT_NE(running.app->mmyyWindow, nullptr);
    // On the 1024 x 768 headless screen.
    EXPECT_EQ(running.app->mmyyWindow->Frame(), BRect(424, 321, 599, 396));
    EXPECT_EQ(RunningCalendarWindows().size(), 1u);
}

// A program started from the desktop's menu has no terminal: what start-up
// found missing is told in an alert, once, whenever it was found.
TEST(CalendarApp, AMissingFontIsToldInAnAlertOnce)
{
    if (fontNeed.warning == nullptr)
        GTEST_SKIP() << "this edition needs no other font";
    auto alerts = [] {
        int n = 0;
        kit::ForEachWindow([&](BWindow* w) {
            auto* alert = dynamic_cast<BAlert*>(w);
            n += alert != nullptr && std::strcmp(alert->Text(), fontNeed.warning) == 0;
        });
        return n;
    };
    WarnOfMissingFont(); // found before the application runs
    RunningApp running(12, 1999);
    WarnOfMissingFont();
    EXPECT_TRUE(WaitUntil([&] { return alerts() == 1; }));
    ASSERT_TRUE(running.Settle());
    EXPECT_EQ(alerts(), 1);
    kit::headless::KeyPress(B_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return alerts() == 0; }));
}

TEST(CalendarApp, WindowsOpenedFromManyThreadsTakeEachPlaceOnce)
{
    RunningApp running(6, 2001);
    constexpr int kThreads = 6;
    constexpr int kEach = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; i++)
                running.app->NewWindow();
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(running.Settle());
    constexpr int kWindows = 1 + kThreads * kEach;
    EXPECT_EQ(running.app->windowCount.load(), kWindows);
    std::set<float> lefts;
    for (CalendarWindow* window : RunningCalendarWindows())
        lefts.insert(window->Frame().left);
    EXPECT_EQ(lefts.size(), static_cast<size_t>(kWindows));
    EXPECT_EQ(*lefts.begin(), 120);
    EXPECT_EQ(*lefts.rbegin(), 120 + 20 * (kWindows - 1));
}

TEST(CalendarApp, CountsOpeningAndClosingAtOnce)
{
    RunningApp running(6, 2001);
    // Enough open that no close below can be the last one.
    constexpr int kFirst = 10;
    for (int i = 0; i < kFirst; i++)
        running.app->NewWindow();
    constexpr int kOpens = 12;
    constexpr int kCloses = 8;
    std::thread opener([&] {
        for (int i = 0; i < kOpens; i++)
            running.app->NewWindow();
    });
    // Closings are counted in the application's thread, as 'xwcl' is.
    for (int i = 0; i < kCloses; i++)
        running.app->PostMessage('xwcl');
    opener.join();
    ASSERT_TRUE(running.Settle());
    EXPECT_EQ(running.app->windowCount.load(), 1 + kFirst + kOpens - kCloses);
}

TEST(CalendarApp, LastCloseQuitsOnceAndNoSooner)
{
    RunningApp running(6, 2001);
    running.app->NewWindow();
    ASSERT_TRUE(running.Settle());
    auto windows = RunningCalendarWindows();
    ASSERT_EQ(windows.size(), 2u);
    kit::headless::Close(windows[0]);
    ASSERT_TRUE(running.Settle());
    EXPECT_EQ(running.app->windowCount.load(), 1);
    EXPECT_EQ(RunningCalendarWindows().size(), 1u);
    kit::headless::Close(windows[1]);
    EXPECT_TRUE(running.WaitForEnd());
    EXPECT_EQ(running.app->windowCount.load(), 0);
}

} // namespace
