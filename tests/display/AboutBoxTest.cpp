// The about box: its text, and the dragger's B_ABOUT_REQUESTED showing it
// from the view's window until the user presses OK.
#include "CalendarView.h"
#include "Edition.h"
#include "ShownView.h"
#include "Waiting.h"

#include "app/AppDefs.h"
#include "app/Message.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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
    ASSERT_EQ(VisibleWindows(true), 1u);

    // Anything else goes on to BView and shows nothing.
    BMessage other('xoth');
    shown.window->PostMessage(&other, view);
    ASSERT_TRUE(kit::headless::WaitIdle());
    EXPECT_EQ(VisibleWindows(true), 1u);

    BMessage about(B_ABOUT_REQUESTED);
    shown.window->PostMessage(&about, view);
    ASSERT_TRUE(WaitUntil([] { return VisibleWindows(true) == 2; }));
    std::string title = "?";
    for (const auto& info : kit::headless::Windows())
        if (!info.hidden && info.frame != shown.window->Frame())
            title = info.title;
    EXPECT_EQ(title, "");

    kit::headless::KeyPress(B_ENTER);
    ASSERT_TRUE(WaitUntil([] { return VisibleWindows(true) == 1; }));
    // The view's window serves its messages again.
    EXPECT_TRUE(kit::headless::WaitIdle());
}
