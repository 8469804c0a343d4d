// One entry of a menu: a label that sends its message when chosen, or the
// title of a submenu; BSeparatorItem is the line between groups.
#pragma once

#include "app/Archivable.h"
#include "interface/Invoker.h"
#include "support/Rect.h"

#include <memory>
#include <string>

class BMenu;
class BMessage;
struct BAccessibleNode;
namespace kit {
using AccessibleNode = BAccessibleNode;
}

class KIT_EXPORT BMenuItem : public BArchivable, public BInvoker
{
public:
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // An item that opens `submenu` (which it then owns); its label is the
    // submenu's name.
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    ~BMenuItem() override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return label.c_str(); }
    virtual void SetEnabled(bool enabled);
    // False also while the menu holding it is disabled.
    bool IsEnabled() const;
    // In a radio-mode menu, marking an item unmarks the others.
    virtual void SetMarked(bool marked);
    bool IsMarked() const { return marked; }
    virtual void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32* modifiers = nullptr) const;

    BMenu* Submenu() const { return submenu.get(); }
    BMenu* Menu() const { return menu; }
    // In the coordinates of the menu that holds it.
    BRect Frame() const { return frame; }
    bool IsSelected() const;

    // Adds "index", the item's place in its menu, to what BInvoker sends.
    // A disabled item sends nothing.
    status_t Invoke(BMessage* message = nullptr) override;

    bool IsSeparator() const { return separator; }
    // The item's node for assistive technology, its frame in its menu's
    // coordinates.
    void DescribeAccessible(kit::AccessibleNode* node) const;

protected:
    // The window of the menu bar (or menu) the item hangs under.
    BHandler* DefaultTarget() const override;
    // Draws the item into its menu at Frame(); the menu calls it.
    virtual void Draw();
    virtual void GetContentSize(float* width, float* height);

private:
    friend class BMenu;
    friend class BSeparatorItem;

    void Changed();

    std::string label;
    std::unique_ptr<BMenu> submenu;
    BMenu* menu = nullptr;
    BRect frame;
    char shortcut = 0;
    uint32 modifiers = 0;
    bool enabled = true;
    bool marked = false;
    bool separator = false;
};

class KIT_EXPORT BSeparatorItem : public BMenuItem
{
public:
    BSeparatorItem();
    ~BSeparatorItem() override;
    // A separator is never enabled.
    void SetEnabled(bool enabled) override;

protected:
    void Draw() override;
    void GetContentSize(float* width, float* height) override;
};
