/*
 * Builds the accessibility tree on demand from what views and windows say about themselves, and
 * carries requests and change reports between them and assistive technology. No tree is stored:
 * FindAccessible describes the window and walks down through fresh descriptions, and
 * DoAccessibleAction relies on that walk before it touches a view. The sink and the starter are
 * process-wide atomic pointers, either of which may be null.
 */
#include "interface/Accessible.h"

#include "app/Message.h"
#include "interface/InternalEvents.h"
#include "interface/View.h"
#include "interface/Window.h"

#include <atomic>

namespace kit {

namespace {
std::atomic<AccessibleSink*> installedSink{nullptr};
std::atomic<void (*)()> starter{nullptr};
} // namespace

AccessibleSink* CurrentAccessibleSink()
{
    // Pairs with the release store in SetAccessibleSink: a thread that sees the pointer also sees
    // what was written to the sink before it was installed.
    return installedSink.load(std::memory_order_acquire);
}

void SetAccessibleSink(AccessibleSink* sink)
{
    installedSink.store(sink, std::memory_order_release);
}

void StartAccessibility()
{
    // Loaded once, so the pointer tested is the one called; with no starter set, nothing happens.
    if (void (*start)() = starter.load())
        start();
}

void SetAccessibilityStarter(void (*start)())
{
    starter = start;
}

AccessibleNode DescribeOnScreen(AccessibleRef ref)
{
    AccessibleNode node;
    if (!ref.view)
        return node;
    ref.view->DescribeAccessible(ref.part, &node);
    // The node's frame is in frameView's coordinates when it names one. A view outside a window
    // has no place on screen and gets a default BRect.
    const BView* in = node.frameView ? node.frameView : ref.view;
    node.frame = in->Window() ? in->ConvertToScreen(node.frame) : BRect();
    return node;
}

namespace {

bool FindUnder(const std::vector<AccessibleRef>& children, AccessibleRef parent,
    AccessibleRef target, AccessibleRef* foundParent, int32* index, int depth)
{
    // Trees are a few levels deep; a cycle is a bug, not a reason to hang.
    if (depth > 64)
        return false;
    // The whole level is compared before any child is described, so a target found here costs no
    // further descriptions.
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] == target) {
            *foundParent = parent;
            *index = static_cast<int32>(i);
            return true;
        }
    }
    for (const AccessibleRef& child : children) {
        // Parts are opened only when they belong to the target's view; those of other views cannot
        // lead to it, and describing each would be wasted work.
        if (child.part != AccessibleRef::kWhole && child.view != target.view)
            continue;
        AccessibleNode node;
        child.view->DescribeAccessible(child.part, &node);
        if (FindUnder(node.children, child, target, foundParent, index, depth + 1))
            return true;
    }
    return false;
}

} // namespace

bool FindAccessible(const BWindow* window, AccessibleRef ref, AccessibleRef* parent, int32* index)
{
    AccessibleNode top;
    window->DescribeAccessible(&top);
    // The empty ref has a null view, which is how a top-level node's parent reads as the window.
    return FindUnder(top.children, {}, ref, parent, index, 0);
}

void DoAccessibleAction(BWindow* window, const BMessage* message)
{
    const auto* asked = InternalOf<AccessibleAction>(message);
    if (!asked)
        return;
    const AccessibleRef ref = asked->ref;
    AccessibleRef parent;
    int32 index = -1;
    // Only a node still in the tree: the pointer may have outlived its view.
    if (ref.view != nullptr && FindAccessible(window, ref, &parent, &index))
        ref.view->DoAccessibleAction(ref.part, asked->action);
}

} // namespace kit

using kit::AccessibleNode;
using kit::AccessibleRole;
using kit::AccessibleState;

void BView::DescribeAccessible(int32 part, AccessibleNode* node) const
{
    // A plain view has no parts, so a request for one leaves the node at its defaults.
    if (part != kit::AccessibleRef::kWhole)
        return;
    node->role = AccessibleRole::Panel;
    node->frame = Bounds();
    // Showing needs more than Visible: an unhidden view in a hidden window, or in none, is Visible
    // but not Showing. Testing window first also keeps the null pointer from being followed below.
    const bool shown = window && !IsHidden();
    node->Set(AccessibleState::Visible, !IsHidden());
    node->Set(AccessibleState::Showing, shown && !window->IsHidden());
    node->Set(AccessibleState::Enabled);
    node->Set(AccessibleState::Sensitive);
    if (flags & B_NAVIGABLE)
        node->Set(AccessibleState::Focusable);
    node->Set(AccessibleState::Focused, IsFocus() && window->IsActive());
    // Hidden children are left out, so a walk through this description does not reach them and an
    // action asked of one is dropped.
    for (BView* child : children) {
        if (!child->IsHidden())
            node->children.push_back({child});
    }
}

void BView::AccessibleChanged(bool announce)
{
    // The sink is loaded once and kept for the call; a view without a window reports nothing.
    if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink(); sink && window)
        sink->NodeChanged(window, {this}, announce);
}

bool BView::DoAccessibleAction(int32 /*part*/, int32 /*action*/)
{
    return false;
}

void BWindow::DescribeAccessible(AccessibleNode* node) const
{
    // A bordered window counts as a dialog too, but only B_MODAL_WINDOW gets the Modal state
    // below.
    const bool dialog = type == B_MODAL_WINDOW || type == B_BORDERED_WINDOW;
    node->role = dialog ? AccessibleRole::Dialog : AccessibleRole::Frame;
    node->name = title;
    node->frame = frame;
    node->Set(AccessibleState::Active, IsActive());
    node->Set(AccessibleState::Visible, !IsHidden());
    node->Set(AccessibleState::Showing, !IsHidden());
    node->Set(AccessibleState::Enabled);
    node->Set(AccessibleState::Sensitive);
    node->Set(AccessibleState::Modal, type == B_MODAL_WINDOW);
    for (int32 i = 0; i < CountChildren(); ++i) {
        BView* child = ChildAt(i);
        if (!child->IsHidden())
            node->children.push_back({child});
    }
}
