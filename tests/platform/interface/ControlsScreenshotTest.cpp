// Puts a menu, a row of buttons, a text field and an alert on the headless
// screen and writes it to screens/controls.png in the build tree, so that
// a person can look at the controls.
#include "ControlsTesting.h"
#include "interface/Alert.h"
#include "interface/Box.h"
#include "interface/Button.h"
#include "interface/StringView.h"
#include "interface/TextView.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using kit::testing::MenuWindow;

TEST(ControlsScreenshotTest, MenuButtonsFieldAndAlert)
{
    MenuWindow* window = MenuWindow::Open();
    window->Lock();
    auto* back = new BView(BRect(0, 20, 299, 199), "back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    back->SetViewColor(240, 240, 240);
    window->AddChild(back);
    auto* label = new BStringView(BRect(60, 100, 110, 120), "stringview", "Year");
    label->SetFont(be_bold_font);
    back->AddChild(label);
    auto* box = new BBox(BRect(10, 100, 60, 120), "bbox");
    auto* field = new BTextView(
        BRect(1, 1, 48, 18), "yyview", BRect(1, 1, 48, 18), B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    box->AddChild(field);
    back->AddChild(box);
    field->SetText("1999年");
    field->Select(0, 4);
    auto* cancel = new BButton(BRect(135, 140, 200, 165), "cancel", "Cancel", new BMessage('clbn'));
    auto* ok = new BButton(BRect(215, 140, 280, 165), "ok", "OK", new BMessage('okbn'));
    cancel->SetFont(be_bold_font);
    ok->SetFont(be_bold_font);
    back->AddChild(cancel);
    back->AddChild(ok);
    ok->MakeDefault(true);
    field->MakeFocus(true);
    window->Unlock();

    auto* alert = new BAlert("", "Calendar\nVersion 2.03 for BeOS R4\n\nA month at a glance.", "OK",
        nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    alert->MoveTo(420, 120);
    alert->Show();
    kit::headless::WaitIdle();

    // The menu opens last: a window that loses the focus closes its menus.
    BPoint file = window->TitleCenter(0);
    kit::headless::Click(file.x, file.y);
    kit::headless::WaitIdle();
    BPoint recent = window->ItemCenter(1, 2);
    kit::headless::MoveMouse(recent.x, recent.y);
    kit::headless::WaitIdle();

    std::filesystem::create_directories(KIT_SCREENS_DIR);
    std::string path = std::string(KIT_SCREENS_DIR) + "/controls.png";
    EXPECT_TRUE(kit::headless::WritePng(path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path));

    // The open menu covers the window under its title, as a popup above it.
    BRect menu = window->PopupFrame(1);
    ASSERT_TRUE(menu.IsValid());
    rgb_color inMenu = kit::headless::Pixel(int(menu.left) + 3, int(menu.top) + 3);
    EXPECT_EQ(inMenu, (rgb_color{219, 219, 219, 255}));

    alert->Lock();
    alert->Quit();
    kit::headless::KeyPress(B_ESCAPE);
    kit::headless::KeyPress(B_ESCAPE);
    kit::headless::WaitIdle();
    window->Close();
}

} // namespace
