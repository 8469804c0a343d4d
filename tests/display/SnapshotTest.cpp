// Writes PNGs of the edition's view filling the headless screen (its size
// comes from KIT_SCREEN, set per registration in CMakeLists.txt): one view
// that follows today, one that shows January 2000 with its title.
#include "CalendarView.h"
#include "Edition.h"
#include "ShownView.h"
#include "YYMMDD.h"

#include "interface/Screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Snapshot(int32 month, int32 year, const char* kind)
{
    const BRect screen = BScreen().Frame();
    auto* view = new CalendarView(screen.OffsetToCopy(B_ORIGIN), "CalendarView", month, year);
    ShownView shown(view, screen.OffsetToCopy(B_ORIGIN));
    shown.window->Lock();
    shown.window->MoveTo(0, 0);
    view->Invalidate();
    shown.window->Unlock();
    kit::headless::WaitIdle();

    const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + aboutFirstLine + "-"
        + std::to_string(static_cast<int>(screen.Width() + 1)) + "x"
        + std::to_string(static_cast<int>(screen.Height() + 1)) + "-" + kind + ".png";
    ASSERT_TRUE(kit::headless::WritePng(path.c_str())) << path;
    // The grid's white and the view's green are on screen.
    EXPECT_TRUE(IsWhite(shown.Pixel(screen.Width() / 2, screen.Height() - 20)));
    EXPECT_EQ(shown.Pixel(1, screen.Height() - 1), (rgb_color{128, 255, 128, 255}));
}

} // namespace

TEST(Snapshot, FollowingToday)
{
    const TodaySnapshot today = getTodaySnapshot();
    Snapshot(today.month, today.year, "today");
}

TEST(Snapshot, January2000)
{
    Snapshot(1, 2000, "january2000");
}
