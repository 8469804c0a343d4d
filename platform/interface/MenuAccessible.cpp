// How menus and the menu bar read to assistive technology.
#include "interface/Accessible.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/Window.h"

using kit::AccessibleNode;
using kit::AccessibleRole;
using kit::AccessibleState;

// Answers for the whole menu when `part` is kWhole, otherwise passes the question to the item at
// that index; an index without an item leaves the node untouched.
void BMenu::DescribeAccessible(int32 part, AccessibleNode* node) const
{
    if (part != kit::AccessibleRef::kWhole) {
        if (const BMenuItem* item = ItemAt(part))
            item->DescribeAccessible(node);
        return;
    }
    const bool shown = Window() != nullptr && !Window()->IsHidden();
    // A submenu starts from its superitem's node and so takes over its label and states. The frame
    // copied from the item is in the supermenu's coordinates, which is why a closed menu must also
    // name the supermenu as its frameView.
    if (superitem != nullptr) {
        superitem->DescribeAccessible(node);
        node->role = AccessibleRole::Menu;
        // A closed menu is where its title is drawn.
        if (!shown)
            node->frameView = superitem->Menu();
        else
            node->frame = Bounds();
    } else {
        node->role
            = dynamic_cast<const BMenuBar*>(this) ? AccessibleRole::MenuBar : AccessibleRole::Menu;
        node->frame = Bounds();
        node->Set(AccessibleState::Enabled, IsEnabled());
        node->Set(AccessibleState::Sensitive, IsEnabled());
    }
    node->Set(AccessibleState::Visible, shown);
    node->Set(AccessibleState::Showing, shown);
    // One child for each item, in item order, so child 2 stands for item 2 even when a submenu
    // takes its place.
    for (int32 i = 0; i < CountItems(); ++i) {
        if (BMenu* sub = SubmenuAt(i))
            node->children.push_back({sub});
        else
            node->children.push_back({const_cast<BMenu*>(this), i});
    }
}

// Action 0 is the "click" that BMenuItem::DescribeAccessible lists. The mark is set before the
// message goes out, in the same order as for a mouse click.
bool BMenu::DoAccessibleAction(int32 part, int32 action)
{
    BMenuItem* item = ItemAt(part);
    if (action != 0 || item == nullptr || item->Submenu() != nullptr || !item->IsEnabled())
        return false;
    if (IsRadioMode())
        item->SetMarked(true);
    return item->Invoke() == B_OK;
}
