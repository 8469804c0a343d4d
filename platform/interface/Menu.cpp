/*
 * Keeps an ordered list of items, lays them out as a row or as one or more columns, and draws
 * them. Changes to the list go through ItemChanged, which marks the layout stale; LayoutItems
 * recomputes the frames when they are next needed, so code here that reads frames calls it first.
 * Menus form a tree: an item leads down to its submenu, superitem leads back up, and searches,
 * Root and the enabled state follow these links. A menu owns its items and deletes them with
 * itself; a removed item belongs to the caller again.
 */
#include "interface/Menu.h"

#include "app/Message.h"
#include "interface/Accessible.h"
#include "interface/Font.h"
#include "interface/MenuItem.h"
#include "interface/MenuLook.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using kit::MenuLook;

namespace {

BFont MenuFont()
{
    BFont font(*be_plain_font);
    font.SetSize(MenuLook::kFontSize);
    return font;
}

} // namespace

// The 10 by 10 frame is a placeholder; the size the items need comes from GetPreferredSize.
BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 10, 10), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
    , layout(layout)
{
    BFont font = MenuFont();
    SetFont(&font);
    SetViewColor(MenuLook::kBackground);
    SetLowColor(MenuLook::kBackground);
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
    bool resizeToFit)
    : BView(frame, name, resizingMode, flags)
    , layout(layout)
    , resizeToFit(resizeToFit)
{
    BFont font = MenuFont();
    SetFont(&font);
    SetViewColor(MenuLook::kBackground);
    SetLowColor(MenuLook::kBackground);
}

BMenu::~BMenu()
{
    std::vector<BMenuItem*> owned;
    // The list is emptied and each item's back pointer cleared before the delete, so that an
    // item's destructor cannot reach this half-destroyed menu through them.
    owned.swap(items);
    for (BMenuItem* item : owned) {
        item->menu = nullptr;
        delete item;
    }
}

bool BMenu::AddItem(BMenuItem* item)
{
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
    // An item belongs to one menu; a menu cannot hold its own superitem.
    if (item == nullptr || item->menu != nullptr || index < 0 || index > CountItems())
        return false;
    // Refuses an item whose submenu is this menu or one above it. Such a link would close a loop,
    // and Root and FindItem would then never finish.
    for (BMenu* up = this; up != nullptr; up = up->Supermenu()) {
        if (item->Submenu() == up)
            return false;
    }
    items.insert(items.begin() + index, item);
    item->menu = this;
    // Keeps the highlight on the same item: with item 2 highlighted, an insertion at 1 moves it to
    // 3. No highlight, -1, is below any valid index and stays.
    if (highlighted >= index)
        highlighted++;
    // In radio mode a newcomer that is already marked wins, and the earlier mark is cleared.
    if (item->IsMarked())
        ItemMarked(item);
    ItemChanged();
    return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
    return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
    if (submenu == nullptr || submenu->superitem != nullptr)
        return false;
    auto* item = new BMenuItem(submenu);
    // Fails for an index out of range, or when submenu is this menu or one above it.
    if (!AddItem(item, index)) {
        // Give the submenu back to the caller rather than deleting it.
        item->submenu.release();
        submenu->superitem = nullptr;
        delete item;
        return false;
    }
    return true;
}

bool BMenu::AddSeparatorItem()
{
    return AddItem(new BSeparatorItem());
}

bool BMenu::RemoveItem(BMenuItem* item)
{
    // IndexOf gives -1 for null or for an item of another menu, which the index version turns into
    // null and so into false here.
    return RemoveItem(IndexOf(item)) != nullptr;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    BMenuItem* item = items[index];
    items.erase(items.begin() + index);
    item->menu = nullptr;
    // The highlight goes with the removed item, or follows its own item down: with 3 highlighted,
    // removing 1 leaves 2.
    if (highlighted == index)
        highlighted = -1;
    else if (highlighted > index)
        highlighted--;
    ItemChanged();
    return item;
}

bool BMenu::RemoveItem(BMenu* submenu)
{
    BMenuItem* item = RemoveItem(IndexOf(submenu));
    if (item == nullptr)
        return false;
    // The submenu goes with its item, as when the menu deletes it.
    delete item;
    return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
    return index >= 0 && index < CountItems() ? items[index] : nullptr;
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
    BMenuItem* item = ItemAt(index);
    return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
    auto it = std::find(items.begin(), items.end(), item);
    return item != nullptr && it != items.end() ? static_cast<int32>(it - items.begin()) : -1;
}

int32 BMenu::IndexOf(const BMenu* submenu) const
{
    // Looks at this menu's own items, not inside their submenus.
    for (int32 i = 0; submenu != nullptr && i < CountItems(); i++) {
        if (items[i]->Submenu() == submenu)
            return i;
    }
    return -1;
}

BMenuItem* BMenu::FindItem(const char* label) const
{
    if (label == nullptr)
        return nullptr;
    // Searches depth first: an item's own label is tried, then its whole submenu, then the next
    // item. Of two equal labels, one inside an earlier submenu is found before a later item of
    // this menu.
    for (BMenuItem* item : items) {
        if (!item->IsSeparator() && std::strcmp(item->Label(), label) == 0)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(label))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
    for (BMenuItem* item : items) {
        // An item without a message does not match, whatever command is sought, but its submenu is
        // still searched.
        if (item->Message() != nullptr && item->Command() == command)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(command))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
    // Submenus are left out, since marks are exclusive within one menu only.
    for (BMenuItem* item : items) {
        if (item->IsMarked())
            return item;
    }
    return nullptr;
}

void BMenu::SetRadioMode(bool on)
{
    radioMode = on;
    // Radio mode holds at most one mark: the first one stays.
    if (on) {
        if (BMenuItem* first = FindMarked())
            ItemMarked(first);
    }
}

void BMenu::ItemMarked(BMenuItem* marked)
{
    // Outside radio mode marks are independent. In it, the other items of this menu lose theirs,
    // while marks in submenus stay.
    if (!radioMode)
        return;
    for (BMenuItem* item : items) {
        if (item != marked && item->marked) {
            item->marked = false;
            ItemChanged();
        }
    }
}

void BMenu::SetEnabled(bool on)
{
    if (enabled == on)
        return;
    enabled = on;
    if (superitem != nullptr)
        superitem->Changed();
    Invalidate();
}

bool BMenu::IsEnabled() const
{
    if (!enabled)
        return false;
    // A submenu is as enabled as the item that opens it.
    return superitem == nullptr || superitem->IsEnabled();
}

BMenu* BMenu::Supermenu() const
{
    return superitem != nullptr ? superitem->Menu() : nullptr;
}

BMenu* BMenu::Root()
{
    // Ends because AddItem refuses links that would make a loop.
    BMenu* menu = this;
    while (menu->Supermenu() != nullptr)
        menu = menu->Supermenu();
    return menu;
}

void BMenu::SetHighlighted(int32 index)
{
    // An index out of range clears the highlight instead of failing.
    if (index < -1 || index >= CountItems())
        index = -1;
    if (index == highlighted)
        return;
    int32 old = highlighted;
    highlighted = index;
    // Without a window the new index is kept, but there is nothing to redraw or announce.
    if (Window() == nullptr)
        return;
    // The frames must be current before they are invalidated, or the wrong areas would be redrawn.
    // The accessibility sink hears of a new highlight, not of a cleared one.
    LayoutItems();
    if (BMenuItem* item = ItemAt(old))
        Invalidate(item->Frame());
    if (BMenuItem* item = ItemAt(index))
        Invalidate(item->Frame());
    if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink(); sink && index >= 0)
        sink->MenuChanged(Window(), this, true, index);
}

void BMenu::ItemChanged()
{
    layoutValid = false;
    if (Window() != nullptr)
        Invalidate();
}

// Works in two passes. The first measures the items and places them along the main direction,
// leaving the other side of each frame provisional; the second fills that in once the row's height
// or the widest item is known. Frames include their last pixel, hence the - 1 on right and bottom
// edges.
void BMenu::LayoutItems()
{
    if (layoutValid)
        return;
    layoutValid = true;
    float border = layout == B_ITEMS_IN_ROW ? 0 : MenuLook::kBorder;
    float x = border, y = border;
    float widest = 0;
    bool anySubmenu = false;
    // One submenu is enough to widen all the column's items except separators by the arrow's
    // space.
    for (BMenuItem* item : items)
        anySubmenu |= item->Submenu() != nullptr && layout != B_ITEMS_IN_ROW;
    // A column taller than it may be goes on in a further column beside it.
    std::vector<int32> columnOf(items.size(), 0);
    int32 column = 0;
    float tallest = 0;
    for (size_t i = 0; i < items.size(); i++) {
        BMenuItem* item = items[i];
        float w = 0, h = 0;
        item->GetContentSize(&w, &h);
        if (layout == B_ITEMS_IN_ROW) {
            w += 2 * MenuLook::kTitleMargin;
            item->frame = BRect(x, 0, x + w - 1, 0);
            x += w;
        } else {
            if (!item->IsSeparator()) {
                h += 2 * MenuLook::kItemPadding;
                w += MenuLook::kMarkColumn + MenuLook::kRightMargin
                    + (anySubmenu ? MenuLook::kArrowColumn : 0);
            }
            // The y > border test keeps an item taller than maxHeight from leaving an empty column
            // before it. Were the border 1, maxHeight 50 and the items 20 high, the first two
            // would start at 1 and 21; the third would need 41 + 20 + 1 = 62, so it starts a new
            // column at 1.
            if (y > border && y + h + border > maxHeight) {
                column++;
                y = border;
            }
            columnOf[i] = column;
            item->frame = BRect(border, y, border, y + h - 1);
            y += h;
            tallest = std::max(tallest, y);
        }
        widest = std::max(widest, w);
    }
    if (layout == B_ITEMS_IN_ROW) {
        BFont font;
        GetFont(&font);
        float height = std::ceil(font.Size()) + MenuLook::kBarPadding;
        preferredWidth = x;
        preferredHeight = height;
        for (BMenuItem* item : items)
            item->frame.bottom = height - 1;
    } else {
        // All columns share the widest item's width, so a column's left edge is a plain multiple
        // of it.
        float width = std::max(widest, MenuLook::kMinWidth);
        for (size_t i = 0; i < items.size(); i++) {
            items[i]->frame.left = border + columnOf[i] * width;
            items[i]->frame.right = items[i]->frame.left + width - 1;
        }
        preferredWidth = (column + 1) * width + 2 * border;
        // With no items tallest is still 0, and the height comes out as the two borders alone.
        preferredHeight = std::max(tallest, border) + border;
    }
}

void BMenu::SetMaxContentHeight(float height)
{
    if (height == maxHeight)
        return;
    maxHeight = height;
    // Nothing is redrawn here; the next call that needs frames lays the items out again.
    layoutValid = false;
}

void BMenu::GetPreferredSize(float* width, float* height)
{
    LayoutItems();
    if (width != nullptr)
        *width = preferredWidth;
    if (height != nullptr)
        *height = preferredHeight;
}

int32 BMenu::IndexAt(BPoint where)
{
    // A point on the border or beyond the last item gives -1, the same value SetHighlighted takes
    // for no highlight.
    LayoutItems();
    for (int32 i = 0; i < CountItems(); i++) {
        if (items[i]->frame.Contains(where))
            return i;
    }
    return -1;
}

void BMenu::AttachedToWindow()
{
    // Sizes measured before the menu had its window are dropped and taken again.
    layoutValid = false;
    LayoutItems();
    BView::AttachedToWindow();
}

void BMenu::Draw(BRect updateRect)
{
    LayoutItems();
    BRect bounds = Bounds();
    SetDrawingMode(B_OP_COPY);
    SetHighColor(MenuLook::kBackground);
    FillRect(bounds);
    // A long menu scrolls: only the items in the area drawn.
    for (BMenuItem* item : items) {
        if (item->Frame().Intersects(updateRect))
            item->Draw();
    }
    if (layout != B_ITEMS_IN_ROW) {
        // A popup's outline, so that it stands off what lies under it.
        SetHighColor(MenuLook::kShadow);
        // Stroked after the items, so that none of them paints over it.
        StrokeRect(bounds);
    }
}
