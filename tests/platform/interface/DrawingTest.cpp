// Pixel-exact drawing, tested in off-screen bitmaps (they draw at once,
// with no thread in between).
#include "interface/Bitmap.h"
#include "interface/View.h"
#include "server/Fonts.h"
#include "server/Painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

// Alpha is 255 in all of these because At() reports 255 for every pixel; otherwise whole colours
// could not be compared.
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kRed = {255, 0, 0, 255};
// Its green differs from its red and blue, so black or white text blended into it leaves pixels
// that are not grey.
constexpr rgb_color kGreen = {128, 255, 128, 255};

using PixelSet = std::set<std::pair<int, int>>;

// Each test draws into a fresh 64 by 48 bitmap through one view that covers it, and reads the
// result back from the bitmap's bytes. The bitmap stays locked from SetUp to TearDown, so test
// bodies may use the view without locking.
class DrawingTest : public ::testing::Test
{
protected:
    static constexpr int kW = 64, kH = 48;
    void SetUp() override
    {
        // Both edges of a BRect count, so the last pixel is 63, 47. The final argument lets the
        // bitmap take views.
        bitmap = std::make_unique<BBitmap>(BRect(0, 0, kW - 1, kH - 1), B_RGB32, true);
        ASSERT_TRUE(bitmap->IsValid());
        view = new BView(BRect(0, 0, kW - 1, kH - 1), "v", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        bitmap->Lock();
        bitmap->AddChild(view);
        view->SetHighColor(kBlack);
    }
    // This runs before the fixture is destroyed, so the lock is given back while the bitmap still
    // exists.
    void TearDown() override { bitmap->Unlock(); }

    // Sync() comes first so that what was drawn has reached the bytes. A B_RGB32 pixel is stored
    // as blue, green, red and a fourth byte, which is ignored here. With rows of 256 bytes, pixel
    // 2, 1 starts at byte 264. Coordinates are not checked and must lie inside the bitmap.
    rgb_color At(int x, int y) const
    {
        view->Sync();
        const uint8* p
            = static_cast<const uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow() + x * 4;
        return {p[2], p[1], p[0], 255};
    }
    // Every pixel that is not white.
    PixelSet Painted() const
    {
        // Counts on a white background. A new bitmap reads as white, which tests that draw just
        // once rely on; those that draw repeatedly paint it white in between.
        PixelSet s;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (At(x, y) != kWhite)
                    s.insert({x, y});
        return s;
    }
    // Both corners are included, so Box(5, 5, 5, 5) is one pixel. With r below l or b below t the
    // set is empty.
    static PixelSet Box(int l, int t, int r, int b)
    {
        PixelSet s;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                s.insert({x, y});
        return s;
    }
    // Takes the inside out of a full box. A box one or two pixels wide has no inside and stays
    // whole, as the "stroke one wide" case needs.
    static PixelSet Outline(int l, int t, int r, int b)
    {
        PixelSet s = Box(l, t, r, b);
        for (int y = t + 1; y < b; ++y)
            for (int x = l + 1; x < r; ++x)
                s.erase({x, y});
        return s;
    }

    std::unique_ptr<BBitmap> bitmap;
    BView* view = nullptr;
};

TEST_F(DrawingTest, RectanglesIncludeTheirEdgesAndRoundHalvesUp)
{
    // Each edge rounds by itself to the nearest pixel, halves going up: 2.4 becomes 2, 2.5 becomes
    // 3, 5.5 becomes 6 and 5.49 becomes 5. What then lies outside the bitmap is cut off, so 60 to
    // 100 paints only 60 to 63. A rectangle with its right edge left of its left one, or with an
    // edge that is not a number, paints nothing.
    struct Case
    {
        const char* name;
        bool stroke;
        BRect rect;
        PixelSet expected;
    } cases[] = {
        {"fill 0..10", false, BRect(0, 0, 10, 10), Box(0, 0, 10, 10)},
        {"fill single pixel", false, BRect(5, 5, 5, 5), Box(5, 5, 5, 5)},
        {"fill fractional", false, BRect(2.4f, 2.5f, 5.5f, 5.49f), Box(2, 3, 6, 5)},
        {"fill negative halves", false, BRect(-0.5f, -1.5f, 1.49f, 0.5f), Box(0, 0, 1, 1)},
        {"fill off the edge", false, BRect(60, 44, 100, 100), Box(60, 44, 63, 47)},
        {"stroke", true, BRect(3, 4, 12, 9), Outline(3, 4, 12, 9)},
        {"stroke fractional", true, BRect(3.5f, 4.4f, 12.5f, 9.6f), Outline(4, 4, 13, 10)},
        {"stroke one wide", true, BRect(7, 2, 7, 20), Box(7, 2, 7, 20)},
        {"invalid rect", false, BRect(10, 10, 9, 20), {}},
        {"not a number", false, BRect(NAN, 0, 5, 5), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes out the previous case; its pixels would otherwise be counted in this one.
        view->SetHighColor(kWhite);
        view->FillRect(view->Bounds());
        view->SetHighColor(kBlack);
        if (c.stroke)
            view->StrokeRect(c.rect);
        else
            view->FillRect(c.rect);
        EXPECT_EQ(Painted(), c.expected);
    }
}

// The textbook algorithm, written independently of the kit's.
PixelSet Bresenham(int x0, int y0, int x1, int y1)
{
    // dy is kept negative so that one error sum serves every direction. From 0, 0 to 2, 1 err
    // starts at 1. The first round steps in both x and y and reaches 1, 1 with err 2; the second
    // steps in x only and reaches 2, 1.
    PixelSet s;
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // The point is stored before the end is tested, so both ends are included and a line from a
    // point to itself gives one pixel.
    for (;;) {
        s.insert({x0, y0});
        if (x0 == x1 && y0 == y1)
            break;
        // Taken once, before err changes, so both tests below judge the same error and one round
        // can step diagonally.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return s;
}

TEST_F(DrawingTest, LinesAreOnePixelWideWithBothEnds)
{
    struct Case
    {
        BPoint from, to;
    } cases[] = {
        {{2, 3}, {40, 3}},   // horizontal
        {{5, 40}, {5, 2}},   // vertical, upwards
        {{0, 0}, {30, 30}},  // diagonal
        {{1, 2}, {50, 13}},  // shallow
        {{3, 1}, {9, 45}},   // steep
        {{60, 5}, {4, 30}},  // right to left
        {{10, 44}, {50, 1}}, // bottom to top
        {{7, 7}, {7, 7}},    // a point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        view->SetHighColor(kWhite);
        view->FillRect(view->Bounds());
        view->SetHighColor(kBlack);
        view->StrokeLine(c.from, c.to);
        EXPECT_EQ(Painted(), Bresenham(int(c.from.x), int(c.from.y), int(c.to.x), int(c.to.y)));
        // The pen must end at the far point of the line, also when the line is a single point.
        EXPECT_EQ(view->PenLocation(), c.to);
    }
}

TEST_F(DrawingTest, FractionalLineEndsRoundLikeRectangles)
{
    // 1.5 rounds to 2, 2.49 to 2, 8.49 to 8 and 2.5 to 3, which gives the whole-pixel line from 2,
    // 2 to 8, 3.
    view->StrokeLine(BPoint(1.5f, 2.49f), BPoint(8.49f, 2.5f));
    EXPECT_EQ(Painted(), Bresenham(2, 2, 8, 3));
}

TEST_F(DrawingTest, DrawingStopsAtTheViewAndItsParent)
{
    auto* child = new BView(BRect(40, 30, 79, 59), "child", B_FOLLOW_NONE, B_WILL_DRAW);
    view->AddChild(child);
    // The child runs past the bitmap; its drawing is cut at the parent.
    child->SetHighColor(kRed);
    // The rectangle is in the child's own coordinates and reaches past it on every side, so only
    // clipping can keep the parent's pixels white.
    child->FillRect(BRect(-100, -100, 200, 200));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(At(x, y), (x >= 40 && y >= 30) ? kRed : kWhite) << x << "," << y;
    // The parent's drawing leaves its child alone.
    view->SetHighColor(kBlack);
    view->FillRect(view->Bounds());
    // 39, 29 is the last parent pixel diagonally before the child's corner at 40, 30, so the pair
    // checks the boundary from both sides.
    EXPECT_EQ(At(39, 29), kBlack);
    EXPECT_EQ(At(40, 30), kRed);
    EXPECT_EQ(At(63, 47), kRed);
}

TEST_F(DrawingTest, StateStaysUntilChanged)
{
    BFont font(be_bold_font);
    font.SetSize(17);
    view->SetFont(&font);
    view->SetHighColor(kRed);
    view->SetLowColor(kGreen);
    view->SetDrawingMode(B_OP_OVER);
    view->MovePenTo(3, 4);
    // Draws between setting and reading, to show that drawing itself changes none of the state,
    // the pen included.
    view->FillRect(BRect(0, 0, 1, 1));
    BFont back;
    view->GetFont(&back);
    EXPECT_EQ(back, font);
    EXPECT_EQ(view->HighColor(), kRed);
    EXPECT_EQ(view->LowColor(), kGreen);
    EXPECT_EQ(view->DrawingMode(), B_OP_OVER);
    EXPECT_EQ(view->PenLocation(), BPoint(3, 4));
    // A size-only font change keeps the family.
    view->SetFontSize(9);
    view->GetFont(&back);
    // The expected font gets the same size change, so the comparison covers everything else in the
    // font as well as the size.
    font.SetSize(9);
    EXPECT_EQ(back, font);
}

// The bounds start inside out, so the first pixel found sets all four. With none found r stays at
// -1, which is what Empty() tests.
struct Ink
{
    int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
    bool Empty() const { return r < 0; }
};

// At() is a protected member of the fixture, which a free function cannot call, so each test
// passes in a lambda that can. The result is the smallest box round all pixels that differ from
// the background.
Ink InkOf(
    const DrawingTest* t, std::function<rgb_color(int, int)> at, int w, int h, rgb_color background)
{
    Ink ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y) != background) {
                ink.l = std::min(ink.l, x);
                ink.r = std::max(ink.r, x);
                ink.t = std::min(ink.t, y);
                ink.b = std::max(ink.b, y);
            }
    return ink;
}

TEST_F(DrawingTest, TextSitsOnItsBaselineInsideItsWidth)
{
    auto at = [this](int x, int y) { return At(x, y); };
    view->SetFontSize(14);
    float width = view->StringWidth("HEH");
    ASSERT_GT(width, 10);
    view->DrawString("HEH", BPoint(5, 30));
    Ink ink = InkOf(this, at, kW, kH, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.l, 5);
    EXPECT_LE(ink.r, 5 + int(width));
    // The baseline is at y 30 and the lowest inked row is 29, the one just above it.
    EXPECT_EQ(ink.b, 29); // capitals stand on the baseline
    // Ink from row 21 or higher down to row 29 means letters at least 9 rows tall, so a tiny or
    // cut-off text does not pass.
    EXPECT_LT(ink.t, 22);
    // The pen moves by the measured width, fraction included, and not by the ink.
    EXPECT_FLOAT_EQ(view->PenLocation().x, 5 + width);
    EXPECT_FLOAT_EQ(view->PenLocation().y, 30);
}

// A megabyte on one line (a paste from outside, say) is millions of pixels
// wide: its ink and width are sums no int of Pango units holds. It draws
// its start where a short text would, and the pen ends far to the right.
TEST_F(DrawingTest, AMegabyteLineDrawsItsStartAndMovesThePenFar)
{
    view->SetFontSize(14);
    // That is 1048576 letters, so a little under one pixel each is enough to take the pen past the
    // million checked at the end.
    const std::string line(1 << 20, 'H');
    // The short text is drawn first as the measure for the long one, then painted over so that
    // only the long line's ink is left.
    view->DrawString("HEH", BPoint(5, 30));
    const Ink shortInk = InkOf(
        this, [this](int x, int y) { return At(x, y); }, kW, kH, kWhite);
    view->SetHighColor(kWhite);
    view->FillRect(view->Bounds());
    view->SetHighColor(kBlack);
    view->DrawString(line.c_str(), BPoint(5, 30));
    const Ink longInk = InkOf(
        this, [this](int x, int y) { return At(x, y); }, kW, kH, kWhite);
    ASSERT_FALSE(longInk.Empty());
    // Only the left and bottom edges are compared. The right one cannot agree, as the long line
    // runs on past the bitmap.
    EXPECT_EQ(longInk.l, shortInk.l);
    EXPECT_EQ(longInk.b, shortInk.b);
    EXPECT_GT(view->PenLocation().x, 1e6f);
}

TEST_F(DrawingTest, SameTextTwiceGivesTheSamePixels)
{
    view->SetFontSize(12);
    view->DrawString("Abg", BPoint(2, 15));
    view->DrawString("Abg", BPoint(32, 40));
    // The second text starts 30 to the right and 25 below the first, so each pixel of the first
    // area has its twin at that offset. The highest pair read, 59, 44, is still inside the bitmap.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(At(x, y), At(x + 30, y + 25)) << x << "," << y;
}

TEST_F(DrawingTest, JapaneseInALatinFamilyDrawsRealGlyphs)
{
    const float size = 20;
    view->SetFontSize(size);
    for (const char* ch : {"あ", "い", "語", "月"}) {
        SCOPED_TRACE(ch);
        view->SetHighColor(kWhite);
        view->FillRect(view->Bounds());
        view->SetHighColor(kBlack);
        // Full width, as a CJK face gives; a missing-glyph box is narrower.
        float w = view->StringWidth(ch);
        // At size 20 this allows widths from 18 to 22.
        EXPECT_NEAR(w, size, size * 0.1f);
        view->DrawString(ch, BPoint(10, 30));
        Ink ink = InkOf(
            this, [this](int x, int y) { return At(x, y); }, kW, kH, kWhite);
        ASSERT_FALSE(ink.Empty());
        // A box glyph has an unbroken frame; a real one leaves a gap in its
        // outer rows or columns.
        auto solidRow = [&](int y) {
            // The glyph is black on white with soft edges, so a pixel counts as a gap once it is
            // lighter than about half.
            for (int x = ink.l; x <= ink.r; ++x)
                if (At(x, y).red > 128)
                    return false;
            return true;
        };
        auto solidColumn = [&](int x) {
            for (int y = ink.t; y <= ink.b; ++y)
                if (At(x, y).red > 128)
                    return false;
            return true;
        };
        // It takes four unbroken sides to make a box. A real glyph may well have one or two, such
        // as a long stroke along an edge.
        EXPECT_FALSE(
            solidRow(ink.t) && solidRow(ink.b) && solidColumn(ink.l) && solidColumn(ink.r));
    }
}

TEST_F(DrawingTest, CopyModeBlendsTextOverTheLowColour)
{
    // Counts pixels that are neither the plain background nor a grey. Black blended with white is
    // always grey, while black blended with the green background is not, so the count tells what
    // the edges were mixed with.
    auto tinted = [this]() {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                rgb_color c = At(x, y);
                if (c != kGreen && !(c.red == c.green && c.green == c.blue))
                    ++n;
            }
        return n;
    };
    for (drawing_mode mode : {B_OP_COPY, B_OP_OVER}) {
        // Both modes start from the same green surface with a white low colour, so the mode alone
        // decides which of the two the edges blend with.
        view->SetHighColor(kGreen);
        view->FillRect(view->Bounds());
        view->SetHighColor(kBlack);
        view->SetLowColor(kWhite);
        view->SetDrawingMode(mode);
        view->SetFontSize(16);
        view->DrawString("Sw", BPoint(5, 30));
        if (mode == B_OP_COPY)
            EXPECT_EQ(tinted(), 0) << "edges blend toward white, never green";
        else
            EXPECT_GT(tinted(), 0) << "edges blend into the green";
    }
}

TEST_F(DrawingTest, CopyModeTextIsOverModeTextOnTheLowColourWithinTheClip)
{
    // Copy mode lays the low colour under each pixel the glyphs touch and
    // blends the high colour over it: on a low-coloured background that is
    // exactly what over mode gives. A child hanging over its parent's edge
    // keeps both to its visible part.
    auto* child = new BView(BRect(20, 10, 79, 39), "child", B_FOLLOW_NONE, B_WILL_DRAW);
    // A transparent view colour keeps the child from painting a background of its own over what
    // the test fills in.
    child->SetViewColor(B_TRANSPARENT_COLOR);
    view->AddChild(child);
    // The two differ clearly in every channel, so a wrong blend shows in whichever channel it
    // happens.
    const rgb_color high = {200, 30, 90, 255}, low = {20, 160, 250, 255};
    // Pixels are stored row by row, so x, y is found at y * kW + x in the comparison below.
    auto snapshot = [this]() {
        std::vector<rgb_color> pixels;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                pixels.push_back(At(x, y));
        return pixels;
    };
    // Lines whose glyph images touch or overlap (kerning, bold at small
    // sizes, a ligature, Latin beside CJK, combining marks; the repeated
    // letters share edge pixels), each moved along under the clip.
    struct Line
    {
        const char* text;
        float size;
        bool bold;
    };
    const Line lines[] = {{"AVg 09:41", 19, false}, {"Tue Dec 24 23:59:58 2026", 9, true},
        {"Tue Dec 24 23:59:58 2026", 14, true}, {"WAV.YoTy ffl", 11, false},
        {"1111 7777 rrrr tttt", 9, true}, {"ffffff kkkk zzzz", 11, false},
        {"1111 7777 rrrr tttt", 13, false},
        {"e\xcc\x81"
         "a\xcc\x8a o\xcc\xb6"
         "f\xcc\xa7",
            15, true},
        {"2026\xe5\xb9\xb4"
         "12\xe6\x9c\x88"
         "25\xe6\x97\xa5 (\xe9\x87\x91) 04:34",
            13, true}};
    // Fills the surface, sets the child's whole text state again and draws, so that a result
    // depends on the arguments alone and not on the call before it. The text's place is in the
    // child's coordinates: baseline 20 is row 30 of the bitmap.
    auto draw = [&](const Line& line, float x, drawing_mode mode, rgb_color background) {
        // The parent's fill leaves out its child.
        for (BView* v : {view, child}) {
            v->SetHighColor(background);
            v->FillRect(v->Bounds());
        }
        BFont font(line.bold ? be_bold_font : be_plain_font);
        font.SetSize(line.size);
        child->SetFont(&font);
        child->SetHighColor(high);
        child->SetLowColor(low);
        child->SetDrawingMode(mode);
        child->DrawString(line.text, BPoint(x, 20));
        return snapshot();
    };
    // A negative x starts the line left of the child, so its edge cuts through the text. The three
    // offsets bring different parts of a line to that edge.
    for (const Line& line : lines)
        for (float x : {-6.f, -47.f, -95.f}) {
            SCOPED_TRACE(std::string(line.text) + " at " + std::to_string(x));
            // Over mode gets a background already in the low colour. Copy mode gets green, so that
            // every pixel it did not touch can still be recognised.
            const std::vector<rgb_color> over = draw(line, x, B_OP_OVER, low);
            const std::vector<rgb_color> copy = draw(line, x, B_OP_COPY, kGreen);
            int touched = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const rgb_color c = copy[y * kW + x];
                    // The child's visible part in bitmap coordinates. On the right the bitmap ends
                    // before the child does, so no limit is needed there.
                    const bool inChild = x >= 20 && y >= 10 && y <= 39;
                    // Still green means that copy mode left this pixel alone, so there is nothing
                    // to compare.
                    if (c == kGreen)
                        continue;
                    ++touched;
                    EXPECT_TRUE(inChild) << "drawn outside the child at " << x << ", " << y;
                    EXPECT_EQ(c, over[y * kW + x]) << "at " << x << ", " << y;
                }
            // Guards against passing with nothing drawn. It is asked only of the smallest shift,
            // since further left a short line may have little or nothing in view.
            if (x == -6.f) {
                EXPECT_GT(touched, 40);
            }
        }
}

TEST_F(DrawingTest, CopyModeTextLeavesNothingOfAnEarlierLargerText)
{
    // Copy-mode text goes through masks kept from one text to the next.
    view->SetDrawingMode(B_OP_COPY);
    // The large text comes first so that whatever is kept from it is bigger than the single dot
    // drawn afterwards.
    view->SetFontSize(40);
    view->DrawString("WM", BPoint(2, 40));
    view->SetHighColor(kWhite);
    view->FillRect(view->Bounds());
    view->SetHighColor(kBlack);
    view->SetFontSize(10);
    view->DrawString(".", BPoint(30, 30));
    PixelSet painted = Painted();
    ASSERT_FALSE(painted.empty());
    // The dot is drawn at 30, 30, so all ink must lie within a few pixels of that point. Anything
    // left of the large letters would fall outside this small box.
    for (const auto& [x, y] : painted) {
        EXPECT_GE(x, 28);
        EXPECT_LE(x, 36);
        EXPECT_GE(y, 24);
        EXPECT_LE(y, 32);
    }
}

TEST_F(DrawingTest, BitmapsCopyIntoViews)
{
    BBitmap source(BRect(0, 0, 9, 7), B_RGB32, true);
    auto* sv = new BView(source.Bounds(), "src", B_FOLLOW_NONE, 0);
    // The source is a second bitmap with a lock of its own; the fixture holds only that of the
    // target.
    source.Lock();
    source.AddChild(sv);
    sv->SetHighColor(kRed);
    sv->FillRect(sv->Bounds());
    sv->SetHighColor(kBlack);
    // One black corner in a red bitmap shows that the copy starts at the right pixel and is not
    // turned round.
    sv->FillRect(BRect(0, 0, 0, 0));
    // Makes sure that the drawing is in the source's pixels before they are copied from it.
    sv->Sync();
    source.Unlock();
    view->DrawBitmap(&source, BPoint(3, 4));
    PixelSet painted = Painted();
    // The source is 10 by 8 pixels, so placed at 3, 4 it ends at 12, 11.
    EXPECT_EQ(painted, Box(3, 4, 12, 11));
    EXPECT_EQ(At(3, 4), kBlack);
    EXPECT_EQ(At(12, 11), kRed);
    // Only part of it, scaled up twice.
    view->DrawBitmap(&source, BRect(1, 1, 2, 2), BRect(20, 20, 23, 23));
    // The source part is 2 by 2 pixels and its target 4 by 4. It starts at 1, 1 and so misses the
    // black corner: all of 20 to 23 turns red, and 24, 24 lies just outside.
    EXPECT_EQ(At(20, 20), kRed);
    EXPECT_EQ(At(23, 23), kRed);
    EXPECT_EQ(At(24, 24), kWhite);
}

TEST(DrawingWithoutWindow, DoesNothingAndFailsNothing)
{
    // This view is never added to a window or bitmap, so every call below has nothing to draw
    // into.
    BView v(BRect(0, 0, 20, 20), "loose", B_FOLLOW_NONE, B_WILL_DRAW);
    v.FillRect(v.Bounds());
    v.StrokeRect(v.Bounds());
    v.StrokeLine(BPoint(0, 0), BPoint(20, 20));
    v.FillEllipse(v.Bounds());
    v.DrawString("text", BPoint(1, 10));
    v.DrawString(nullptr);
    v.DrawBitmap(nullptr, B_ORIGIN);
    v.Invalidate();
    v.Sync();
    EXPECT_EQ(v.Window(), nullptr);
    // The text was started at x 1, so the pen has moved on by its width, and the null string after
    // it has not put the pen back.
    EXPECT_GT(v.PenLocation().x, 1); // the pen still moves on
}

TEST(BitmapTest, BadBoundsGiveAnInvalidBitmap)
{
    // The three kinds of bad bounds are a right edge left of the left one, a size far too large,
    // and an edge that is not a number.
    EXPECT_FALSE(BBitmap(BRect(0, 0, -1, 5), B_RGB32).IsValid());
    EXPECT_FALSE(BBitmap(BRect(0, 0, 1e9f, 5), B_RGB32).IsValid());
    EXPECT_FALSE(BBitmap(BRect(0, 0, NAN, 5), B_RGB32).IsValid());
    BBitmap ok(BRect(0, 0, 9, 4), B_RGB32);
    ASSERT_TRUE(ok.IsValid());
    // Ten pixels of 4 bytes make a row of 40 bytes, and five rows make 200.
    EXPECT_EQ(ok.BytesPerRow(), 40);
    EXPECT_EQ(ok.BitsLength(), 200);
    BView v(BRect(0, 0, 5, 5), "v", 0, 0);
    BBitmap bad(BRect(0, 0, -1, -1), B_RGB32, true);
    v.DrawBitmap(&bad, B_ORIGIN); // nothing, no crash
}

} // namespace

// A buffer cairo cannot make (wider than its largest image) draws nothing,
// and the failure is said on stderr once, however often it is met.
TEST(PainterFailure, ABufferThatCannotBeMadeIsReportedOnce)
{
    // The capture starts before the painters are made, so a message that comes from their
    // constructors is caught as well as one from drawing.
    testing::internal::CaptureStderr();
    kit::Painter wide(40000, 8);
    kit::Painter again(40000, 8);
    wide.FillRect({0, 0, 10, 7}, kBlack, kBlack, B_SOLID_HIGH);
    wide.StrokeLine(0, 0, 10, 7, kBlack, kBlack, B_SOLID_HIGH);
    const std::string said = testing::internal::GetCapturedStderr();
    // A painter without a buffer reports a width of 0, and drawing into it marks nothing as
    // changed.
    EXPECT_EQ(wide.Width(), 0);
    EXPECT_TRUE(wide.Changed().IsEmpty());
    const std::string line = "kit: a drawing buffer could not be made";
    const size_t first = said.find(line);
    // The message must be there once. The second search starts one character after the first hit,
    // so it finds only a repeat.
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
}

// A size no buffer can back (a hostile client's, say) leaves the buffer as it
// was: drawing into it goes on.
TEST(PainterFailure, ASizeNoBufferBacksKeepsTheBuffer)
{
    // The first size has sides longer than a cairo image may have. The second has sides cairo
    // accepts, but at 4 bytes a pixel it comes to 1024000000 bytes.
    const struct
    {
        const char* name;
        int w, h;
    } sizes[] = {{"past cairo", 65535, 65535}, {"past memory", 16000, 16000}};
    for (const auto& k : sizes) {
        SCOPED_TRACE(k.name);
        testing::internal::CaptureStderr();
        // Starts with a small buffer that works, so that there is something for the refused size
        // to leave in place.
        kit::Painter p(60, 40);
        p.Resize(k.w, k.h);
        // The captured text is thrown away and not checked: the failure is reported only once, and
        // an earlier test may already have used that up.
        testing::internal::GetCapturedStderr();
        p.FillRect({0, 0, 9, 9}, kRed, kRed, B_SOLID_HIGH);
        EXPECT_GE(p.Width(), 1);
        EXPECT_EQ(p.Pixel(5, 5), kRed);
    }
}

// A view's background fill with a line of text over it, drawn again with
// another line, is redrawn only where the lines' glyphs differ. Each case
// runs on a painter that may do so and on one drawing into pixels it does
// not own (which never may), and both must end with the same pixels.
TEST(PainterRedrawnLine, EndsAsAFullRedrawWouldAndSendsOnlyWhatDiffers)
{
    constexpr int kW = 240, kH = 40;
    static constexpr rgb_color kGrey = {216, 216, 216, 255};
    // The standard font, as a window's header has it.
    const kit::FontSpec font = kit::StandardFontSpec(kit::StandardFont::Plain);
    // The same rectangle as a step's default fill, named so that cases can give the members after
    // it.
    const kit::IRect strip{4, 6, 230, 30};
    // One redraw: the fill, then the text over it. The function in between runs ahead of both,
    // after the previous step's text, and so disturbs what a shortened redraw would build on.
    struct Step
    {
        const char* text;
        rgb_color high = kBlack;
        bool copy = true;
        kit::IRect fill = {4, 6, 230, 30};
        std::function<void(kit::Painter&)> between = nullptr;
        rgb_color low = kGrey;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // The default is the full width, which any change meets. A case that gives 14 requires
        // that little more than the last digit or two is redrawn.
        int widest = kW; // the last step's changed area at most this wide
    };
    const auto line
        = [](kit::Painter& p) { p.StrokeLine(10, 8, 140, 28, kRed, kRed, B_SOLID_HIGH); };
    // Through pixels handed out before: the painter cannot see it.
    const auto handOut = [](kit::Painter& p) { p.Bits(); };
    // Clears 200 bytes from byte 40 of row 20, which is pixels 10 to 59, in the middle of the
    // text. The pointer comes from the const Bits(), with the const cast away, so the call itself
    // does not ask for writable pixels as the earlier hand-out did.
    const auto scribble = [](kit::Painter& p) {
        uint8* bits = const_cast<uint8*>(std::as_const(p).Bits()) + 20 * p.BytesPerRow();
        std::memset(bits + 40, 0, 200);
    };
    // The text starts at x 6, so a clip that ends at 60 cuts through it.
    const auto narrowClip = [](kit::Painter& p) { p.SetClip(kit::Region({0, 0, 60, kH - 1})); };
    const auto wideClip = [](kit::Painter& p) { p.SetClip(kit::Region({0, 0, kW - 1, kH - 1})); };
    // Only the last step of a case is held to its width. When the minute turns, the second step
    // may therefore change many digits, while the third, from 00 to 01, must stay narrow again.
    const std::vector<Case> cases = {
        {"a second later", {{"Tue Dec 22 02:37:41 2026"}, {"Tue Dec 22 02:37:42 2026"}}, 14},
        {"the minute turns",
            {{"Tue Dec 22 02:37:59 2026"}, {"Tue Dec 22 02:38:00 2026"},
                {"Tue Dec 22 02:38:01 2026"}},
            14},
        {"a shorter line", {{"Wednesday 12:00"}, {"Thu 9:00"}}},
        {"over mode", {{"02:37:41", kBlack, false}, {"02:37:42", kBlack, false}}, 14},
        {"another colour", {{"02:37:41"}, {"02:37:42", kRed}}},
        {"another low colour", {{"02:37:41"}, {"02:37:41", kBlack, true, strip, nullptr, kRed}}},
        {"text beyond its fill", {{"02:37:41"}, {"02:37:42", kBlack, true, {4, 6, 40, 30}}}},
        {"a glyph moved", {{"12 3"}, {"12  3"}}},
        {"another mode",
            {{"02:37:41", kBlack, false, strip, nullptr, kRed},
                {"02:37:41", kBlack, true, strip, nullptr, kRed}}},
        {"a line drawn between", {{"02:37:41"}, {"02:37:42", kBlack, true, strip, line}}},
        {"pixels written between",
            {{"02:37:41", kBlack, true, strip, handOut},
                {"02:37:42", kBlack, true, strip, scribble}}},
        {"a narrower clip", {{"02:37:41"}, {"02:37:42", kBlack, true, strip, narrowClip}}},
        {"a wider clip",
            {{"02:37:41", kBlack, true, strip, narrowClip},
                {"02:37:42", kBlack, true, strip, wideClip}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain painter draws straight into these 38400 bytes. They are declared before it and
        // so outlive it.
        std::vector<uint8> pixels(size_t(kW) * kH * 4);
        kit::Painter held(kW, kH), plain(pixels.data(), kW, kH, kW * 4, false);
        // Both painters start from the same colour, so the pixels round the strip can be compared
        // too.
        for (kit::Painter* p : {&held, &plain})
            p->FillRect({0, 0, kW - 1, kH - 1}, kGreen, kGreen, B_SOLID_HIGH);
        for (const Step& step : c.steps) {
            // Forgets the changes of the steps before, so that what is read after the loop belongs
            // to the last step alone.
            held.TakeChanged();
            for (kit::Painter* p : {&held, &plain}) {
                // Done to both painters, so the disturbance itself cannot make their pixels
                // differ.
                if (step.between)
                    step.between(*p);
                p->FillRect(step.fill, kGrey, kGrey, B_SOLID_HIGH);
                p->DrawText(font, step.text, int(std::strlen(step.text)), 6, 24, step.high,
                    step.low, step.copy);
            }
        }
        // Compares the whole surface and not just the strip, so stray drawing outside it is found
        // as well.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(held.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
        // The frame is the box round all that changed, so two small changes far apart count as one
        // wide one.
        const kit::IRect changed = held.Changed().Frame();
        EXPECT_FALSE(changed.IsEmpty());
        EXPECT_LE(changed.Width(), c.widest);
    }
}
