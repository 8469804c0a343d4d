// BBitmap: pixels in memory. One that accepts views has an off-screen
// window of its own, so views added to it draw into its pixels; its lock is
// that window's lock. Its pixels are device pixels at the display's scale,
// so that what its views draw stays sharp on screen; a bitmap without views
// holds one pixel a point.
#pragma once

#include "server/DeviceScale.h"
#include "support/GraphicsDefs.h"
#include "support/Rect.h"

#include <memory>
#include <mutex>

class BView;
class BWindow;

namespace kit {
class Painter;
}

class KIT_EXPORT BBitmap
{
public:
    BBitmap(
        BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
    ~BBitmap();
    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    bool IsValid() const { return bits != nullptr; }
    status_t InitCheck() const { return bits ? B_OK : B_NO_MEMORY; }
    bool Lock();
    void Unlock();
    bool IsLocked() const;

    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    BView* FindView(const char* name) const;
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;

    void* Bits() const { return bits.get(); }
    int32 BitsLength() const { return bytesPerRow * height; }
    int32 BytesPerRow() const { return bytesPerRow; }
    BRect Bounds() const { return bounds; }
    color_space ColorSpace() const { return space; }

    // Kit-internal: what draws into and reads the pixels.
    kit::Painter* GetPainter() const { return painter.get(); }
    const kit::DeviceMap& Map() const { return map; }
    // Before its views draw: pixels made anew (white) when the display's
    // scale is not yet the one they were made at.
    void FollowScale();

private:
    bool MakePixels(float scale);

    BRect bounds;
    color_space space;
    int32 width = 0;
    int32 height = 0;
    int32 bytesPerRow = 0;
    std::unique_ptr<uint8[]> bits;
    std::unique_ptr<kit::Painter> painter;
    kit::DeviceMap map;
    BWindow* window = nullptr;         // the off-screen window, owned
    mutable std::recursive_mutex lock; // for bitmaps without views
};
