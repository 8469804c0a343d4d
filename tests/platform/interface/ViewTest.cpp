// The view tree, archives and what bad input does to views and windows.
#include "interface/View.h"
#include "app/Archivable.h"
#include "app/Message.h"
#include "interface/Bitmap.h"
#include "interface/Clipboard.h"
#include "interface/Headless.h"
#include "interface/Screen.h"
#include "interface/Window.h"
#include "server/Region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// One BView goes through a full round trip: archived into a message, rebuilt by
// instantiate_object, then compared with the source field by field.
TEST(ViewTest, ArchiveKeepsFrameModeFlagsColourAndChildren)
{
    BView parent(BRect(1, 2, 30, 40), "parent", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS);
    parent.SetViewColor(255, 128, 128, 0);
    // The child is made with new because the parent owns what it is given. The parent itself lives
    // on the stack and frees the child when it goes out of scope.
    parent.AddChild(new BView(BRect(0, 0, 9, 9), "child", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, 0));
    BMessage archive;
    ASSERT_EQ(parent.Archive(&archive), B_OK);
    const char* cls = nullptr;
    ASSERT_EQ(archive.FindString("class", &cls), B_OK);
    EXPECT_STREQ(cls, "BView");
    int32 mode = 0;
    EXPECT_EQ(archive.FindInt32("_resize_mode", &mode), B_OK);
    // FindInt32 hands back a signed value while the mode constants are unsigned, hence the cast.
    EXPECT_EQ(uint32(mode), B_FOLLOW_ALL_SIDES);

    BArchivable* object = instantiate_object(&archive);
    auto* copy = dynamic_cast<BView*>(object);
    // A null here means either that nothing was built or that the object is not a BView. The lines
    // below dereference it, so the test must stop.
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->Name(), "parent");
    EXPECT_EQ(copy->Frame(), parent.Frame());
    EXPECT_EQ(copy->ResizingMode(), B_FOLLOW_ALL_SIDES);
    EXPECT_EQ(copy->Flags(), uint32(B_WILL_DRAW | B_FRAME_EVENTS));
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(copy->ViewColor(), (rgb_color{255, 128, 128, 0}));
    ASSERT_EQ(copy->CountChildren(), 1);
    EXPECT_STREQ(copy->ChildAt(0)->Name(), "child");
    EXPECT_EQ(copy->ChildAt(0)->ResizingMode(), uint32(B_FOLLOW_LEFT | B_FOLLOW_BOTTOM));
    delete copy;

    BMessage shallow;
    // With false as the second argument the archive leaves the children out, so no "_views" field
    // may appear although the parent still has one.
    parent.Archive(&shallow, false);
    EXPECT_FALSE(shallow.HasMessage("_views"));
}

TEST(ViewTest, ArchivesWithMissingOrWrongFieldsStillGiveAView)
{
    BMessage empty;
    empty.AddString("class", "BView");
    BView a(&empty);
    EXPECT_EQ(a.CountChildren(), 0);
    BMessage odd;
    odd.AddString("class", "BView");
    // The NaN edge must not reach the new view's frame, which is checked below through its left
    // side.
    odd.AddRect("_frame", BRect(NAN, 0, 5, 5));
    // One child entry is a string and the next is a message whose class is not a view. Neither may
    // turn into a child, and neither may stop the view from being built.
    odd.AddString("_views", "not a message");
    BMessage notAView;
    notAView.AddString("class", "BArchivable");
    odd.AddMessage("_views", &notAView);
    BView b(&odd);
    EXPECT_EQ(b.CountChildren(), 0);
    EXPECT_TRUE(std::isfinite(b.Frame().left));
    BMessage wrong;
    wrong.AddString("class", "Something");
    // Instantiate looks at the class name first and gives null for a foreign one.
    EXPECT_EQ(BView::Instantiate(&wrong), nullptr);
}

TEST(ViewTest, TreeRefusesWhatWouldBreakIt)
{
    auto* root = new BView(BRect(0, 0, 50, 50), "root", 0, 0);
    auto* child = new BView(BRect(0, 0, 10, 10), "child", 0, 0);
    auto* grandchild = new BView(BRect(0, 0, 5, 5), "grandchild", 0, 0);
    root->AddChild(child);
    child->AddChild(grandchild);
    root->AddChild(child);      // already there
    grandchild->AddChild(root); // its own ancestor
    child->AddChild(child);
    root->AddChild(nullptr);
    // After the four refused calls above, root still has its single child. Accepting root under
    // grandchild would have made a cycle, on which a walk down the tree would not end.
    EXPECT_EQ(root->CountChildren(), 1);
    EXPECT_EQ(grandchild->CountChildren(), 0);
    // RemoveChild takes direct children only, whereas FindView on the next line searches the
    // deeper levels too.
    EXPECT_FALSE(root->RemoveChild(grandchild)); // not a direct child
    EXPECT_EQ(root->FindView("grandchild"), grandchild);
    // Once removed, the view belongs to the test again. Deleting root no longer reaches it, so it
    // needs its own delete.
    EXPECT_TRUE(grandchild->RemoveSelf());
    EXPECT_EQ(grandchild->Parent(), nullptr);
    delete grandchild;
    delete root; // and child with it
}

TEST(ViewTest, ConversionsFollowTheTreeAndTheWindow)
{
    auto* w = new BWindow(BRect(100, 200, 299, 399), "convert", B_TITLED_WINDOW, 0);
    auto* outer = new BView(BRect(10, 20, 99, 99), "outer", 0, 0);
    auto* inner = new BView(BRect(5, 6, 20, 20), "inner", 0, 0);
    outer->AddChild(inner);
    w->Lock();
    w->AddChild(outer);
    EXPECT_EQ(inner->ConvertToParent(BPoint(1, 1)), BPoint(6, 7));
    EXPECT_EQ(inner->ConvertFromParent(BPoint(6, 7)), BPoint(1, 1));
    // The offsets add up along the tree: 100 + 10 + 5 = 115 across and 200 + 20 + 6 = 226 down.
    EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(115, 226));
    EXPECT_EQ(inner->ConvertFromScreen(BRect(115, 226, 116, 227)), BRect(0, 0, 1, 1));
    // Bounds start at zero and keep the frame's extent: 20 - 5 = 15 and 20 - 6 = 14.
    EXPECT_EQ(inner->Bounds(), BRect(0, 0, 15, 14));
    // ResizeTo takes right minus left, not a pixel count, so the right edge becomes 5 + 30 = 35
    // and the bottom 6 + 40 = 46.
    inner->ResizeTo(30, 40);
    EXPECT_EQ(inner->Frame(), BRect(5, 6, 35, 46));
    inner->MoveBy(1, 1);
    EXPECT_EQ(inner->Frame(), BRect(6, 7, 36, 47));
    // Quit is called with the lock held and takes the window and its views with it, so nothing is
    // deleted or unlocked here.
    w->Quit();
}

TEST(ViewTest, BadNumbersChangeNothing)
{
    // A frame with NaN and infinity and a null title must still give a window whose frame is
    // valid.
    auto* w = new BWindow(BRect(NAN, 0, INFINITY, 10), nullptr, B_TITLED_WINDOW, 0);
    EXPECT_TRUE(w->Frame().IsValid());
    w->Lock();
    auto* v = new BView(BRect(0, 0, 10, 10), "v", 0, 0);
    w->AddChild(v);
    BRect before = v->Frame();
    v->MoveTo(NAN, 3);
    v->ResizeBy(INFINITY, 1);
    v->ResizeTo(NAN, NAN);
    EXPECT_EQ(v->Frame(), before);
    BRect frame = w->Frame();
    w->ResizeTo(NAN, 5);
    w->MoveTo(INFINITY, 0);
    EXPECT_EQ(w->Frame(), frame);
    w->SetPulseRate(-5);
    // A negative rate counts as zero, which means no pulses.
    EXPECT_EQ(w->PulseRate(), 0);
    w->SetTitle(nullptr);
    EXPECT_STREQ(w->Title(), "");
    // These four calls only have to return. Values such as 1e30 do not fit an int, so drawing code
    // cannot simply cast them to pixel positions.
    v->StrokeLine(BPoint(NAN, 0), BPoint(1e30f, -1e30f));
    v->FillRect(BRect(-1e30f, -1e30f, 1e30f, 1e30f));
    v->DrawString("x", -5);
    v->DrawString("x", BPoint(NAN, NAN));
    w->Quit();
}

// Each view's visible region, against the pixels it would own when the
// tree is painted parents first and later siblings last: random trees with
// hundreds of overlapping siblings, nesting, hidden views, and the same
// after moves and hides.
class VisibleRegionTest : public ::testing::Test
{
protected:
    static constexpr int kW = 120, kH = 90;

    void SetUp() override
    {
        // Edges are inclusive: a right edge of 119 gives 120 columns.
        window = new BWindow(BRect(0, 0, kW - 1, kH - 1), "regions", B_TITLED_WINDOW, 0);
        // The lock is held from here until Quit in TearDown, so the test can change the tree and
        // read the regions undisturbed.
        window->Lock();
        root = new BView(BRect(0, 0, kW - 1, kH - 1), "root", B_FOLLOW_NONE, 0);
        window->AddChild(root);
    }
    void TearDown() override { window->Quit(); }

    // The view starts between -10 and extent and is up to extent / 3 wide and high, so some views
    // hang over their parent's edges or miss it. It is only recorded here; the caller must add it
    // to a parent, which then owns it.
    BView* RandomView(std::mt19937& rng, int extent)
    {
        std::uniform_int_distribution<int> at(-10, extent), size(0, extent / 3);
        int x = at(rng), y = at(rng);
        views.push_back(
            new BView(BRect(x, y, x + size(rng), y + size(rng)), "v", B_FOLLOW_NONE, 0));
        return views.back();
    }

    // Who owns each pixel: the last view painted there.
    void Paint(const BView* v, BRect clip, std::vector<const BView*>& owner)
    {
        // Returning before the children are visited makes a hidden view hide its whole subtree.
        if (v->IsHidden())
            return;
        // The clipped rectangle is passed on as the children's clip, so no view owns a pixel
        // outside one of its ancestors.
        BRect r = v->ConvertToWindow(v->Bounds()) & clip;
        for (int y = std::max(0, int(r.top)); y <= std::min(kH - 1, int(r.bottom)); ++y)
            for (int x = std::max(0, int(r.left)); x <= std::min(kW - 1, int(r.right)); ++x)
                owner[size_t(y * kW + x)] = v;
        // Children come after their parent and in index order, so a later sibling overwrites an
        // earlier one.
        for (int32 i = 0; i < v->CountChildren(); ++i)
            Paint(v->ChildAt(i), r, owner);
    }

    void ExpectRegionsMatch()
    {
        std::vector<const BView*> owner(size_t(kW * kH), nullptr);
        Paint(root, root->ConvertToWindow(root->Bounds()), owner);
        for (const BView* v : views) {
            const kit::Region& region = v->VisibleRegion();
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    // Hits are counted, not just noted: a pixel covered by two rectangles of one
                    // region gives 2 and fails, so the rectangles must also be disjoint.
                    int hits = 0;
                    for (const kit::IRect& r : region.Rects())
                        hits += r.Contains(x, y);
                    ASSERT_EQ(hits, owner[size_t(y * kW + x)] == v ? 1 : 0)
                        << "view " << (std::find(views.begin(), views.end(), v) - views.begin())
                        << " at " << x << "," << y;
                }
        }
    }

    BWindow* window;
    BView* root;
    std::vector<BView*> views;
};

TEST_F(VisibleRegionTest, MatchesThePaintedPixels)
{
    std::mt19937 rng(11);
    // Many siblings under the root and under one of them, a few nested deeper.
    for (int i = 0; i < 300; ++i)
        root->AddChild(RandomView(rng, kW));
    // This view gets a known size, 61 by 51 pixels, so that its 200 children have room to overlap.
    BView* crowded = views[7];
    crowded->ResizeTo(60, 50);
    for (int i = 0; i < 200; ++i)
        crowded->AddChild(RandomView(rng, 60));
    // Indexes 310 to 349 are children of the crowded view, so these 40 views sit one level deeper
    // still.
    for (int i = 0; i < 40; ++i)
        views[size_t(310 + i)]->AddChild(RandomView(rng, 20));
    views[3]->Hide();
    // View 320 has a nested child, number 510, which must vanish with it. View 3 above sits
    // directly under the root.
    views[320]->Hide();
    // An ASSERT inside the helper leaves only the helper, so this wrapper is what stops the test
    // on a mismatch.
    ASSERT_NO_FATAL_FAILURE(ExpectRegionsMatch());

    std::uniform_int_distribution<size_t> pick(0, views.size() - 1);
    std::uniform_int_distribution<int> at(-10, kW);
    for (int i = 0; i < 20; ++i)
        views[pick(rng)]->MoveTo(BPoint(at(rng), at(rng)));
    views[3]->Show();
    views[pick(rng)]->Hide();
    ASSERT_NO_FATAL_FAILURE(ExpectRegionsMatch());
}

TEST(ScreenTest, TheVirtualScreenAndItsClipboard)
{
    BScreen screen;
    ASSERT_TRUE(screen.IsValid());
    EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));
    EXPECT_FALSE(BScreen(screen_id{3}).IsValid());
    kit::SetClipboardText("1999");
    std::string text;
    EXPECT_TRUE(kit::GetClipboardText(&text));
    EXPECT_EQ(text, "1999");
    // A null target is refused with false, even though there is text to fetch.
    EXPECT_FALSE(kit::GetClipboardText(nullptr));
}

// What a header does off screen: a view in a bitmap, its own lock taken
// inside the window's, then one copy to the screen.
class OffscreenView : public BView
{
public:
    OffscreenView()
        : BView(BRect(0, 0, 39, 19), "", B_FOLLOW_ALL_SIDES, 0)
    { }
    // Window() must already be set when this hook runs, and in a bitmap there is no window on
    // screen to supply it.
    void AttachedToWindow() override { attached = Window() != nullptr; }
    bool attached = false;
};

TEST(ViewTest, BitmapViewsDrawOffScreenAndCopyInOneStep)
{
    auto* w = new BWindow(BRect(0, 0, 99, 99), "offscreen", B_TITLED_WINDOW, 0);
    auto* target = new BView(w->Bounds(), "target", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    w->Lock();
    w->AddChild(target);
    w->Unlock();
    w->Show();
    // The first update fills the target with its view colour: let it pass
    // before drawing into the target from outside.
    ASSERT_TRUE(kit::headless::WaitIdle());
    BBitmap bitmap(BRect(0, 0, 39, 19), B_RGB32, true, true);
    auto* drawView = new OffscreenView;
    // The window's lock is taken first and the bitmap's inside it. Code that takes both must keep
    // this order, or two threads could wait for each other.
    w->Lock();
    ASSERT_TRUE(bitmap.Lock());
    bitmap.AddChild(drawView);
    EXPECT_TRUE(drawView->attached);
    ASSERT_TRUE(drawView->Window());
    ASSERT_TRUE(drawView->Window()->Lock()); // nests
    drawView->SetHighColor(0, 0, 255);
    drawView->FillRect(drawView->Bounds());
    // Sync lets the drawing finish before the bitmap is copied below.
    drawView->Sync();
    drawView->Window()->Unlock();
    bitmap.Unlock();
    // The 40 by 20 bitmap lands on columns 10 to 49 and rows 10 to 29. The checks below probe its
    // first pixel, its last one and the one just past that corner.
    target->DrawBitmap(&bitmap, BPoint(10, 10));
    w->Unlock();
    ASSERT_TRUE(kit::headless::WaitIdle());
    EXPECT_EQ(kit::headless::Pixel(10, 10), (rgb_color{0, 0, 255, 255}));
    EXPECT_EQ(kit::headless::Pixel(49, 29), (rgb_color{0, 0, 255, 255}));
    EXPECT_EQ(kit::headless::Pixel(50, 30), (rgb_color{255, 255, 255, 255}));
    bitmap.Lock();
    // Removing the view hands it back to the test, which then deletes it itself, before the bitmap
    // goes out of scope.
    EXPECT_TRUE(bitmap.RemoveChild(drawView));
    bitmap.Unlock();
    delete drawView;
    w->Lock();
    w->Quit();
}

} // namespace
