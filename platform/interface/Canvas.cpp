/*
 * Keeps a tree of views and the pixels they draw into in step. Invalidate gathers areas in points;
 * Update later hands them to UpdateView, which walks the tree, fills backgrounds and calls Draw,
 * and Present passes on what the painter changed. UseClip remembers the clip it last set by view
 * and generation, so code that sets the painter's clip another way must clear clipView, and a
 * change of geometry must call TreeChanged.
 */
#include "interface/Canvas.h"

#include "app/StartTrace.h"
#include "app/StartWatch.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/Server.h"

namespace kit {

// The members are initialised in the header's order, so painter and map are ready when width and
// height are worked out from them.
Canvas::Canvas(Kind kind, BWindow* window, std::unique_ptr<Painter> p, float scale)
    : kind(kind)
    , window(window)
    , painter(std::move(p))
    , map{scale}
    , width(map.Cell(painter->Width() - 1) + 1)
    , height(map.Cell(painter->Height() - 1) + 1)
{
    root = std::make_unique<BView>(
        BRect(0, 0, width - 1, height - 1), "top view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    root->Attach(this, window);
}

Canvas::~Canvas()
{
    if (root)
        root->Detach();
}

void Canvas::Invalidate(const IRect& r)
{
    if (kind == Kind::Bitmap)
        return; // bitmaps draw only when their owner says so
    IRect v = r.Intersect({0, 0, width - 1, height - 1});
    if (v.IsEmpty())
        return;
    pending.Include(v);
    pending.Simplify(16);
    if (window)
        window->ScheduleUpdate();
}

void Canvas::InvalidateAll()
{
    Invalidate({0, 0, width - 1, height - 1});
}

void Canvas::Update()
{
    if (pending.IsEmpty())
        return;
    Region area;
    // Swapped out first, so that an Invalidate made during a Draw lands in the fresh pending
    // region and waits for the next update.
    std::swap(area, pending);
    updateArea = &area;
    UpdateView(root.get(), area);
    // The pointer refers to a local, so it must not outlive this call.
    updateArea = nullptr;
    clipView = nullptr;
}

void Canvas::UpdateView(BView* view, const Region& area)
{
    if (view->IsHidden())
        return;
    Region part = view->VisibleRegion();
    part.IntersectWith(area);
    if (!part.IsEmpty()) {
        rgb_color vc = view->ViewColor();
        if (!(vc == B_TRANSPARENT_COLOR)) {
            const Region device = map.Rgn(part);
            painter->SetClip(device);
            clipView = nullptr;
            for (const IRect& r : device.Rects())
                painter->FillRect(r, vc, vc, B_SOLID_HIGH);
        }
        if (view->Flags() & B_WILL_DRAW) {
            // The update rectangle is the frame of the visible part, moved into the view's own
            // coordinates: a left edge at 30 with the view's origin at 20 becomes 10.
            IRect f = part.Frame();
            BPoint o = view->CanvasOrigin();
            BRect update(f.l - o.x, f.t - o.y, f.r - o.x, f.b - o.y);
            clipInUpdate = true;
            view->Draw(update);
            clipInUpdate = false;
            clipView = nullptr;
        }
    }
    // A Draw may add or remove children: the count is read again each time.
    for (int32 i = 0; i < view->CountChildren(); ++i)
        UpdateView(view->ChildAt(i), area);
}

bool Canvas::UseClip(const BView* view)
{
    bool inUpdate = updateArea && clipInUpdate;
    // The remembered clip serves only outside an update; within one, the clip also depends on
    // updateArea and is worked out on each call.
    if (clipView == view && clipGeneration == generation && clipInUpdate == inUpdate && !inUpdate)
        return !view->VisibleRegion().IsEmpty();
    const Region& vis = view->VisibleRegion();
    if (inUpdate) {
        Region r = vis;
        r.IntersectWith(*updateArea);
        painter->SetClip(map.Rgn(r));
        clipView = nullptr;
        return !r.IsEmpty();
    }
    if (map.Identity())
        painter->SetClip(vis);
    else
        painter->SetClip(map.Rgn(vis));
    clipView = view;
    clipGeneration = generation;
    return !vis.IsEmpty();
}

bool Canvas::Present()
{
    // Without a server id the changes stay in the painter, to go out with a later call.
    if (serverId == 0 || painter->Changed().IsEmpty())
        return false;
    Region changed = painter->TakeChanged();
    if (Server* s = Server::Current())
        s->Present(serverId, *painter, changed);
    if (kind == Kind::Window) {
        TraceFirstPresent();
        StartShown();
    }
    return true;
}

void Canvas::DrawnFromOutside()
{
    if (kind != Kind::Bitmap && window)
        window->ScheduleFlush();
}

void Canvas::Resize(int w, int h)
{
    width = w;
    height = h;
    painter->Resize(map.Side(w), map.Side(h));
    clipView = nullptr;
    TreeChanged();
    pending.IntersectWith(IRect{0, 0, w - 1, h - 1});
}

void Canvas::SetScale(float scale)
{
    if (scale == map.scale)
        return;
    // Set before Resize, which uses the map to find the buffer's new device size.
    map.scale = scale;
    Resize(width, height);
    InvalidateAll();
}

void Canvas::SetPainter(std::unique_ptr<Painter> p, float scale)
{
    painter = std::move(p);
    map.scale = scale;
    clipView = nullptr;
    TreeChanged();
}

} // namespace kit
