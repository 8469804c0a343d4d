// StringLabel: alignment, lazy measuring, and what a draw leaves on the view.
#include "StringLabel.h"

#include "interface/Font.h"
#include "interface/View.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// A view whose texts all measure `width` and which counts how often it is
// asked (through the StringWidth below).
class CountingView : public BView
{
public:
    CountingView()
        : BView(BRect(0, 0, 199, 49), "counting", B_FOLLOW_NONE, B_WILL_DRAW)
    { }
    float width = 15.7f;
    int calls = 0;
};

} // namespace

// This program's BView::StringWidth: it answers for a CountingView and
// leaves every other view to the kit's own.
float BView::StringWidth(const char* text) const
{
    if (auto* counting = dynamic_cast<const CountingView*>(this)) {
        const_cast<CountingView*>(counting)->calls++;
        return counting->width;
    }
    using Fn = float (*)(const BView*, const char*);
    static const Fn kitStringWidth
        = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_ZNK5BView11StringWidthEPKc"));
    return kitStringWidth(this, text);
}

TEST(StringLabel, AlignmentOffsets)
{
    const struct
    {
        alignment align;
        float width;
        float x;
        int measured;
    } cases[] = {
        {B_ALIGN_LEFT, 15.7f, 50, 0},
        {B_ALIGN_RIGHT, 15.7f, 35, 1},
        {B_ALIGN_CENTER, 15.7f, 43, 1},
        {B_ALIGN_CENTER, 15.0f, 43, 1},
        {static_cast<alignment>(3), 15.7f, 50, 0},
        {B_ALIGN_RIGHT, 0, 50, 1},
        {B_ALIGN_CENTER, 0, 50, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.align << " width " << c.width);
        CountingView view;
        view.width = c.width;
        StringLabel label("Mon", BPoint(50, 20), 12);
        label.SetAlignment(c.align);
        label.Recalculate(&view);
        EXPECT_EQ(label.drawPoint, BPoint(c.x, 20));
        EXPECT_EQ(view.calls, c.measured);
        EXPECT_FALSE(label.dirty);
    }
}

TEST(StringLabel, MeasuresOnlyWhenDirty)
{
    CountingView view;
    StringLabel label("31", BPoint(40, 20), 12);
    label.SetAlignment(B_ALIGN_CENTER);
    label.Draw(&view);
    label.Draw(&view);
    EXPECT_EQ(view.calls, 1);

    label.SetColor({255, 0, 0, 0});
    view.width = 30; // a change of the view's font alone does not move the label
    label.Draw(&view);
    EXPECT_EQ(view.calls, 1);
    EXPECT_EQ(label.drawPoint.x, 33);
    EXPECT_EQ(view.HighColor(), (rgb_color{255, 0, 0, 0}));

    // Each of these marks the label dirty: one measurement at the next draw.
    const struct
    {
        const char* what;
        void (*change)(StringLabel&);
    } changes[] = {
        {"size", [](StringLabel& l) { l.SetSize(14); }},
        {"origin", [](StringLabel& l) { l.SetOrigin(BPoint(60, 20)); }},
        {"alignment", [](StringLabel& l) { l.SetAlignment(B_ALIGN_CENTER); }},
        {"text", [](StringLabel& l) { l.SetText("30"); }},
        {"invalidate", [](StringLabel& l) { l.Invalidate(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const int before = view.calls;
        c.change(label);
        EXPECT_TRUE(label.dirty);
        label.Draw(&view);
        label.Draw(&view);
        EXPECT_EQ(view.calls, before + 1);
    }
}

TEST(StringLabel, SetTextWithItsOwnText)
{
    StringLabel label("Wednesday", BPoint(0, 0), 12);
    label.SetText(label.text);
    EXPECT_STREQ(label.text, "Wednesday");
    label.SetText("");
    EXPECT_STREQ(label.text, "");
}

TEST(StringLabel, DrawLeavesItsStateOnTheView)
{
    CountingView view;
    view.width = 0; // an empty text
    view.SetHighColor(1, 2, 3);
    view.SetDrawingMode(B_OP_COPY);
    view.SetFontSize(30);

    StringLabel label("", BPoint(5, 25), 18);
    label.SetColor({0, 0, 255, 0});
    label.SetAlignment(B_ALIGN_RIGHT);
    label.Draw(&view);

    EXPECT_EQ(label.drawPoint, BPoint(5, 25));
    BFont font;
    view.GetFont(&font);
    EXPECT_EQ(font.Size(), 18);
    EXPECT_EQ(view.HighColor(), (rgb_color{0, 0, 255, 0}));
    EXPECT_EQ(view.DrawingMode(), B_OP_OVER);
}

TEST(StringLabel, Defaults)
{
    StringLabel label("x", BPoint(3, 4), 9);
    EXPECT_EQ(label.color, (rgb_color{0, 0, 0, 0}));
    EXPECT_EQ(label.align, B_ALIGN_LEFT);
    EXPECT_EQ(label.origin, BPoint(3, 4));
    EXPECT_EQ(label.size, 9);
    EXPECT_TRUE(label.dirty);
}
