// What menus and controls tell assistive technology: menus read as drawn
// (names, ticks, enabled, shortcuts, submenus as children), text fields
// count their caret and selection in characters, and nodes that are not
// there describe nothing.
#include "interface/Accessible.h"

#include "app/Message.h"
#include "interface/Button.h"
#include "interface/Menu.h"
#include "interface/MenuItem.h"
#include "interface/TextView.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using kit::AccessibleNode;
using kit::AccessibleRef;
using kit::AccessibleRole;
using kit::AccessibleState;

// The node is built fresh on each call, so nothing an earlier description wrote can pass for this
// one's answer. What the view leaves alone keeps its default.
AccessibleNode Describe(const BView& view, int32 part)
{
    AccessibleNode node;
    view.DescribeAccessible(part, &node);
    return node;
}

TEST(AccessibleTest, MenusReadAsDrawn)
{
    BMenu font("Font");
    auto* color = new BMenu("Color");
    color->SetRadioMode(true);
    color->AddItem(new BMenuItem("White", new BMessage('colr')));
    color->AddItem(new BMenuItem("Red", new BMessage('colr')));
    // White stays unmarked and must still read as checkable, which follows from the menu's radio
    // mode: the unmarked items of the other menu read as plain ones.
    color->ItemAt(1)->SetMarked(true);
    font.AddItem(color);
    font.AddSeparatorItem();
    font.AddItem(new BMenuItem("New", new BMessage('xnew'), 'n'));
    font.AddItem(new BMenuItem("Off", new BMessage('xoff')));
    font.ItemAt(3)->SetEnabled(false);

    const AccessibleNode whole = Describe(font, AccessibleRef::kWhole);
    EXPECT_EQ(whole.role, AccessibleRole::Menu);
    // The four are the submenu, the separator, New and Off. The count is asserted because the
    // children are indexed right after it.
    ASSERT_EQ(whole.children.size(), 4u);
    // A submenu is the menu itself, so that its items hang under it.
    EXPECT_EQ(whole.children[0], (AccessibleRef{color}));
    // A plain item is named by its menu and its index there. The separator takes index 1, so New
    // is part 2.
    EXPECT_EQ(whole.children[2], (AccessibleRef{&font, 2}));

    // A part is either the whole menu or an item index. The rows reach the items of the submenu
    // through the submenu itself, not through its parent.
    const struct
    {
        const BView* menu;
        int32 part;
        AccessibleRole role;
        const char* name;
        bool enabled, checkable, checked;
        const char* shortcut;
    } cases[] = {
        {color, AccessibleRef::kWhole, AccessibleRole::Menu, "Color", true, false, false, ""},
        {color, 0, AccessibleRole::CheckMenuItem, "White", true, true, false, ""},
        {color, 1, AccessibleRole::CheckMenuItem, "Red", true, true, true, ""},
        {&font, 1, AccessibleRole::Separator, "", false, false, false, ""},
        {&font, 2, AccessibleRole::MenuItem, "New", true, false, false, "Ctrl+N"},
        {&font, 3, AccessibleRole::MenuItem, "Off", false, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AccessibleNode node = Describe(*c.menu, c.part);
        EXPECT_EQ(node.role, c.role);
        EXPECT_EQ(node.name, c.name);
        EXPECT_EQ(node.Has(AccessibleState::Enabled), c.enabled);
        EXPECT_EQ(node.Has(AccessibleState::Checkable), c.checkable);
        EXPECT_EQ(node.Has(AccessibleState::Checked), c.checked);
        EXPECT_EQ(node.shortcut, c.shortcut);
    }
    // Items that are not there, and actions they cannot do.
    for (int32 part : {4, 99, -2, INT_MIN, INT_MAX}) {
        // The last index is 3, so 4 is one past the end. The extreme values would show up
        // arithmetic on the index that overflows.
        SCOPED_TRACE(part);
        EXPECT_TRUE(Describe(font, part).name.empty());
        EXPECT_FALSE(font.DoAccessibleAction(part, 0));
    }
    EXPECT_FALSE(font.DoAccessibleAction(3, 0)); // disabled
    EXPECT_FALSE(font.DoAccessibleAction(0, 0)); // a submenu
    // New is enabled and could be pressed, so here it is the action number alone that has to be
    // refused.
    EXPECT_FALSE(font.DoAccessibleAction(2, 1)); // no second action
}

TEST(AccessibleTest, TextFieldsCountCharactersNotBytes)
{
    BTextView field(BRect(0, 0, 80, 20), "field", BRect(0, 0, 80, 20), B_FOLLOW_NONE, B_NAVIGABLE);
    // The first character takes three bytes in UTF-8 and each digit one: 7 bytes, but 5
    // characters.
    field.SetText("年2000");
    // Bytes 3 to 7 are the characters 1 to 5.
    field.Select(3, 7);
    const AccessibleNode node = Describe(field, AccessibleRef::kWhole);
    EXPECT_EQ(node.role, AccessibleRole::Text);
    EXPECT_EQ(node.text, "年2000");
    // Byte 3 comes after one character and byte 7 after all five, so 3 to 7 becomes 1 to 5. The
    // caret is reported at the end of the selection.
    EXPECT_EQ(node.selectionStart, 1);
    EXPECT_EQ(node.selectionEnd, 5);
    EXPECT_EQ(node.caret, 5);
    EXPECT_TRUE(node.Has(AccessibleState::Editable));
}

TEST(AccessibleTest, ButtonsSayWhetherTheyAreTheDefault)
{
    BButton button(BRect(0, 0, 60, 24), "ok", "OK", new BMessage('okay'));
    const AccessibleNode node = Describe(button, AccessibleRef::kWhole);
    EXPECT_EQ(node.role, AccessibleRole::PushButton);
    EXPECT_EQ(node.name, "OK");
    // Nothing has called MakeDefault on this button, so the state must be absent.
    EXPECT_FALSE(node.Has(AccessibleState::IsDefault));
    // With a single action, at index 0, index 1 is the first that must be refused.
    ASSERT_EQ(node.actions.size(), 1u);
    EXPECT_FALSE(button.DoAccessibleAction(AccessibleRef::kWhole, 1));
}

} // namespace
