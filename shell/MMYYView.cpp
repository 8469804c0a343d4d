/*
 * Builds the dialog's controls once, in the constructor, and links the two text fields so that Tab
 * goes back and forth between them. The buttons carry command messages that
 * MMYYWindow::MessageReceived acts on. The window fills and reads the fields through yyView and
 * mmView.
 */
#include "MMYYView.h"

#include "CalendarWindow.h"
#include "MMYYTextView.h"
#include "ShellEdition.h"

#include "app/Message.h"
#include "interface/Box.h"
#include "interface/Button.h"
#include "interface/Font.h"
#include "interface/StringView.h"

namespace {
constexpr rgb_color kDialogGray = {240, 240, 240, 0};
constexpr uint32 kFixed = B_FOLLOW_LEFT | B_FOLLOW_TOP;
} // namespace

MMYYView::MMYYView(BRect frame)
    : BView(frame, mmyyViewName, B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    , yyView(nullptr)
    , mmView(nullptr)
{
    const BRect bounds = Bounds();
    const float w = bounds.right - bounds.left;
    const float h = bounds.bottom - bounds.top;

    // Both buttons are placed from the right and bottom edges as they are now; kFixed keeps them
    // there if the view is resized later. With w = 200, OK spans 120 to 185 and Cancel 40 to 105.
    BButton* okButton = new BButton(BRect(w - 80, h - 35, w - 15, h - 10), "okbutton", "OK",
        new BMessage(kOkCommand), kFixed, B_WILL_DRAW | B_NAVIGABLE);
    AddChild(okButton);
    okButton->MakeDefault(true);
    okButton->SetFont(be_bold_font, B_FONT_ALL);

    BButton* cancelButton = new BButton(BRect(w - 160, h - 35, w - 95, h - 10), "cancelbutton",
        "Cancel", new BMessage(kCancelCommand), kFixed, B_WILL_DRAW | B_NAVIGABLE);
    AddChild(cancelButton);
    cancelButton->SetFont(be_bold_font, B_FONT_ALL);

    BStringView* yearLabel
        = new BStringView(BRect(60, 10, 110, 30), "stringview", yearLabelText, kFixed, B_WILL_DRAW);
    AddChild(yearLabel);
    yearLabel->SetFont(be_bold_font, B_FONT_ALL);

    BStringView* monthLabel = new BStringView(
        BRect(130, 10, 170, 30), "stringview", monthLabelText, kFixed, B_WILL_DRAW);
    AddChild(monthLabel);
    monthLabel->SetFont(be_bold_font, B_FONT_ALL);

    const uint32 boxFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP;
    BBox* yearBox = new BBox(BRect(10, 10, 60, 30), "bbox", kFixed, boxFlags, B_FANCY_BORDER);
    // Inset in the box, which is 50 wide and 20 high, so that the text does not cover the border.
    yyView = new MMYYTextView(
        BRect(1, 1, 48, 18), "yyview", BRect(1, 1, 48, 18), B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    yearBox->AddChild(yyView);
    AddChild(yearBox);

    BBox* monthBox = new BBox(BRect(100, 10, 125, 30), "bbox", kFixed, boxFlags, B_FANCY_BORDER);
    mmView = new MMYYTextView(
        BRect(1, 1, 23, 18), "mmview", BRect(1, 1, 23, 18), B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    monthBox->AddChild(mmView);
    AddChild(monthBox);

    // Linked after both fields exist, since each starts with a null partner.
    yyView->partner = mmView;
    mmView->partner = yyView;
}

MMYYView::~MMYYView() = default;

void MMYYView::AttachedToWindow()
{
    SetViewColor(kDialogGray);
}
