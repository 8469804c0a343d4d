/*
 * Draws one line of text at an anchor, working out the start point only when something that
 * affects it has changed. Setters for text, size, origin and alignment mark the label dirty, and
 * the next Draw calls Recalculate before drawing. The label owns its copy of the text.
 */
#include "StringLabel.h"

#include "interface/Font.h"
#include "interface/View.h"

#include <cstring>

namespace {

// The caller owns the copy and frees it with delete[]; text must not be null.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void ApplySize(BView* view, float size)
{
    BFont font;
    view->GetFont(&font);
    font.SetSize(size);
    view->SetFont(&font, B_FONT_ALL);
}

} // namespace

StringLabel::StringLabel(const char* text, BPoint origin, float size)
    : color{0, 0, 0, 0}
    , align(B_ALIGN_LEFT)
    , text(CopyText(text))
    , origin(origin)
    , drawPoint(origin)
    , size(size)
    , dirty(true)
{ }

StringLabel::~StringLabel()
{
    delete[] text;
}

void StringLabel::SetColor(rgb_color newColor)
{
    // Colour does not move the text, so the label stays clean.
    color = newColor;
}

void StringLabel::SetSize(float newSize)
{
    size = newSize;
    dirty = true;
}

void StringLabel::SetOrigin(const BPoint& newOrigin)
{
    origin = newOrigin;
    dirty = true;
}

void StringLabel::SetAlignment(alignment newAlign)
{
    align = newAlign;
    dirty = true;
}

void StringLabel::SetText(const char* newText)
{
    // Copy first: newText may be this label's own buffer.
    char* copy = CopyText(newText);
    delete[] text;
    text = copy;
    dirty = true;
}

void StringLabel::Invalidate()
{
    dirty = true;
}

void StringLabel::Recalculate(BView* view)
{
    drawPoint = origin;
    ApplySize(view, size);

    int32 offset = 0;
    switch (align) {
    case B_ALIGN_RIGHT:
        offset = static_cast<int32>(view->StringWidth(text));
        break;
    case B_ALIGN_CENTER:
        offset = static_cast<int32>(view->StringWidth(text)) / 2;
        break;
    default:
        break;
    }
    // Centred text 51 wide has offset 25, so an anchor at x = 100 starts drawing at 75.
    drawPoint.x = origin.x - offset;
    dirty = false;
}

void StringLabel::Draw(BView* view)
{
    if (dirty)
        Recalculate(view);
    // Set on every draw, because other drawing in the same view may have changed its font size.
    ApplySize(view, size);
    view->SetHighColor(color);
    view->MovePenTo(drawPoint);
    view->SetDrawingMode(B_OP_OVER);
    view->DrawString(text);
}
