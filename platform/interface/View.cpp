// BView's life: made (or rebuilt from an archive), archived, and its place
// in the tree of views, attached to a window's canvas and detached again.
#include "interface/View.h"

#include "app/Message.h"
#include "interface/Accessible.h"
#include "interface/Canvas.h"
#include "interface/SiblingIndex.h"
#include "interface/Window.h"
#include "server/Region.h"
#include "support/Pixels.h"

#include <algorithm>
#include <cstring>

namespace {

// Red goes in the top byte and alpha in the lowest, so opaque red {255, 0, 0, 255} becomes
// 0xFF0000FF. UnpackColor must keep the same order, or archived view colours would come back
// changed.
uint32 PackColor(rgb_color c)
{
    return (uint32(c.red) << 24) | (uint32(c.green) << 16) | (uint32(c.blue) << 8) | c.alpha;
}

rgb_color UnpackColor(uint32 v)
{
    return {uint8(v >> 24), uint8(v >> 16), uint8(v >> 8), uint8(v)};
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name)
    , frame(kit::IsFinite(frame) ? frame : BRect())
    , resizingMode(resizingMode)
    , flags(flags)
{ }

// Reads the fields that Archive writes. Each one is optional: a missing entry, or a frame that is
// not finite, leaves the default in place.
BView::BView(BMessage* archive)
    : BHandler(archive)
    , resizingMode(B_FOLLOW_NONE)
    , flags(0)
{
    if (!archive)
        return;
    BRect f;
    if (archive->FindRect("_frame", &f) == B_OK && kit::IsFinite(f))
        frame = f;
    int32 v;
    if (archive->FindInt32("_resize_mode", &v) == B_OK)
        resizingMode = uint32(v);
    if (archive->FindInt32("_flags", &v) == B_OK)
        flags = uint32(v);
    if (archive->FindInt32("_view_color", &v) == B_OK)
        viewColor = UnpackColor(uint32(v));
    BMessage child;
    // Entries are read in order until an index fails, and AddChild appends each, so the children
    // keep their stacking order. An object that is not a BView is deleted here, since nobody else
    // would own it.
    for (int32 i = 0; archive->FindMessage("_views", i, &child) == B_OK; ++i) {
        BArchivable* object = instantiate_object(&child);
        if (BView* view = dynamic_cast<BView*>(object))
            AddChild(view);
        else
            delete object;
    }
}

// Leaves the tree before deleting the children. By now any subclass part is already destroyed, so
// hooks called on this view through Detach reach BView's versions, while the children, still
// whole, get their own overrides.
BView::~BView()
{
    if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink())
        sink->ViewGone(this);
    if (parent)
        parent->RemoveChild(this);
    else if (canvas)
        Detach();
    for (BView* child : children) {
        // With parent cleared, the child's destructor does not call RemoveChild, which would erase
        // from the vector being walked here.
        child->parent = nullptr;
        delete child;
    }
    children.clear();
}

BArchivable* BView::Instantiate(BMessage* archive)
{
    if (!validate_instantiation(archive, "BView"))
        return nullptr;
    return new BView(archive);
}

status_t BView::Archive(BMessage* archive, bool deep) const
{
    status_t status = BHandler::Archive(archive, deep);
    if (status != B_OK)
        return status;
    archive->AddRect("_frame", frame);
    // BHandler::Archive may already have stored the name; the check avoids a second "_name" entry.
    if (!archive->HasString("_name") && Name())
        archive->AddString("_name", Name());
    archive->AddInt32("_resize_mode", int32(resizingMode));
    archive->AddInt32("_flags", int32(flags));
    archive->AddInt32("_view_color", int32(PackColor(viewColor)));
    if (deep) {
        for (BView* child : children) {
            BMessage sub;
            // A child that fails to archive is left out, and the rest still go in with B_OK
            // returned.
            if (child->Archive(&sub, true) == B_OK)
                archive->AddMessage("_views", &sub);
        }
    }
    return B_OK;
}

// The tree --------------------------------------------------------------

void BView::AddChild(BView* child, BView* before)
{
    // The child must be free: without a parent and on no canvas, which also rules out a canvas's
    // root view. A refused child is silently left as it was, still the caller's to delete.
    if (!child || child == this || child->parent || child->canvas)
        return;
    for (BView* p = this; p; p = p->parent)
        if (p == child)
            return; // a view cannot hold its own ancestor
    // Most views go on top: no search for them.
    auto at = before ? std::find(children.begin(), children.end(), before) : children.end();
    // If before is not among the children, find returns end() and the child goes on top.
    children.insert(at, child);
    child->parent = this;
    // Without a canvas the child is only linked; it is attached later, together with this view's
    // subtree.
    if (canvas) {
        canvas->TreeChanged();
        child->Attach(canvas, window);
        child->Invalidate();
    }
}

// Unlinks the child without deleting it, so ownership passes to the caller. The link is cut last:
// during the detach hooks the child can still reach its parent.
bool BView::RemoveChild(BView* child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (!child || it == children.end())
        return false;
    if (canvas) {
        child->Invalidate(); // what it covered shows its parent again
        child->Detach();
        canvas->TreeChanged();
    }
    children.erase(it);
    child->parent = nullptr;
    return true;
}

bool BView::RemoveSelf()
{
    return parent && parent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
    return index >= 0 && index < CountChildren() ? children[index] : nullptr;
}

// Children are stored bottom to top, so this is the view stacked directly above; the topmost one
// gets null.
BView* BView::NextSibling() const
{
    if (!parent)
        return nullptr;
    auto& s = parent->children;
    auto it = std::find(s.begin(), s.end(), this);
    return it != s.end() && it + 1 != s.end() ? *(it + 1) : nullptr;
}

BView* BView::PreviousSibling() const
{
    if (!parent)
        return nullptr;
    auto& s = parent->children;
    auto it = std::find(s.begin(), s.end(), this);
    return it != s.end() && it != s.begin() ? *(it - 1) : nullptr;
}

// Searches depth first and returns the first match: a name inside the first child's subtree wins
// over the second child itself. The view it is called on is not compared.
BView* BView::FindView(const char* name) const
{
    if (!name)
        return nullptr;
    for (BView* child : children) {
        if (child->Name() && std::strcmp(child->Name(), name) == 0)
            return child;
        if (BView* v = child->FindView(name))
            return v;
    }
    return nullptr;
}

// After the links are set, AttachedToWindow runs from parent to children, then AllAttached from
// children to parent, so a view's AllAttached comes after those of its descendants.
void BView::Attach(kit::Canvas* c, BWindow* w)
{
    // Set the whole subtree first, so that every hook sees a complete tree.
    struct Walk
    {
        static void Set(BView* v, kit::Canvas* c, BWindow* w)
        {
            v->canvas = c;
            v->window = w;
            if (w)
                w->AddHandler(v);
            for (BView* child : v->children)
                Set(child, c, w);
        }
        static void Attached(BView* v)
        {
            v->AttachedToWindow();
            // A hook may add children and so reallocate the vector; an index checked against the
            // current size survives that, where an iterator would not.
            for (size_t i = 0; i < v->children.size(); ++i)
                Attached(v->children[i]);
        }
        static void All(BView* v)
        {
            for (size_t i = 0; i < v->children.size(); ++i)
                All(v->children[i]);
            v->AllAttached();
        }
    };
    Walk::Set(this, c, w);
    // A canvas's root view, and a tree attached without a window, get their links but no hooks.
    if (w && c->Root() != this) {
        Walk::Attached(this);
        Walk::All(this);
    }
}

// Runs the hooks while canvas and window are still set, so they can use both, and only then clears
// the subtree.
void BView::Detach()
{
    struct Walk
    {
        static void Detached(BView* v)
        {
            v->DetachedFromWindow();
            for (size_t i = 0; i < v->children.size(); ++i)
                Detached(v->children[i]);
        }
        static void All(BView* v)
        {
            for (size_t i = 0; i < v->children.size(); ++i)
                All(v->children[i]);
            v->AllDetached();
        }
        static void Clear(BView* v)
        {
            for (BView* child : v->children)
                Clear(child);
            // The window is told and the handler removed while v->window still points to it; a
            // view that had no window was never registered.
            if (v->window) {
                v->window->ViewDetached(v);
                v->window->RemoveHandler(v);
            }
            v->canvas = nullptr;
            v->window = nullptr;
        }
    };
    // Mirrors the test in Attach, so views that got no attach hooks get no detach hooks either.
    // Clear below runs in every case.
    if (window && canvas && canvas->Root() != this) {
        Walk::Detached(this);
        Walk::All(this);
    }
    Walk::Clear(this);
}
