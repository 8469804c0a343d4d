/*
 * Draws a border just inside the view's edges, with an optional label set into its top line. The
 * setters store the new look and invalidate the whole view, and Draw works everything out again
 * from the bounds, label and border style. Draw needs its order: the border first, then a patch
 * that interrupts it, then the label's text.
 */
#include "interface/Box.h"

#include "interface/Font.h"

#include <cmath>

namespace {

constexpr rgb_color kDark = {136, 136, 136, 255};
constexpr rgb_color kLight = {255, 255, 255, 255};

} // namespace

// B_FRAME_EVENTS is added whatever the caller passes, because the repaint after a resize depends
// on FrameResized being called.
BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags | B_FRAME_EVENTS)
    , border(border)
{ }

BBox::~BBox() = default;

void BBox::SetBorder(border_style style)
{
    border = style;
    Invalidate();
}

void BBox::SetLabel(const char* text)
{
    label = text != nullptr ? text : "";
    Invalidate();
}

void BBox::AttachedToWindow()
{
    if (Parent() != nullptr) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
    BView::AttachedToWindow();
}

void BBox::FrameResized(float width, float height)
{
    // The border runs along the edges, so all of it moves on a resize.
    Invalidate();
    BView::FrameResized(width, height);
}

void BBox::Draw(BRect)
{
    BRect r = Bounds();
    float top = r.top;
    font_height fh;
    if (!label.empty()) {
        // With an ascent of 12 and a descent of 3, the line sits at floor(7.5) = 7. Without a
        // label it stays at the top edge.
        GetFontHeight(&fh);
        // The frame's top line runs through the middle of the label.
        top = std::floor(r.top + (fh.ascent + fh.descent) / 2);
    }
    SetDrawingMode(B_OP_COPY);
    switch (border) {
    case B_FANCY_BORDER:
        // An etched groove: dark line with a light one just below-right.
        SetHighColor(kLight);
        StrokeRect(BRect(r.left + 1, top + 1, r.right, r.bottom));
        SetHighColor(kDark);
        StrokeRect(BRect(r.left, top, r.right - 1, r.bottom - 1));
        break;
    case B_PLAIN_BORDER:
        SetHighColor(kLight);
        StrokeLine(BPoint(r.left, r.bottom), BPoint(r.left, top));
        // A single point continues from the end of the previous line, so the order of these calls
        // shapes the frame.
        StrokeLine(BPoint(r.right, top));
        SetHighColor(kDark);
        StrokeLine(BPoint(r.right, r.bottom));
        StrokeLine(BPoint(r.left, r.bottom));
        break;
    case B_NO_BORDER:
        break;
    }
    if (!label.empty()) {
        float x = r.left + 10;
        float width = StringWidth(label.c_str());
        SetHighColor(ViewColor());
        // Covers the border behind the label, with 2 to spare on either side, in the view's own
        // colour.
        FillRect(BRect(x - 2, r.top, x + width + 2, r.top + fh.ascent + fh.descent));
        SetHighColor(0, 0, 0);
        SetLowColor(ViewColor());
        DrawString(label.c_str(), BPoint(x, r.top + std::ceil(fh.ascent)));
    }
}
