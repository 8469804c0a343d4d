/*
 * Allocates a bitmap's pixels and, when it accepts views, ties them to an off-screen window. The
 * calls for locking and for child views go to that window; without one, a mutex does the locking
 * and the child calls do nothing or return an empty result. The window's canvas draws through a
 * painter of its own over the same pixels, so FollowScale must replace the pixels and both
 * painters together.
 */
#include "interface/Bitmap.h"

#include "interface/Canvas.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/Painter.h"
#include "support/Pixels.h"

#include <cmath>
#include <cstring>

BBitmap::BBitmap(BRect b, color_space cs, bool acceptsViews, bool)
    : bounds(b)
    , space(cs)
{
    // Each early return leaves bits null, which is how IsValid and InitCheck learn of the failure,
    // and no window is made.
    if (!kit::IsFinite(b) || !b.IsValid())
        return;
    if (cs != B_RGB32 && cs != B_RGBA32)
        return; // only the 32-bit layouts are drawn here
    // Both edges belong to the bitmap: left 0 and right 99 make 100 pixels.
    const int w = kit::Px(b.right) - kit::Px(b.left) + 1;
    const int h = kit::Px(b.bottom) - kit::Px(b.top) + 1;
    if (w < 1 || h < 1 || w > kit::kMaxSurfaceSide || h > kit::kMaxSurfaceSide)
        return;
    if (!MakePixels(acceptsViews ? kit::KnownScale() : 1))
        return;
    if (acceptsViews)
        window = new BWindow(kit::BitmapWindowTag(), this);
}

bool BBitmap::MakePixels(float scale)
{
    const kit::DeviceMap m{scale};
    const int w = m.Side(kit::Px(bounds.right) - kit::Px(bounds.left) + 1);
    const int h = m.Side(kit::Px(bounds.bottom) - kit::Px(bounds.top) + 1);
    // Checked again because the constructor tested the size in points, and a scale above 1 can
    // push the device size over the limit.
    if (w > kit::kMaxSurfaceSide || h > kit::kMaxSurfaceSide)
        return false;
    // No member changes until the allocation has succeeded, so a false return leaves the size, map
    // and painter as they were.
    std::unique_ptr<uint8[]> fresh(new (std::nothrow) uint8[size_t(w) * 4 * h]);
    if (!fresh)
        return false;
    // Opaque white, as a window's buffer starts.
    std::memset(fresh.get(), 0xff, size_t(w) * 4 * h);
    painter = std::make_unique<kit::Painter>(fresh.get(), w, h, w * 4, space == B_RGBA32);
    bits = std::move(fresh);
    width = w;
    height = h;
    bytesPerRow = w * 4;
    map = m;
    return true;
}

void BBitmap::FollowScale()
{
    const float scale = kit::KnownScale();
    if (!window || scale == map.scale)
        return;
    // The canvas still draws into the old pixels until it has its new painter.
    std::unique_ptr<uint8[]> old = std::move(bits);
    if (!MakePixels(scale)) {
        // The old painter, size and map are still in place, so putting the old pixels back
        // restores the bitmap completely.
        bits = std::move(old);
        return;
    }
    kit::Canvas* c = window->MainCanvas();
    c->SetPainter(
        std::make_unique<kit::Painter>(bits.get(), width, height, bytesPerRow, space == B_RGBA32),
        scale);
}

BBitmap::~BBitmap()
{
    if (window) {
        window->Lock();
        window->Quit(); // never ran: deletes it and the views still in it
    }
}

bool BBitmap::Lock()
{
    if (window)
        return window->Lock();
    lock.lock();
    return true;
}

void BBitmap::Unlock()
{
    if (window)
        window->Unlock();
    else
        lock.unlock();
}

bool BBitmap::IsLocked() const
{
    if (window)
        return window->IsLocked();
    if (!lock.try_lock())
        return true;
    lock.unlock();
    return false;
}

void BBitmap::AddChild(BView* view)
{
    if (window)
        window->AddChild(view);
}

bool BBitmap::RemoveChild(BView* view)
{
    return window && window->RemoveChild(view);
}
BView* BBitmap::FindView(const char* name) const
{
    return window ? window->FindView(name) : nullptr;
}
int32 BBitmap::CountChildren() const
{
    return window ? window->CountChildren() : 0;
}
BView* BBitmap::ChildAt(int32 index) const
{
    return window ? window->ChildAt(index) : nullptr;
}
