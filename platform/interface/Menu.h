// A list of menu items, shown as a column in a popup (or as a row, for a
// menu bar); holds and deletes its items, knows its supermenu.
#pragma once

#include "interface/View.h"

#include <vector>

class BMenuItem;

enum menu_layout {
    B_ITEMS_IN_ROW = 0,
    B_ITEMS_IN_COLUMN,
    B_ITEMS_IN_MATRIX,
};

namespace kit {
class MenuTracker;
}

class KIT_EXPORT BMenu : public BView
{
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BMenu() override;

    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    // Adds an item that opens `submenu`; the item owns it.
    bool AddItem(BMenu* submenu);
    bool AddItem(BMenu* submenu, int32 index);
    bool AddSeparatorItem();
    // Takes the item out without deleting it; the caller owns it again.
    bool RemoveItem(BMenuItem* item);
    BMenuItem* RemoveItem(int32 index);
    bool RemoveItem(BMenu* submenu);

    BMenuItem* ItemAt(int32 index) const;
    BMenu* SubmenuAt(int32 index) const;
    int32 CountItems() const { return static_cast<int32>(items.size()); }
    int32 IndexOf(const BMenuItem* item) const;
    int32 IndexOf(const BMenu* submenu) const;
    // By label or by command, searching submenus too; the first match.
    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindItem(uint32 command) const;
    // The first marked item of this menu, or null.
    BMenuItem* FindMarked() const;

    virtual void SetRadioMode(bool on);
    bool IsRadioMode() const { return radioMode; }
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    BMenu* Supermenu() const;
    BMenuItem* Superitem() const { return superitem; }
    menu_layout Layout() const { return layout; }

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void GetPreferredSize(float* width, float* height);
    // A column menu taller than this wraps into further columns (the
    // tracker passes the screen's height).
    void SetMaxContentHeight(float height);

    // The item under `where` (menu coordinates), or -1.
    int32 IndexAt(BPoint where);
    // The highlighted item (-1: none); the menu tracker sets it.
    int32 Highlighted() const { return highlighted; }
    void SetHighlighted(int32 index);
    // The top menu of the chain of supermenus (a menu bar, usually).
    BMenu* Root();

    // Part i is item i; an item with a submenu is that submenu instead.
    void DescribeAccessible(int32 part, kit::AccessibleNode* node) const override;
    bool DoAccessibleAction(int32 part, int32 action) override;

protected:
    BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout,
        bool resizeToFit);

    void LayoutItems();
    bool ResizesToFit() const { return resizeToFit; }

private:
    friend class BMenuItem;
    void ItemMarked(BMenuItem* item);
    void ItemChanged();

    std::vector<BMenuItem*> items; // owned
    BMenuItem* superitem = nullptr;
    menu_layout layout;
    int32 highlighted = -1;
    float preferredWidth = 0;
    float preferredHeight = 0;
    float maxHeight = 1e9f;
    bool radioMode = false;
    bool enabled = true;
    bool resizeToFit = true;
    bool layoutValid = false;
};
