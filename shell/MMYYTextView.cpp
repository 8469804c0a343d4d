#include "MMYYTextView.h"

#include "MMYYWindow.h"

#include "app/KeyInfo.h"
#include "support/InterfaceDefs.h"

MMYYTextView::MMYYTextView(
    BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
    : BTextView(frame, name, textRect, resizingMode, flags)
    , partner(nullptr)
{
    // A year or a month: what OK reads is all a field needs to hold.
    SetMaxBytes(kFieldTextLength);
}

MMYYTextView::~MMYYTextView() = default;

void MMYYTextView::KeyDown(const char* bytes, int32 numBytes)
{
    key_info info = {};
    get_key_info(&info);
    if (numBytes == 1 && bytes[0] == B_TAB && IsFocus()) {
        // Shift+Tab is taken and does nothing.
        if ((info.modifiers & B_SHIFT_KEY) != 0)
            return;
        // Tab without a partner is swallowed too, so no tab character enters the text.
        if (partner == nullptr)
            return;
        partner->MakeFocus(true);
        partner->SelectAll();
        return;
    }
    BTextView::KeyDown(bytes, numBytes);
}
