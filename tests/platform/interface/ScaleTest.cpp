// The desktop's scale: where it comes from, how points become device
// pixels, and a window on a headless screen at scale 2 (set before the
// server is made, so the whole binary runs at 2).
#include "interface/Bitmap.h"
#include "interface/Headless.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/DeviceScale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace hl = kit::headless;

namespace {

const bool gAtTwo = (setenv("KIT_SCALE", "2", 1), true);

constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kRed = {255, 0, 0, 255};

TEST(DesktopScaleTest, SourcesInOrderInQuarterSteps)
{
    struct Case
    {
        const char* kit;
        const char* dpi;
        const char* gdk;
        float expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, 1},
        {nullptr, "96", nullptr, 1},
        {nullptr, "192", "1", 2}, // Xft.dpi before GDK_SCALE
        {nullptr, "144", nullptr, 1.5f},
        {nullptr, "120", nullptr, 1.25f},
        {nullptr, "130", nullptr, 1.25f}, // 1.354: the nearest quarter
        {nullptr, nullptr, "2", 2},       // GDK_SCALE only without Xft.dpi
        {"1.5", "192", "2", 1.5f},        // KIT_SCALE overrides both
        {"3", nullptr, nullptr, 3},
        {"100", nullptr, nullptr, kit::kMaxScale},
        {"0.5", nullptr, nullptr, kit::kMinScale},
        // Text that is no positive number is passed over.
        {"abc", "192", nullptr, 2},
        {"-2", nullptr, "2", 2},
        {"2x", nullptr, nullptr, 1},
        {"nan", "inf", "", 1},
        {"", "1e309", "0", 1},
        {" ", "192 ", nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kit ? c.kit : "-") << " " << (c.dpi ? c.dpi : "-")
                                        << " " << (c.gdk ? c.gdk : "-"));
        EXPECT_EQ(kit::DesktopScale(c.kit, c.dpi, c.gdk), c.expected);
    }
}

TEST(DeviceMapTest, CellsTileAndMapBack)
{
    for (float s : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 3.0f}) {
        SCOPED_TRACE(s);
        const kit::DeviceMap m{s};
        for (int v = -40; v < 400; ++v) {
            ASSERT_EQ(m.Hi(v) + 1, m.Lo(v + 1)); // no gap, no overlap
            ASSERT_GE(m.Hi(v), m.Lo(v));         // every cell shows
            for (int d = m.Lo(v); d <= m.Hi(v); ++d)
                ASSERT_EQ(m.Cell(d), v);
        }
    }
    const kit::DeviceMap one{1};
    EXPECT_EQ(one.Rect({3, 4, 10, 20}), (kit::IRect{3, 4, 10, 20}));
    const kit::DeviceMap two{2};
    EXPECT_EQ(two.Rect({3, 4, 10, 20}), (kit::IRect{6, 8, 21, 41}));
}

// Draws a rectangle, a frame, a line and a word; counts the mouse-downs at
// each point.
class Sample : public BView
{
public:
    Sample()
        : BView(BRect(0, 0, 59, 39), "sample", B_FOLLOW_NONE, B_WILL_DRAW)
    { }
    void Draw(BRect) override
    {
        SetHighColor(kRed);
        FillRect(BRect(2, 3, 5, 6));
        SetHighColor(kBlack);
        StrokeRect(BRect(10, 10, 20, 20));
        StrokeLine(BPoint(30, 2), BPoint(33, 5));
        SetFontSize(12);
        DrawString("Hg", BPoint(30, 30));
    }
    void MouseDown(BPoint where) override
    {
        lastX = int(where.x);
        lastY = int(where.y);
    }
    std::atomic<int> lastX{-1}, lastY{-1};
};

TEST(ScaleTwoTest, PointsBecomeWholeDevicePixels)
{
    ASSERT_TRUE(gAtTwo);
    auto* w = new BWindow(BRect(100, 50, 159, 89), "two", B_TITLED_WINDOW, 0);
    auto* v = new Sample;
    w->AddChild(v);
    w->Show();
    ASSERT_TRUE(hl::WaitIdle());
    hl::WindowInfo info{};
    for (const auto& i : hl::Windows())
        if (i.title == "two")
            info = i;
    // The frame stays in points for the program; the screen gets twice it.
    EXPECT_EQ(info.frame, BRect(200, 100, 319, 179));
    w->Lock();
    EXPECT_EQ(w->Frame(), BRect(100, 50, 159, 89));
    w->Unlock();

    auto px = [&](int x, int y) { return hl::BackBufferPixel(w, x, y); };
    // The filled rectangle (2,3)-(5,6) covers device (4,6)-(11,13) exactly.
    EXPECT_EQ(px(4, 6), kRed);
    EXPECT_EQ(px(11, 13), kRed);
    EXPECT_EQ(px(3, 6), kWhite);
    EXPECT_EQ(px(12, 13), kWhite);
    EXPECT_EQ(px(11, 14), kWhite);
    // Frame edges two pixels wide, inside untouched: crisp, no blur.
    EXPECT_EQ(px(20, 20), kBlack);
    EXPECT_EQ(px(21, 21), kBlack);
    EXPECT_EQ(px(22, 22), kWhite);
    EXPECT_EQ(px(41, 30), kBlack);
    EXPECT_EQ(px(42, 30), kWhite);
    // The slanted line's pixels are 2 x 2 blocks.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(px(60 + 2 * i, 4 + 2 * i), kBlack) << i;
        EXPECT_EQ(px(61 + 2 * i, 5 + 2 * i), kBlack) << i;
        EXPECT_EQ(px(62 + 2 * i, 4 + 2 * i), kWhite) << i;
    }
    // Text at twice the size: its ink reaches well above a 12-pixel line.
    int top = 200;
    for (int y = 16; y < 80; ++y) // below the line
        for (int x = 60; x < 120; ++x)
            if (px(x, y) != kWhite && y < top)
                top = y;
    EXPECT_LT(top, 60 - 14);
    EXPECT_GT(top, 60 - 26);

    // A click on a device pixel arrives at the point that holds it.
    hl::Click(200 + 2 * 7 + 1, 100 + 2 * 9 + 1);
    ASSERT_TRUE(hl::WaitIdle());
    EXPECT_EQ(v->lastX.load(), 7);
    EXPECT_EQ(v->lastY.load(), 9);

    w->Lock();
    w->Quit();
}

TEST(ScaleTwoTest, BitmapsWithViewsDrawAtTheDeviceScale)
{
    BBitmap with(BRect(0, 0, 9, 9), B_RGB32, true);
    BBitmap plain(BRect(0, 0, 9, 9), B_RGB32);
    ASSERT_TRUE(with.IsValid());
    EXPECT_EQ(with.BytesPerRow(), 20 * 4);
    EXPECT_EQ(plain.BytesPerRow(), 10 * 4);
    auto* v = new BView(with.Bounds(), "v", B_FOLLOW_NONE, B_WILL_DRAW);
    with.Lock();
    with.AddChild(v);
    v->SetHighColor(kRed);
    v->FillRect(BRect(1, 1, 1, 1));
    v->Sync();
    const uint8* bits = static_cast<const uint8*>(with.Bits());
    auto red = [&](int x, int y) {
        return bits[y * with.BytesPerRow() + x * 4 + 2] == 255
            && bits[y * with.BytesPerRow() + x * 4] == 0;
    };
    EXPECT_TRUE(red(2, 2) && red(3, 3));
    EXPECT_FALSE(red(1, 1) || red(4, 4));
    with.Unlock();
}

} // namespace
