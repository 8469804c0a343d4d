#include "interface/Dragger.h"

#include <algorithm>

namespace {

constexpr rgb_color kHandleFace = {232, 232, 232, 255};
constexpr rgb_color kHandleInk = {72, 72, 72, 255};

} // namespace

BDragger::BDragger(BRect frame, BView* target, uint32 resizingMode, uint32 flags)
    : BView(frame, "_dragger_", resizingMode, flags)
    , target(target)
{
    // The handle paints every pixel of itself; no fill before Draw.
    SetViewColor(B_TRANSPARENT_COLOR);
}

BDragger::~BDragger() = default;

void BDragger::Draw(BRect)
{
    // A framed square with two diagonal grip lines, anchored at the top-left
    // of the bounds and never larger than the handle.
    BRect b = Bounds();
    b.right = std::min(b.right, b.left + kHandleSize - 1);
    b.bottom = std::min(b.bottom, b.top + kHandleSize - 1);
    SetDrawingMode(B_OP_COPY);
    SetHighColor(kHandleFace);
    FillRect(b);
    SetHighColor(kHandleInk);
    StrokeRect(b);
    if (b.Width() >= 6 && b.Height() >= 6) {
        StrokeLine(BPoint(b.left + 2, b.bottom - 2), BPoint(b.right - 2, b.top + 2));
        StrokeLine(BPoint(b.left + 4, b.bottom - 2), BPoint(b.right - 2, b.top + 4));
    }
}
