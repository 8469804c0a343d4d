// A display without a display: surfaces stacked on a virtual screen in
// memory (1024 x 768 unless KIT_SCREEN=WxH), driven by kit::headless.
#pragma once

#include "support/Locking.h"

#include "server/Server.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

struct HeadlessSurfaceInfo
{
    int32 id = 0;
    std::string title;
    BRect frame;
    bool hidden = true;
    bool popup = false;
    bool active = false;
    int32 transientFor = 0;
};

class HeadlessServer : public Server
{
public:
    HeadlessServer();
    ~HeadlessServer() override;

    float Scale() const override { return scale; }
    int32 CreateSurface(const SurfaceSpec& spec, ServerClient* client) override;
    void DestroySurface(int32 id) override;
    void Show(int32 id) override;
    void Hide(int32 id) override;
    void MoveTo(int32 id, int x, int y) override;
    void ResizeTo(int32 id, int width, int height) override;
    void SetTitle(int32 id, const char* title) override;
    void Activate(int32 id) override;
    void SetIcon(int32 id, const std::vector<IconImage>& icons) override;
    void SetTransientFor(int32 id, int32 owner) override;
    void Present(int32 id, const Painter& back, const Region& area) override;
    // Present puts pixels on the virtual screen at once: a round trip has
    // nothing to wait for, and is only counted.
    void Sync() override { syncs.fetch_add(1); }
    void GrabPointer(int32 id) override;
    void ReleaseGrab(int32 id) override;
    void SetCursor(CursorShape shape) override;
    bool GetClipboard(std::string* text) override;
    void SetClipboard(const std::string& text) override;
    BRect ScreenFrame() override;
    void GetMouse(BPoint* where, uint32* buttons) override;

    // The user's side, for kit::headless.
    void MouseMove(int x, int y);
    void MouseDown(int x, int y, uint32 buttons, int32 clicks);
    void MouseUp(int x, int y);
    void Key(uint32 code, const std::string& bytes, uint32 modifiers, bool down);
    // The wheel, to the surface under the pointer (notches, + = down/right).
    void Wheel(float dx, float dy);
    void UserClose(int32 id);
    void UserResize(int32 id, int width, int height);
    void UserMove(int32 id, int x, int y);
    rgb_color ScreenPixel(int x, int y);
    std::vector<HeadlessSurfaceInfo> Surfaces();
    bool WritePng(const char* path);
    CursorShape Cursor();
    // The widths of the sizes the surface's icon came in, in their order.
    std::vector<int32> IconSizes(int32 id);
    // The surface that holds the pointer grab, or 0.
    int32 GrabHolder();
    // How many round trips (Sync) the kit has made.
    int64 SyncCount() const { return syncs.load(); }

private:
    struct Surface;
    Surface* Find(int32 id) KIT_REQUIRES(mutex);
    Surface* TopAt(int x, int y) KIT_REQUIRES(mutex);
    // Where the pointer's events at (x, y) go: the press's taker, else the
    // surface there, else the grab's holder.
    Surface* MouseTarget(int x, int y) KIT_REQUIRES(mutex);
    void Raise(Surface* s) KIT_REQUIRES(mutex);
    void ActivateLocked(Surface* s) KIT_REQUIRES(mutex);
    void PostMouse(Surface* s, uint32 what, int x, int y, int32 clicks) KIT_REQUIRES(mutex);
    void ComposeLocked(Painter& screen) KIT_REQUIRES(mutex);
    void ScreenChangedLocked() KIT_REQUIRES(mutex);
    void SnapshotLoop();

    // Fixed once constructed.
    int width = 1024;
    int height = 768;
    std::atomic<int64> syncs{0};
    float scale = 1; // KIT_SCALE: tests look at other densities without X

    kit::Mutex mutex;
    int32 nextId KIT_GUARDED_BY(mutex) = 1;
    std::map<int32, std::unique_ptr<Surface>> surfaces KIT_GUARDED_BY(mutex);
    std::vector<Surface*> stack KIT_GUARDED_BY(mutex); // back to front, popups last
    Surface* active KIT_GUARDED_BY(mutex) = nullptr;
    Surface* capture KIT_GUARDED_BY(mutex) = nullptr; // took the mouse-down, gets moves and the up
    Surface* under KIT_GUARDED_BY(mutex) = nullptr;   // last surface under the pointer
    Surface* grab KIT_GUARDED_BY(mutex) = nullptr;    // gets what falls on no surface (GrabPointer)
    int mouseX KIT_GUARDED_BY(mutex) = -1;
    int mouseY KIT_GUARDED_BY(mutex) = -1;
    uint32 buttons KIT_GUARDED_BY(mutex) = 0;
    std::string clipboard KIT_GUARDED_BY(mutex);
    CursorShape cursor KIT_GUARDED_BY(mutex) = CursorShape::Default;

    std::string snapshotPath;
    std::thread snapshotThread;
    std::condition_variable snapshotCond;
    bool snapshotDirty KIT_GUARDED_BY(mutex) = false;
    bool stopping KIT_GUARDED_BY(mutex) = false;
};

} // namespace kit
