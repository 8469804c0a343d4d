// The about box: its text, and the dragger's B_ABOUT_REQUESTED showing it
// from the view's window until the user presses OK.
#include "CalendarView.h"
#include "Edition.h"
#include "ShownView.h"

#include "app/AppDefs.h"
#include "app/Message.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

size_t VisibleWindows()
{
    size_t count = 0;
    for (const auto& info : kit::headless::Windows())
        count += info.hidden ? 0 : 1;
    return count;
}

// Waits (with a safety limit) until `count` windows are on screen.
bool WaitForWindows(size_t count)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (VisibleWindows() != count) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(AboutBox, Text)
{
    std::istringstream text(AboutText());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], aboutFirstLine);
    EXPECT_EQ(lines[1], "Version 2.03 for BeOS R4");
    EXPECT_EQ(lines[2], "");
    EXPECT_FALSE(lines[3].empty());
}

TEST(AboutBox, AboutRequestedShowsItUntilOK)
{
    auto* view = new CalendarView(BRect(0, 0, 200, 180), "CalendarView", 6, 1999);
    ShownView shown(view);
    ASSERT_EQ(VisibleWindows(), 1u);

    // Anything else goes on to BView and shows nothing.
    BMessage other('xoth');
    shown.window->PostMessage(&other, view);
    ASSERT_TRUE(kit::headless::WaitIdle());
    EXPECT_EQ(VisibleWindows(), 1u);

    BMessage about(B_ABOUT_REQUESTED);
    shown.window->PostMessage(&about, view);
    ASSERT_TRUE(WaitForWindows(2));
    std::string title = "?";
    for (const auto& info : kit::headless::Windows())
        if (!info.hidden && info.frame != shown.window->Frame())
            title = info.title;
    EXPECT_EQ(title, "");

    kit::headless::KeyPress(B_ENTER);
    ASSERT_TRUE(WaitForWindows(1));
    // The view's window serves its messages again.
    EXPECT_TRUE(kit::headless::WaitIdle());
}
