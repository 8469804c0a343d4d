// BView's place: its frame in its parent, the conversions between
// coordinate systems, showing and hiding, and the area of the canvas it
// may draw in (what its children and later siblings leave).
#include "interface/View.h"

#include "interface/Canvas.h"
#include "interface/SiblingIndex.h"
#include "interface/Window.h"
#include "server/Region.h"
#include "support/Pixels.h"

namespace {

using kit::PixelRect;

// How far an edge moves when its parent grows by delta, by its rule.
float EdgeDelta(uint32 rule, float delta)
{
    // When the parent grows by 10, an edge following the far side moves 10, a centred one 5, and
    // one with another rule stays.
    switch (rule) {
    case kit::kFollowFar:
        return delta;
    case kit::kFollowCenter:
        return delta / 2;
    default:
        return 0;
    }
}

} // namespace

BRect BView::Bounds() const
{
    return BRect(0, 0, frame.Width(), frame.Height());
}

BPoint BView::CanvasOrigin() const
{
    BPoint o;
    for (const BView* v = this; v; v = v->parent)
        o += v->frame.LeftTop();
    return o;
}

void BView::MoveTo(BPoint where)
{
    if (!kit::IsFinite(where) || where == frame.LeftTop())
        return;
    // Invalidates the old place while the frame still describes it; FrameChanged does the same for
    // the new place.
    if (canvas)
        Invalidate();
    frame.OffsetTo(where);
    FrameChanged(true, false);
}

void BView::MoveBy(float dx, float dy)
{
    MoveTo(frame.LeftTop() + BPoint(dx, dy));
}

void BView::ResizeTo(float width, float height)
{
    ResizeBy(width - frame.Width(), height - frame.Height());
}

void BView::ResizeBy(float dw, float dh)
{
    if (!std::isfinite(dw) || !std::isfinite(dh) || (dw == 0 && dh == 0))
        return;
    if (canvas)
        Invalidate();
    frame.right += dw;
    frame.bottom += dh;
    // Children are laid out before FrameChanged, so a FrameResized hook finds them already in
    // their new places.
    ResizeChildren(dw, dh);
    FrameChanged(false, true);
}

void BView::ResizeChildren(float dw, float dh)
{
    for (size_t i = 0; i < children.size(); ++i) {
        BView* c = children[i];
        uint32 m = c->resizingMode;
        BRect f = c->frame;
        // The mode packs one rule per edge, four bits each: left, top, right, bottom from the
        // highest. With dw = 10, a child from 0 to 50 whose left stays and whose right follows the
        // far side ends at 0 to 60.
        BRect n(f.left + EdgeDelta((m >> 12) & 0xf, dw), f.top + EdgeDelta((m >> 8) & 0xf, dh),
            f.right + EdgeDelta((m >> 4) & 0xf, dw), f.bottom + EdgeDelta(m & 0xf, dh));
        if (n == f)
            continue;
        bool moved = n.LeftTop() != f.LeftTop();
        float cdw = n.Width() - f.Width(), cdh = n.Height() - f.Height();
        c->frame = n;
        // Recursion comes before the child's own notice, so inner views hear of the change before
        // outer ones.
        if (cdw != 0 || cdh != 0)
            c->ResizeChildren(cdw, cdh);
        c->FrameChanged(moved, cdw != 0 || cdh != 0);
    }
}

void BView::FrameChanged(bool moved, bool resized)
{
    if (canvas) {
        // Comes before Invalidate(), which reads VisibleRegion(), a region cached by the canvas's
        // generation.
        canvas->TreeChanged();
        Invalidate();
    }
    if (!window || !(flags & B_FRAME_EVENTS))
        return;
    if (moved)
        FrameMoved(frame.LeftTop());
    if (resized)
        FrameResized(frame.Width(), frame.Height());
}

BPoint BView::ConvertToParent(BPoint p) const
{
    return p + frame.LeftTop();
}
BRect BView::ConvertToParent(BRect r) const
{
    return r.OffsetByCopy(frame.left, frame.top);
}
BPoint BView::ConvertFromParent(BPoint p) const
{
    return p - frame.LeftTop();
}
BRect BView::ConvertFromParent(BRect r) const
{
    return r.OffsetByCopy(-frame.left, -frame.top);
}
BPoint BView::ConvertToWindow(BPoint p) const
{
    return p + CanvasOrigin();
}
BRect BView::ConvertToWindow(BRect r) const
{
    BPoint o = CanvasOrigin();
    return r.OffsetByCopy(o.x, o.y);
}

BPoint BView::ConvertToScreen(BPoint p) const
{
    // Without a canvas the screen origin counts as zero, so the result is relative to the topmost
    // parent.
    BPoint s = canvas ? canvas->ScreenOrigin() : B_ORIGIN;
    return p + CanvasOrigin() + s;
}

BRect BView::ConvertToScreen(BRect r) const
{
    BPoint o = ConvertToScreen(B_ORIGIN);
    return r.OffsetByCopy(o.x, o.y);
}

BPoint BView::ConvertFromScreen(BPoint p) const
{
    return p - ConvertToScreen(B_ORIGIN);
}

BRect BView::ConvertFromScreen(BRect r) const
{
    BPoint o = ConvertToScreen(B_ORIGIN);
    return r.OffsetByCopy(-o.x, -o.y);
}

void BView::Hide()
{
    // Calls nest: only the step from 0 to 1 changes the screen, and it takes as many Show() calls
    // to undo.
    if (hideLevel++ == 0 && canvas) {
        Invalidate();
        canvas->TreeChanged();
    }
}

void BView::Show()
{
    // An extra Show() is ignored, so the level never drops below zero and a later Hide() still
    // takes effect.
    if (hideLevel == 0)
        return;
    if (--hideLevel == 0 && canvas) {
        canvas->TreeChanged();
        Invalidate();
    }
}

bool BView::IsHidden() const
{
    for (const BView* v = this; v; v = v->parent)
        if (v->hideLevel > 0)
            return true;
    return false;
}

const kit::SiblingIndex& BView::Children() const
{
    if (!childIndex)
        childIndex = std::make_unique<kit::SiblingIndex>();
    const uint32 generation = canvas ? canvas->Generation() : 0;
    // Generation 0 stands for no canvas, where nothing would signal a change, so the index is then
    // rebuilt on each call.
    if (childIndexGeneration == generation && generation != 0)
        return *childIndex;
    childIndexGeneration = generation;
    std::vector<kit::SiblingIndex::Entry> entries;
    entries.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const BView* c = children[i];
        // Numbered for hidden children too, since VisibleRegion() uses a view's order to find the
        // siblings above it.
        c->order = int32(i);
        if (c->hideLevel == 0)
            entries.push_back({PixelRect(c->CanvasOrigin(), c->Bounds()), int32(i)});
    }
    childIndex->Build(std::move(entries));
    return *childIndex;
}

const kit::Region& BView::VisibleRegion() const
{
    if (!visible)
        visible = std::make_unique<kit::Region>();
    if (!canvas) {
        visible->MakeEmpty();
        return *visible;
    }
    if (visibleGeneration == canvas->Generation())
        return *visible;
    // Stamped before the early returns, so an empty result for a hidden or clipped-out view is
    // cached as well.
    visibleGeneration = canvas->Generation();
    visible->MakeEmpty();
    if (IsHidden())
        return *visible;
    BPoint o = CanvasOrigin();
    kit::IRect r = PixelRect(o, Bounds());
    // A view shows only inside every ancestor's bounds, however far its own frame reaches.
    for (const BView* a = parent; a; a = a->parent)
        r = r.Intersect(PixelRect(a->CanvasOrigin(), a->Bounds()));
    visible->Set(r);
    if (visible->IsEmpty())
        return *visible;
    if (!children.empty())
        visible->Exclude(Children().Rects());
    // Views added later lie above: at every level, siblings after the branch.
    // A few are taken out one by one, narrowing the area to look at; many
    // pieces are taken out at once.
    constexpr size_t kOneByOne = 16;
    std::vector<kit::IRect> above;
    for (const BView* v = this; v->parent && !visible->IsEmpty(); v = v->parent) {
        // Must come before v->order is read, because Children() is what assigns it.
        const kit::SiblingIndex& siblings = v->parent->Children();
        kit::IRect area = visible->Frame();
        siblings.ForEachAbove(v->order, &area, [&](const kit::IRect& x) {
            // Once one rectangle has been set aside, the rest of this level follow it, and they
            // are excluded together after the walk. The area is narrowed only while pieces are
            // taken out singly.
            if (above.empty() && visible->Rects().size() < kOneByOne) {
                visible->Exclude(x);
                area = visible->Frame();
            } else {
                above.push_back(x);
            }
        });
        visible->Exclude(above);
        above.clear();
    }
    return *visible;
}
