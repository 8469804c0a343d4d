// Boxes draw the border they are given around the views they hold; string
// views draw their text in the font they are given.
#include "interface/Box.h"

#include "ControlsTesting.h"
#include "interface/StringView.h"

#include <gtest/gtest.h>

namespace {

using kit::testing::RecordingWindow;

TEST(BoxTest, BordersAndChildren)
{
    auto* window = new RecordingWindow(BRect(100, 400, 299, 479), "Boxes");
    auto* back = new BView(window->Bounds(), "back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    // A known colour behind the boxes: the borderless row must show exactly this at both edges.
    back->SetViewColor(240, 240, 240);
    window->AddChild(back);
    // Expected colours at the left and right edge. The fancy border has grey left and white right,
    // the plain one the reverse, which tells the two apart.
    struct Row
    {
        border_style border;
        rgb_color leftEdge, rightEdge;
    } const rows[] = {
        {B_FANCY_BORDER, {136, 136, 136, 255}, {255, 255, 255, 255}},
        {B_PLAIN_BORDER, {255, 255, 255, 255}, {136, 136, 136, 255}},
        {B_NO_BORDER, {240, 240, 240, 255}, {240, 240, 240, 255}},
    };
    std::vector<BBox*> boxes;
    for (int i = 0; i < 3; i++) {
        // Boxes span x 10 to 60, 70 to 120 and 130 to 180, so the gaps keep one box's edge from
        // touching the next.
        auto* box = new BBox(BRect(10 + 60 * i, 10, 60 + 60 * i, 30), "bbox",
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW, rows[i].border);
        auto* inside = new BStringView(BRect(3, 3, 40, 17), "stringview", "年");
        box->AddChild(inside);
        back->AddChild(box);
        boxes.push_back(box);
    }
    window->Show();
    kit::headless::WaitIdle();
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        window->Lock();
        BRect r = boxes[i]->ConvertToWindow(boxes[i]->Bounds());
        EXPECT_EQ(boxes[i]->ChildAt(0)->Parent(), boxes[i]);
        EXPECT_EQ(boxes[i]->Border(), rows[i].border);
        window->Unlock();
        // Halfway down, clear of the top and bottom edges: a box from 10 to 30 is read at 20.
        int mid = int(r.top + r.bottom) / 2;
        EXPECT_EQ(kit::headless::BackBufferPixel(window, int(r.left), mid), rows[i].leftEdge);
        EXPECT_EQ(kit::headless::BackBufferPixel(window, int(r.right), mid), rows[i].rightEdge);
        // The child's text is inside the box: some dark ink there.
        int dark = 0;
        // Starts 3 pixels in, where the child begins, so the box's border stays out of the count.
        for (int y = int(r.top) + 3; y <= int(r.top) + 17; y++)
            for (int x = int(r.left) + 3; x <= int(r.left) + 20; x++) {
                rgb_color p = kit::headless::BackBufferPixel(window, x, y);
                // Ink sums to less than 300 over three channels. The border grey gives 408 and the
                // background 720, so neither counts.
                dark += p.red + p.green + p.blue < 300;
            }
        EXPECT_GT(dark, 5);
    }
    window->Close();
}

} // namespace
