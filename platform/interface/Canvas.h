// kit::Canvas is one drawing surface with its tree of views: a window's back
// buffer, a popup's, or an off-screen bitmap's pixels. It keeps the area
// waiting for a deferred update and hands what changed to the server.
#pragma once

#include "server/DeviceScale.h"
#include "server/Painter.h"
#include "server/Region.h"
#include "support/Rect.h"

#include <atomic>
#include <memory>

class BBitmap;
class BView;
class BWindow;

namespace kit {

class Popup;

class Canvas
{
public:
    enum class Kind { Window, Popup, Bitmap };

    // A canvas with its own back buffer, or drawing into external pixels;
    // the painter's pixels are device pixels at scale.
    Canvas(Kind kind, BWindow* window, std::unique_ptr<Painter> painter, float scale = 1);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Kind GetKind() const { return kind; }
    Painter& GetPainter() { return *painter; }
    // The size in points (the views' coordinates), and how points become
    // the painter's device pixels.
    int Width() const { return width; }
    int Height() const { return height; }
    const DeviceMap& Map() const { return map; }
    // Another scale: the buffer takes its new device size and all of it
    // waits to be drawn again.
    void SetScale(float scale);
    // A bitmap's canvas after its pixels were made anew at another scale.
    void SetPainter(std::unique_ptr<Painter> painter, float scale);
    // A bitmap canvas's bitmap, which follows the display's scale.
    BBitmap* OwnerBitmap() const { return bitmap; }
    void SetBitmap(BBitmap* b) { bitmap = b; }
    BView* Root() const { return root.get(); }
    BWindow* Window() const { return window; }
    Popup* OwnerPopup() const { return popup; }
    void SetPopup(Popup* p) { popup = p; }
    BPoint ScreenOrigin() const { return screenOrigin; }
    void SetScreenOrigin(BPoint p) { screenOrigin = p; }
    // A window's surface is made on its first show, in the showing thread,
    // while other threads may already look: hence atomic.
    int32 ServerId() const { return serverId.load(std::memory_order_acquire); }
    void SetServerId(int32 id) { serverId.store(id, std::memory_order_release); }

    // Geometry of the tree changed: cached clips are stale.
    void TreeChanged() { ++generation; }
    uint32 Generation() const { return generation; }

    // The deferred update.
    void Invalidate(const IRect& r);
    void InvalidateAll();
    bool NeedsUpdate() const { return !pending.IsEmpty(); }
    // Fills each view's part of the pending area with its view colour and
    // asks it to Draw it, parents before children.
    void Update();

    // Sets the painter's clip for drawing into view; false if nothing shows.
    bool UseClip(const BView* view);
    // Forgets which clip is set (after drawing with another clip).
    void ResetClip() { clipView = nullptr; }

    // Hands the changed area to the server. Returns whether anything went.
    bool Present();
    // Drawing happened from a thread other than the window's own: make sure
    // a present follows.
    void DrawnFromOutside();

    // A new size in points.
    void Resize(int width, int height);

private:
    void UpdateView(BView* view, const Region& area);

    Kind kind;
    BWindow* window;
    std::unique_ptr<Painter> painter;
    DeviceMap map;
    int width = 1, height = 1; // points
    std::unique_ptr<BView> root;
    Popup* popup = nullptr;
    BBitmap* bitmap = nullptr;
    BPoint screenOrigin;
    std::atomic<int32> serverId{0};
    uint32 generation = 1;
    Region pending;
    // The clip the painter holds: for which view, generation and update.
    const BView* clipView = nullptr;
    uint32 clipGeneration = 0;
    const Region* updateArea = nullptr; // set during Update
    bool clipInUpdate = false;
};

} // namespace kit
