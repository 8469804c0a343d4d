// Buttons through the headless screen: clicks, the pressed look, the
// default button and its Enter, a bold label.
#include "interface/Button.h"

#include "ControlsTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kit::testing::RecordingWindow;

// Gives each test a shown window with two buttons, OK being the default. The buttons have no
// target set, so their messages reach the window, whose recorder the tests read from their own
// thread.
class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = new RecordingWindow(BRect(200, 200, 459, 299), "Buttons");
        auto* back = new BView(window->Bounds(), "back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        back->SetViewColor(216, 216, 216);
        window->AddChild(back);
        cancel = new BButton(BRect(15, 40, 80, 65), "cancel", "Cancel", new BMessage('clbn'));
        ok = new BButton(BRect(95, 40, 160, 65), "ok", "OK", new BMessage('okbn'));
        back->AddChild(cancel);
        back->AddChild(ok);
        ok->MakeDefault(true); // in a window already
        window->Show();
        // Lets the first drawing finish, so that later clicks and pixel reads meet a settled
        // screen.
        kit::headless::WaitIdle();
    }
    void TearDown() override { window->Close(); }

    BPoint Center(BButton* b)
    {
        window->Lock();
        BRect r = b->ConvertToScreen(b->Bounds());
        window->Unlock();
        return BPoint(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
    }
    // The point (240, 90) in the window: still inside its 260 by 100 area, but beyond both
    // buttons, which end at x 160 and y 65.
    BPoint Outside() { return BPoint(window->Frame().left + 240, window->Frame().top + 90); }

    RecordingWindow* window = nullptr;
    BButton* cancel = nullptr;
    BButton* ok = nullptr;
};

TEST_F(ButtonTest, InvokesOnlyForAPressAndReleaseInside)
{
    struct Row
    {
        const char* name;
        bool downInside, upInside;
        bool invoked;
    } const rows[] = {
        {"click", true, true, true},
        {"slide off before releasing", true, false, false},
        {"press elsewhere, release on it", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BPoint in = Center(cancel), out = Outside();
        // The second row, for example, presses at the centre of Cancel and releases at the outside
        // point.
        BPoint down = row.downInside ? in : out, up = row.upInside ? in : out;
        kit::headless::MouseDown(down.x, down.y);
        // The move comes before the release, so the button can notice that the pointer has left or
        // entered it.
        kit::headless::MoveMouse(up.x, up.y);
        kit::headless::MouseUp(up.x, up.y);
        kit::headless::WaitIdle();
        // An expected message ends the wait as soon as it comes. Its absence can only be shown by
        // waiting, so that case sits out a short 50 ms. WaitFor also removes the message, leaving
        // nothing for the next row.
        EXPECT_EQ(window->recorder.WaitFor('clbn', row.invoked ? 5000000 : 50000), row.invoked);
    }
}

TEST_F(ButtonTest, LooksPressedWhileHeldInside)
{
    BPoint c = Center(cancel);
    // A face pixel clear of the label: near the left end, mid-height.
    auto face = [&] {
        // The lock covers the conversion alone; the pixel is read after it is released.
        window->Lock();
        BPoint p = cancel->ConvertToScreen(BPoint(4, 12));
        window->Unlock();
        return kit::headless::Pixel(p.x, p.y);
    };
    rgb_color normal = face();
    kit::headless::MouseDown(c.x, c.y);
    kit::headless::WaitIdle();
    rgb_color pressed = face();
    EXPECT_NE(pressed, normal);
    // The state must agree with the look, which was compared just above.
    EXPECT_TRUE(cancel->IsPressed());
    kit::headless::MoveMouse(Outside().x, Outside().y);
    kit::headless::WaitIdle();
    EXPECT_EQ(face(), normal) << "out of the button it pops back";
    // Ends the press outside the button, so the mouse is up again before the window closes.
    kit::headless::MouseUp(Outside().x, Outside().y);
    kit::headless::WaitIdle();
}

TEST_F(ButtonTest, EnterInvokesTheDefaultButton)
{
    window->Lock();
    EXPECT_TRUE(ok->IsDefault());
    EXPECT_FALSE(cancel->IsDefault());
    EXPECT_EQ(window->DefaultButton(), ok);
    window->Unlock();
    kit::headless::KeyPress(B_ENTER);
    // Takes the 'okbn' message out of the recorder, so the count of 0 at the end proves that the
    // second Enter did not reach OK.
    EXPECT_TRUE(window->recorder.WaitFor('okbn', 5000000));
    // Passing the default on takes it from the old one.
    window->Lock();
    cancel->MakeDefault(true);
    EXPECT_FALSE(ok->IsDefault());
    window->Unlock();
    kit::headless::KeyPress(B_ENTER);
    EXPECT_TRUE(window->recorder.WaitFor('clbn', 5000000));
    EXPECT_EQ(window->recorder.Count('okbn'), 0);
}

TEST(ButtonDefaultTest, MadeDefaultBeforeItHasAWindow)
{
    // As the year/month dialog does: the button is made default while its
    // parent view is not in a window yet.
    auto* window = new RecordingWindow(BRect(200, 200, 359, 279), "Early");
    auto* view = new BView(window->Bounds(), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    auto* ok = new BButton(BRect(10, 10, 75, 35), "ok", "OK", new BMessage('okbn'));
    view->AddChild(ok);
    // Neither the button nor its parent has a window here, so the request must be remembered until
    // AddChild attaches the view.
    ok->MakeDefault(true);
    window->AddChild(view);
    window->Lock();
    // Checked before Show: being attached is enough, the window need not be visible.
    EXPECT_EQ(window->DefaultButton(), ok);
    window->Unlock();
    window->Show();
    kit::headless::WaitIdle();
    kit::headless::KeyPress(B_ENTER);
    EXPECT_TRUE(window->recorder.WaitFor('okbn', 5000000));
    window->Close();
}

TEST_F(ButtonTest, ABoldFontDrawsABolderLabel)
{
    // Count dark label pixels in the button's own back buffer.
    auto ink = [&](BButton* b) {
        window->Lock();
        BRect r = b->ConvertToWindow(b->Bounds());
        window->Unlock();
        int dark = 0;
        // Leaves out 4 pixels along each side, which keeps the button's edge out of the count.
        for (int y = int(r.top) + 4; y < int(r.bottom) - 4; y++)
            for (int x = int(r.left) + 4; x < int(r.right) - 4; x++) {
                rgb_color p = kit::headless::BackBufferPixel(window, x, y);
                // Below 200 over three channels, about 66 each, so the paler pixels at smoothed
                // letter edges are not counted.
                dark += p.red + p.green + p.blue < 200;
            }
        return dark;
    };
    // The plain count has to be taken before the font changes, as both come from the same button.
    int plain = ink(cancel);
    window->Lock();
    cancel->SetFont(be_bold_font);
    cancel->Invalidate();
    BFont font;
    cancel->GetFont(&font);
    font_family family;
    font_style style;
    font.GetFamilyAndStyle(&family, &style);
    font_family boldFamily;
    font_style boldStyle;
    be_bold_font->GetFamilyAndStyle(&boldFamily, &boldStyle);
    // Shows that the button took over the bold style by name, apart from what the pixels say.
    EXPECT_STREQ(style, boldStyle);
    window->Unlock();
    // The new label is drawn by the window's thread; without this wait the second count could
    // still see the old one.
    kit::headless::WaitIdle();
    EXPECT_GT(ink(cancel), plain);
}

} // namespace
