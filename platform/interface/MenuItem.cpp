/*
 * Implements a menu entry: its state, its size and drawing, its accessible description and the
 * message it sends. Setters store the new value and then go through Changed, which tells the
 * holding menu, if there is one. Invoke sends a copy of the message with the item's index added,
 * by default to the window of the topmost menu. Measuring, drawing and describing build the
 * shortcut text with one helper, so they agree on it. The separator overrides size and drawing and
 * stays disabled.
 */
#include "interface/MenuItem.h"

#include "app/Message.h"
#include "interface/Accessible.h"
#include "interface/Font.h"
#include "interface/Menu.h"
#include "interface/MenuLook.h"
#include "interface/Window.h"

#include <cctype>
#include <cmath>

using kit::MenuLook;

namespace {

// Space kept between the end of the label and the shortcut text when the item is measured.
constexpr float kShortcutGap = 16;

// How a shortcut reads at the right of its item: the key that goes with it.
std::string ShortcutText(char key)
{
    // The prefix does not depend on the item's modifiers: 's' gives "Ctrl+S". The inner cast is
    // needed because toupper is undefined for negative char values.
    return std::string("Ctrl+") + static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
}

} // namespace

BMenuItem::BMenuItem(const char* text, BMessage* message, char shortcut, uint32 modifiers)
    : label(text != nullptr ? text : "")
    , shortcut(shortcut)
    , modifiers(modifiers)
{
    SetMessage(message);
}

// Owns `sub` from here on. The label is a copy of its name, so renaming the submenu later does not
// change the item. The superitem pointer is the submenu's way back up to this item.
BMenuItem::BMenuItem(BMenu* sub, BMessage* message)
    : submenu(sub)
{
    SetMessage(message);
    if (sub != nullptr) {
        label = sub->Name() != nullptr ? sub->Name() : "";
        sub->superitem = this;
    }
}

// An item deleted while still in a menu takes itself out first, so the menu is not left with a
// dangling pointer. Its submenu is deleted afterwards with the unique_ptr.
BMenuItem::~BMenuItem()
{
    if (menu != nullptr)
        menu->RemoveItem(this);
}

void BMenuItem::Changed()
{
    if (menu != nullptr)
        menu->ItemChanged();
}

void BMenuItem::SetLabel(const char* text)
{
    label = text != nullptr ? text : "";
    Changed();
}

void BMenuItem::SetEnabled(bool on)
{
    if (enabled == on)
        return;
    enabled = on;
    Changed();
}

// Combines the item's own flag with its menu's state; an item in no menu answers for itself alone.
bool BMenuItem::IsEnabled() const
{
    if (separator || !enabled)
        return false;
    return menu == nullptr || menu->IsEnabled();
}

// The new value is stored before the menu hears of it. Only marking reports to ItemMarked;
// clearing a mark does not, so unmarking one item cannot set off further unmarking.
void BMenuItem::SetMarked(bool on)
{
    if (marked == on)
        return;
    marked = on;
    if (on && menu != nullptr)
        menu->ItemMarked(this);
    Changed();
}

// A key of 0 removes the shortcut: it is then neither measured, drawn, described nor matched.
void BMenuItem::SetShortcut(char key, uint32 mods)
{
    shortcut = key;
    modifiers = mods;
    Changed();
}

char BMenuItem::Shortcut(uint32* mods) const
{
    if (mods != nullptr)
        *mods = modifiers;
    return shortcut;
}

void BMenuItem::DescribeAccessible(kit::AccessibleNode* node) const
{
    using kit::AccessibleRole;
    using kit::AccessibleState;
    // There is no separate flag for checkable items. Outside radio mode an item counts as
    // checkable only while it is marked, so its role changes from MenuItem to CheckMenuItem when
    // the mark is set.
    const bool checkable = marked || (menu != nullptr && menu->IsRadioMode());
    // The order decides: a marked item with a submenu still reads as a menu.
    node->role = separator ? AccessibleRole::Separator
        : submenu          ? AccessibleRole::Menu
        : checkable        ? AccessibleRole::CheckMenuItem
                           : AccessibleRole::MenuItem;
    node->name = separator ? std::string() : label;
    node->frame = frame;
    const bool enabledNow = IsEnabled();
    node->Set(AccessibleState::Enabled, enabledNow);
    node->Set(AccessibleState::Sensitive, enabledNow);
    node->Set(AccessibleState::Checkable, checkable);
    node->Set(AccessibleState::Checked, marked);
    node->Set(AccessibleState::Selectable, !separator);
    node->Set(AccessibleState::Selected, IsSelected());
    node->Set(AccessibleState::Focused, IsSelected());
    node->Set(AccessibleState::HasPopup, submenu != nullptr);
    if (shortcut != 0)
        node->shortcut = ShortcutText(shortcut);
    if (!separator)
        node->actions.emplace_back("click");
}

// The item keeps no highlight of its own; it compares itself with the item at its menu's
// highlighted index, where -1 means none.
bool BMenuItem::IsSelected() const
{
    return menu != nullptr && menu->Highlighted() >= 0 && menu->ItemAt(menu->Highlighted()) == this;
}

// `with` replaces the item's own message for this call only. A disabled item is refused before any
// message is looked at, and having no message at all gives B_BAD_VALUE.
status_t BMenuItem::Invoke(BMessage* with)
{
    if (!IsEnabled())
        return B_NOT_ALLOWED;
    const BMessage* source = with != nullptr ? with : Message();
    if (source == nullptr)
        return B_BAD_VALUE;
    // AddInt32 appends to a field, so adding to the stored message would leave three "index"
    // values after three choices. The copy gets exactly one more; it is -1 for an item in no menu.
    BMessage copy(*source);
    copy.AddInt32("index", menu != nullptr ? menu->IndexOf(this) : -1);
    return BInvoker::Invoke(&copy);
}

// Goes through the root because a submenu is in a window only while its popup is open. The tracker
// closes the popups before it invokes, and by then menu->Window() would give no target.
BHandler* BMenuItem::DefaultTarget() const
{
    if (menu == nullptr)
        return nullptr;
    return menu->Root()->Window();
}

// Covers the text only, without margins or the check mark column. Parts are rounded up separately:
// a label of 40.2 and a shortcut of 38.5 give 41 + 16 + 39 = 96. Either pointer may be null.
void BMenuItem::GetContentSize(float* width, float* height)
{
    BFont font;
    if (menu != nullptr)
        menu->GetFont(&font);
    else
        font = *be_plain_font;
    font_height fh;
    font.GetHeight(&fh);
    if (width != nullptr) {
        *width = std::ceil(font.StringWidth(label.c_str()));
        if (shortcut != 0)
            *width += kShortcutGap + std::ceil(font.StringWidth(ShortcutText(shortcut).c_str()));
    }
    if (height != nullptr)
        *height = std::ceil(fh.ascent + fh.descent);
}

// A check mark: two strokes, two pixels thick, to the left of the label.
static void DrawCheckMark(BView* view, float left, float middle)
{
    // With left 6 and middle 10 the first pass runs from (6, 9) down to (9, 12) and up to (15, 6);
    // the second repeats it one pixel lower.
    for (float d = 0; d < 2; d++) {
        view->StrokeLine(BPoint(left, middle - 1 + d), BPoint(left + 3, middle + 2 + d));
        view->StrokeLine(BPoint(left + 3, middle + 2 + d), BPoint(left + 9, middle - 4 + d));
    }
}

void BMenuItem::Draw()
{
    if (menu == nullptr)
        return;
    BView* view = menu;
    bool row = menu->Layout() == B_ITEMS_IN_ROW;
    bool on = IsEnabled();
    view->SetDrawingMode(B_OP_COPY);
    // A disabled item keeps the plain background even when it is the highlighted one.
    rgb_color back = IsSelected() && on ? MenuLook::kHighlight : MenuLook::kBackground;
    view->SetHighColor(back);
    view->FillRect(frame);
    // Text is drawn against the low colour, so it has to match the fill just made.
    view->SetLowColor(back);

    font_height fh;
    view->GetFontHeight(&fh);
    float textHeight = std::ceil(fh.ascent + fh.descent);
    // Centres the text in the frame's pixel height, which is Height() + 1. For a top of 0,
    // Height() 19, ascent 11.2 and descent 2.8 the text is 14 high, leaving 3 above it, and the
    // baseline is floor(3 + 11.2) = 14.
    float baseline = std::floor(frame.top + (frame.Height() + 1 - textHeight) / 2 + fh.ascent);
    float x = frame.left + (row ? MenuLook::kTitleMargin : MenuLook::kMarkColumn);
    view->SetHighColor(on ? MenuLook::kText : MenuLook::kDisabledText);
    view->DrawString(label.c_str(), BPoint(x, baseline));

    // Titles in a row show only their label: no shortcut, mark or arrow.
    if (row)
        return;
    if (shortcut != 0) {
        std::string keys = ShortcutText(shortcut);
        float keysWidth = view->StringWidth(keys.c_str());
        view->DrawString(
            keys.c_str(), BPoint(frame.right - MenuLook::kRightMargin - keysWidth, baseline));
    }
    float middle = std::floor((frame.top + frame.bottom) / 2);
    if (marked)
        DrawCheckMark(view, frame.left + 6, middle);
    if (submenu != nullptr) {
        // A small triangle pointing to where the submenu opens.
        float right = frame.right - 6;
        view->FillTriangle(
            BPoint(right - 4, middle - 4), BPoint(right, middle), BPoint(right - 4, middle + 4));
    }
}

// Sets the flag directly, because SetEnabled does nothing for a separator.
BSeparatorItem::BSeparatorItem()
    : BMenuItem("", nullptr)
{
    separator = true;
    enabled = false;
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool)
{ }

// A width of 0 keeps the separator from widening its menu.
void BSeparatorItem::GetContentSize(float* width, float* height)
{
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = MenuLook::kSeparatorHeight;
}

void BSeparatorItem::Draw()
{
    BMenu* view = Menu();
    if (view == nullptr)
        return;
    BRect f = Frame();
    view->SetHighColor(MenuLook::kBackground);
    view->FillRect(f);
    // For a frame from 40 to 47 this is floor(43.5) = 43: the shadow goes on row 43 and the light
    // line on 44, which together look like a groove.
    float y = std::floor((f.top + f.bottom) / 2);
    view->SetHighColor(MenuLook::kShadow);
    view->StrokeLine(BPoint(f.left + 4, y), BPoint(f.right - 4, y));
    view->SetHighColor(MenuLook::kLight);
    view->StrokeLine(BPoint(f.left + 4, y + 1), BPoint(f.right - 4, y + 1));
}
