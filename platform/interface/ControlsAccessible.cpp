// How the controls read to assistive technology.
#include "interface/Accessible.h"
#include "interface/Alert.h"
#include "interface/AlertView.h"
#include "interface/Box.h"
#include "interface/Button.h"
#include "interface/Dragger.h"
#include "interface/StringView.h"
#include "interface/TextView.h"
#include "interface/Window.h"

#include <string_view>

using kit::AccessibleNode;
using kit::AccessibleRef;
using kit::AccessibleRole;
using kit::AccessibleState;

namespace {

// Characters (not bytes) of UTF-8 text up to byte offset `bytes`.
int32 CharactersBefore(std::string_view text, int32 bytes)
{
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
    // characters. For "aé", bytes 61 C3 A9, an offset of 1 gives 1 and an offset of 3 gives 2. An
    // offset past the end gives the whole text's count.
    int32 count = 0;
    for (int32 i = 0; i < bytes && i < static_cast<int32>(text.size()); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            count++;
    }
    return count;
}

} // namespace

void BButton::DescribeAccessible(int32 part, AccessibleNode* node) const
{
    // The base class runs first and the button then overwrites what it knows better; for a part
    // other than the whole, the base's answer stands.
    BView::DescribeAccessible(part, node);
    if (part != AccessibleRef::kWhole)
        return;
    node->role = AccessibleRole::PushButton;
    node->name = Label();
    node->Set(AccessibleState::Enabled, IsEnabled());
    node->Set(AccessibleState::Sensitive, IsEnabled());
    node->Set(AccessibleState::Focusable);
    node->Set(AccessibleState::IsDefault, IsDefault());
    // The first entry in actions is number 0, the one number DoAccessibleAction accepts.
    node->actions.emplace_back("click");
}

bool BButton::DoAccessibleAction(int32 part, int32 action)
{
    if (part != AccessibleRef::kWhole || action != 0 || !IsEnabled())
        return false;
    // A click from assistive technology takes the same path as a real one, and reports success
    // only if the message was sent with B_OK.
    return Invoke() == B_OK;
}

void BTextView::DescribeAccessible(int32 part, AccessibleNode* node) const
{
    BView::DescribeAccessible(part, node);
    if (part != AccessibleRef::kWhole)
        return;
    node->role = AccessibleRole::Text;
    node->text = Text();
    node->hasText = true;
    int32 start = 0, end = 0;
    GetSelection(&start, &end);
    // GetSelection's offsets are in bytes while the node counts characters, hence the conversion.
    // It reads node->text, which must be filled in before this point.
    node->selectionStart = CharactersBefore(node->text, start);
    node->selectionEnd = CharactersBefore(node->text, end);
    node->caret = node->selectionEnd;
    node->Set(AccessibleState::Editable, IsEditable());
    node->Set(AccessibleState::ReadOnly, !IsEditable());
    node->Set(AccessibleState::SingleLine);
    node->Set(AccessibleState::Focusable);
}

void BStringView::DescribeAccessible(int32 part, AccessibleNode* node) const
{
    BView::DescribeAccessible(part, node);
    if (part != AccessibleRef::kWhole)
        return;
    node->role = AccessibleRole::Label;
    node->name = Text();
    node->text = Text();
    node->hasText = true;
}

void BBox::DescribeAccessible(int32 part, AccessibleNode* node) const
{
    BView::DescribeAccessible(part, node);
    if (part == AccessibleRef::kWhole && Label() != nullptr)
        node->name = Label();
}

void BDragger::DescribeAccessible(int32 part, AccessibleNode* node) const
{
    BView::DescribeAccessible(part, node);
    if (part != AccessibleRef::kWhole)
        return;
    node->role = AccessibleRole::PushButton;
    node->name = "Replicant handle";
    // The wording and the action both depend on InShelf(): a replicant's handle offers its menu,
    // while a handle elsewhere describes dragging a copy out.
    node->description = InShelf() ? "Right click for the replicant's menu"
                                  : "Drag to move a copy into another program";
    node->actions.emplace_back(InShelf() ? "menu" : "drag");
}

bool BDragger::DoAccessibleAction(int32 part, int32 action)
{
    // Only a handle in a shelf opens a menu here, and it needs a window for its corner to be
    // turned into a screen position.
    if (part != AccessibleRef::kWhole || action != 0 || !InShelf() || Window() == nullptr)
        return false;
    // No mouse button is down in this case, so the menu is told that none is held.
    OpenMenu(ConvertToScreen(Bounds().LeftTop()), false);
    return true;
}

void BAlert::DescribeAccessible(AccessibleNode* node) const
{
    BWindow::DescribeAccessible(node);
    node->role = AccessibleRole::Alert;
    // Untitled, it is named by its message's first line.
    if (node->name.empty())
        node->name = text.substr(0, text.find('\n'));
    node->description = text;
}

namespace kit {

void AlertView::DescribeAccessible(int32 part, AccessibleNode* node) const
{
    BView::DescribeAccessible(part, node);
    if (part != AccessibleRef::kWhole)
        return;
    node->role = AccessibleRole::Panel;
    node->text = text;
    node->hasText = true;
}

} // namespace kit
