#include "interface/Accessible.h"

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
    return installedSink.load(std::memory_order_acquire);
}

void SetAccessibleSink(AccessibleSink* sink)
{
    installedSink.store(sink, std::memory_order_release);
}

void StartAccessibility()
{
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
    const BView* in = node.frameView ? node.frameView : ref.view;
    node.frame = in->Window() ? in->ConvertToScreen(node.frame) : BRect();
    return node;
}

} // namespace kit

using kit::AccessibleNode;
using kit::AccessibleRole;
using kit::AccessibleState;

void BView::DescribeAccessible(int32 part, AccessibleNode* node) const
{
    if (part != kit::AccessibleRef::kWhole)
        return;
    node->role = AccessibleRole::Panel;
    node->frame = Bounds();
    const bool shown = window && !IsHidden();
    node->Set(AccessibleState::Visible, !IsHidden());
    node->Set(AccessibleState::Showing, shown && !window->IsHidden());
    node->Set(AccessibleState::Enabled);
    node->Set(AccessibleState::Sensitive);
    if (flags & B_NAVIGABLE)
        node->Set(AccessibleState::Focusable);
    node->Set(AccessibleState::Focused, IsFocus() && window->IsActive());
    for (BView* child : children) {
        if (!child->IsHidden())
            node->children.push_back({child});
    }
}

void BView::AccessibleChanged(bool announce)
{
    if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink(); sink && window)
        sink->NodeChanged(window, {this}, announce);
}

bool BView::DoAccessibleAction(int32 /*part*/, int32 /*action*/)
{
    return false;
}

void BWindow::DescribeAccessible(AccessibleNode* node) const
{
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
