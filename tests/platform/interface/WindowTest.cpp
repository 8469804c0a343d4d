#include "interface/Window.h"
#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/Headless.h"
#include "interface/View.h"

#include <gtest/gtest.h>

namespace {

constexpr rgb_color kRed = {255, 0, 0, 255};

class Filler : public BView
{
public:
    Filler(BRect f, rgb_color c)
        : BView(f, "filler", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
        , color(c)
    { }
    void Draw(BRect r) override
    {
        SetHighColor(color);
        FillRect(r);
    }
    rgb_color color;
};

TEST(WindowTest, ShowsWhatItDraws)
{
    auto* w = new BWindow(BRect(100, 50, 199, 149), "smoke", B_TITLED_WINDOW, 0);
    w->Lock();
    w->AddChild(new Filler(BRect(10, 10, 19, 19), kRed));
    w->Unlock();
    w->Show();
    ASSERT_TRUE(kit::headless::WaitIdle());
    EXPECT_EQ(kit::headless::Pixel(110, 60), kRed);
    EXPECT_EQ(kit::headless::Pixel(119, 69), kRed);
    EXPECT_EQ(kit::headless::Pixel(120, 69), (rgb_color{255, 255, 255, 255}));
    w->Lock();
    w->Quit();
}

} // namespace
