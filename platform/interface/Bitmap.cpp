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
    if (!kit::IsFinite(b) || !b.IsValid())
        return;
    if (cs != B_RGB32 && cs != B_RGBA32)
        return; // only the 32-bit layouts are drawn here
    width = kit::Px(b.right) - kit::Px(b.left) + 1;
    height = kit::Px(b.bottom) - kit::Px(b.top) + 1;
    if (width < 1 || height < 1 || width > kit::kMaxSurfaceSide || height > kit::kMaxSurfaceSide)
        return;
    bytesPerRow = width * 4;
    bits.reset(new (std::nothrow) uint8[size_t(bytesPerRow) * height]);
    if (!bits)
        return;
    // Opaque white, as a window's buffer starts.
    std::memset(bits.get(), 0xff, size_t(bytesPerRow) * height);
    painter
        = std::make_unique<kit::Painter>(bits.get(), width, height, bytesPerRow, cs == B_RGBA32);
    if (acceptsViews)
        window = new BWindow(kit::BitmapWindowTag(), this);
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
