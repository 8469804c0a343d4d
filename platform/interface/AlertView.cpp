/*
 * Measures and paints the inside of an alert: a stripe and sign for its type, the message and a
 * row of buttons. Layout works from the buttons outward: their widths set the view's width, that
 * width decides where the message wraps, and the wrapped lines set the height. It stores the lines
 * and the size, and Draw paints from the stored lines, so until Layout has run no text appears.
 */
#include "interface/AlertView.h"

#include "interface/Button.h"
#include "interface/TextWrap.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

constexpr rgb_color kBackground = {216, 216, 216, 255};
constexpr rgb_color kStripe = {184, 184, 184, 255};
constexpr rgb_color kText = {0, 0, 0, 255};
constexpr float kMargin = 10;
constexpr float kIconLeft = 18;
constexpr float kIconTop = 8;
constexpr float kStripeWidth = 30;
constexpr float kButtonGap = 8;
constexpr float kUsualButtonWidth = 75;
constexpr float kButtonHeight = 26;

} // namespace

AlertView::AlertView(const char* message, alert_type type)
    : BView(BRect(0, 0, kWidth - 1, 99), "alert", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    , text(message != nullptr ? message : "")
    , type(type)
{
    SetViewColor(kBackground);
    SetLowColor(kBackground);
}

float AlertView::TextLeft() const
{
    // With a sign the text starts at 18 + 32 + 12 = 62; an empty alert has neither sign nor
    // stripe, so its text starts at the plain margin.
    return type == B_EMPTY_ALERT ? kMargin : kIconLeft + kIconSize + 12;
}

void AlertView::Layout(BButton** buttons, int32 count, button_width widthStyle)
{
    // Button widths first: they may make the alert wider than usual.
    std::vector<float> widths(count);
    float widest = 0;
    for (int32 i = 0; i < count; i++) {
        float labelWidth = std::ceil(buttons[i]->StringWidth(buttons[i]->Label())) + 24;
        // Only B_WIDTH_FROM_LABEL may go below the usual 75: a label 40.3 wide gives 41 + 24 = 65
        // there, but 75 in the other two styles.
        widths[i] = widthStyle == B_WIDTH_FROM_LABEL ? labelWidth
                                                     : std::max(kUsualButtonWidth, labelWidth);
        widest = std::max(widest, widths[i]);
    }
    if (widthStyle == B_WIDTH_FROM_WIDEST)
        std::fill(widths.begin(), widths.end(), widest);
    float row = 0;
    for (float w : widths)
        row += w;
    // There is one gap fewer than there are buttons; the max keeps the gap from going negative
    // when there are none.
    row += kButtonGap * std::max(0, count - 1);
    // Two buttons of 75 need 62 + 158 + 10 = 230, so the width stays at 310; three of 100 need 62
    // + 316 + 10 = 388 and widen the alert.
    width = std::max(kWidth, TextLeft() + row + kMargin);

    font_height fh;
    GetFontHeight(&fh);
    float lineHeight = std::ceil(fh.ascent + fh.descent + fh.leading);
    float textWidth = width - TextLeft() - kMargin;
    lines = WrapText(text, textWidth, [this](const char* s, int32 n) { return StringWidth(s, n); });
    float textBottom = kIconTop + lines.size() * lineHeight;
    float top = std::max(textBottom, type == B_EMPTY_ALERT ? 0.0f : kIconTop + kIconSize) + 12;
    height = top + kButtonHeight + kMargin;

    // The size first: the buttons follow the right and bottom edges.
    ResizeTo(width - 1, height - 1);
    // Placed from the right edge leftwards, so the last button ends at the margin. At width 310
    // two buttons of 75 start at 225 and then at 142.
    float x = width - kMargin;
    for (int32 i = count - 1; i >= 0; i--) {
        buttons[i]->MoveTo(x - widths[i], top);
        buttons[i]->ResizeTo(widths[i] - 1, kButtonHeight - 1);
        x -= widths[i] + kButtonGap;
    }
}

void AlertView::Draw(BRect)
{
    BRect bounds = Bounds();
    SetDrawingMode(B_OP_COPY);
    if (type != B_EMPTY_ALERT) {
        SetHighColor(kStripe);
        FillRect(BRect(0, 0, kStripeWidth - 1, bounds.bottom));
        DrawIcon(BPoint(kIconLeft, kIconTop));
    }
    font_height fh;
    GetFontHeight(&fh);
    // The same line height as in Layout, so that the drawn lines fill exactly the space reserved
    // for them.
    float lineHeight = std::ceil(fh.ascent + fh.descent + fh.leading);
    SetHighColor(kText);
    SetLowColor(kBackground);
    float y = kIconTop + std::ceil(fh.ascent);
    for (const std::string& line : lines) {
        // An empty line draws nothing but still moves y down, which keeps blank lines in the
        // message.
        if (!line.empty())
            DrawString(line.c_str(), BPoint(TextLeft(), y));
        y += lineHeight;
    }
}

// Each type's sign, drawn from shapes so that it needs no image files.
void AlertView::DrawIcon(BPoint at)
{
    const float s = kIconSize;
    BRect box(at.x, at.y, at.x + s - 1, at.y + s - 1);
    float cx = std::floor(at.x + s / 2);
    switch (type) {
    case B_INFO_ALERT:
        SetHighColor(40, 96, 200);
        FillEllipse(box);
        SetHighColor(255, 255, 255);
        FillRect(BRect(cx - 2, at.y + 6, cx + 1, at.y + 9));
        FillRect(BRect(cx - 2, at.y + 13, cx + 1, at.y + 25));
        break;
    case B_IDEA_ALERT:
        SetHighColor(255, 214, 40);
        FillEllipse(BRect(at.x + 4, at.y, at.x + s - 5, at.y + 23));
        SetHighColor(120, 120, 120);
        FillRect(BRect(cx - 5, at.y + 23, cx + 4, at.y + 29));
        SetHighColor(80, 80, 80);
        // The outline comes after the grey base so that it stays whole where the two overlap, at
        // the bulb's lowest row.
        StrokeEllipse(BRect(at.x + 4, at.y, at.x + s - 5, at.y + 23));
        FillRect(BRect(cx - 3, at.y + 30, cx + 2, at.y + 31));
        break;
    case B_WARNING_ALERT:
        SetHighColor(250, 200, 0);
        FillTriangle(
            BPoint(cx, at.y), BPoint(at.x + s - 1, at.y + s - 2), BPoint(at.x, at.y + s - 2));
        SetHighColor(0, 0, 0);
        FillRect(BRect(cx - 1, at.y + 10, cx + 1, at.y + 21));
        FillRect(BRect(cx - 1, at.y + 24, cx + 1, at.y + 26));
        break;
    case B_STOP_ALERT: {
        const float c = 9; // the octagon's cut corners
        // Clockwise from the top edge. With a side of 32 and a cut of 9, the corners on each side
        // lie at offsets 9 and 22 of 0 to 31.
        BPoint points[] = {{at.x + c, at.y}, {at.x + s - 1 - c, at.y}, {at.x + s - 1, at.y + c},
            {at.x + s - 1, at.y + s - 1 - c}, {at.x + s - 1 - c, at.y + s - 1},
            {at.x + c, at.y + s - 1}, {at.x, at.y + s - 1 - c}, {at.x, at.y + c}};
        SetHighColor(210, 30, 30);
        FillPolygon(points, 8);
        SetHighColor(255, 255, 255);
        FillRect(BRect(at.x + 6, at.y + 14, at.x + s - 7, at.y + 17));
        break;
    }
    case B_EMPTY_ALERT:
        break;
    }
}

} // namespace kit
