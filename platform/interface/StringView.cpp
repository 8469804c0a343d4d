/*
 * Shows one string on its parent's colour, at the left, the right or centred. Draw measures and
 * places the text anew each time from the current bounds and font, so a setter has only to store
 * its value and invalidate.
 */
#include "interface/StringView.h"

#include "interface/Font.h"

#include <cmath>

BStringView::BStringView(
    BRect frame, const char* name, const char* initial, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , text(initial != nullptr ? initial : "")
{ }

BStringView::~BStringView() = default;

void BStringView::SetText(const char* newText)
{
    // Null counts as empty, and an unchanged string costs no redraw.
    std::string next = newText != nullptr ? newText : "";
    if (next == text)
        return;
    text = std::move(next);
    Invalidate();
}

void BStringView::SetAlignment(alignment flag)
{
    align = flag;
    Invalidate();
}

void BStringView::AttachedToWindow()
{
    // Text sits on the parent's colour, like a label printed on it.
    if (Parent() != nullptr) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
    BView::AttachedToWindow();
}

// Rounded up so that the whole text fits; either pointer may be null.
void BStringView::GetPreferredSize(float* width, float* height)
{
    font_height fh;
    GetFontHeight(&fh);
    if (width != nullptr)
        *width = std::ceil(StringWidth(text.c_str()));
    if (height != nullptr)
        *height = std::ceil(fh.ascent + fh.descent + fh.leading);
}

// With 20 rows (Height() is 19, as both edges count), ascent 10 and descent 3, the baseline is
// floor((20 - 13) / 2 + 10) = 13 below the top.
void BStringView::Draw(BRect)
{
    if (text.empty())
        return;
    BRect bounds = Bounds();
    font_height fh;
    GetFontHeight(&fh);
    float width = StringWidth(text.c_str());
    float x = bounds.left;
    if (align == B_ALIGN_RIGHT)
        x = bounds.right - width;
    else if (align == B_ALIGN_CENTER)
        x = std::floor(bounds.left + (bounds.Width() - width) / 2);
    // Centred on the line, as the text of a control next to it would be.
    float y
        = std::floor(bounds.top + (bounds.Height() + 1 - (fh.ascent + fh.descent)) / 2 + fh.ascent);
    SetDrawingMode(B_OP_OVER);
    DrawString(text.c_str(), BPoint(x, y));
    SetDrawingMode(B_OP_COPY);
}
