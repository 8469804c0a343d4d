/*
 * Plays a screen in memory: each surface has a Painter holding what was last presented, and the
 * shown ones lie in stack from bottom to top. Clients create, show and present surfaces, while
 * calls such as MouseMove, Key and UserResize act as the user and post events to the surface's
 * client. One mutex guards the surfaces, stack, pointer state and clipboard; helpers such as Find,
 * Raise, MouseTarget and those ending in Locked expect it held. Changes to the screen wake an
 * optional thread that writes it to a PNG file.
 */
#include "server/HeadlessServer.h"
#include "support/Locking.h"

#include "app/AppDefs.h"
#include "app/Clock.h"
#include "app/KeyInfo.h"
#include "app/Message.h"
#include "server/DeviceScale.h"
#include "server/ServerEvents.h"
#include "support/InterfaceDefs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kit {

namespace {
constexpr rgb_color kDesktop = {51, 102, 152, 255};
} // namespace

// One client's surface. The client is a plain pointer that is not owned, and Post calls it with
// the server's mutex held.
struct HeadlessServer::Surface
{
    int32 id = 0;
    SurfaceSpec spec;
    ServerClient* client = nullptr;
    bool shown = false;
    std::vector<int32> iconSizes;
    int32 transientFor = 0;
    int x = 0;
    int y = 0;
    std::unique_ptr<Painter> front; // what the screen shows of it

    // Right and bottom are inclusive: x = 10 and a width of 100 give a right edge of 109.
    IRect Frame() const { return {x, y, x + front->Width() - 1, y + front->Height() - 1}; }
    void Post(std::unique_ptr<BMessage> m) { client->ServerEvent(std::move(m)); }
};

HeadlessServer::HeadlessServer()
{
    // Takes a size such as 1280x720. Unless both numbers parse, are positive and stay within
    // kMaxSurfaceSide, the default size is kept whole.
    if (const char* s = std::getenv("KIT_SCREEN")) {
        int w = 0, h = 0;
        if (std::sscanf(s, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= kMaxSurfaceSide
            && h <= kMaxSurfaceSide) {
            width = w;
            height = h;
        }
    }
    scale = DesktopScale(std::getenv("KIT_SCALE"), nullptr, nullptr);
    if (const char* p = std::getenv("KIT_SNAPSHOT"); p && *p) {
        snapshotPath = p;
        // Started last, when the size the thread composes at and the path it writes to are
        // settled; both are then read without further change.
        snapshotThread = std::thread([this] { SnapshotLoop(); });
    }
}

HeadlessServer::~HeadlessServer()
{
    {
        // Set under the mutex, so that the loop cannot test stopping, miss the change and then
        // sleep through the notification. The lock ends before the join, because the loop needs
        // the mutex to get out of its wait.
        kit::MutexLock lock(mutex);
        stopping = true;
    }
    snapshotCond.notify_all();
    if (snapshotThread.joinable())
        snapshotThread.join();
}

HeadlessServer::Surface* HeadlessServer::Find(int32 id)
{
    auto it = surfaces.find(id);
    return it == surfaces.end() ? nullptr : it->second.get();
}

// The new surface is in the map but not in stack: it takes no part in the screen or in hit testing
// until Show.
int32 HeadlessServer::CreateSurface(const SurfaceSpec& spec, ServerClient* client)
{
    kit::MutexLock lock(mutex);
    auto s = std::make_unique<Surface>();
    s->id = nextId++;
    s->spec = spec;
    s->client = client;
    s->x = Px(spec.frame.left);
    s->y = Px(spec.frame.top);
    // The frame's edges are inclusive, hence the + 1: edges at pixels 10 and 109 make 100 columns.
    // An inverted frame still gets one pixel, as the front needs a size.
    int w = std::max(1, Px(spec.frame.right) - s->x + 1);
    int h = std::max(1, Px(spec.frame.bottom) - s->y + 1);
    s->front
        = std::make_unique<Painter>(std::min(w, kMaxSurfaceSide), std::min(h, kMaxSurfaceSide));
    // Read before the move below empties s.
    int32 id = s->id;
    surfaces.emplace(id, std::move(s));
    return id;
}

// Clears the raw pointers to the surface before erasing it, since the map owns it and the erase
// frees it. Unlike Hide, it posts no event and activates no other surface.
void HeadlessServer::DestroySurface(int32 id)
{
    kit::MutexLock lock(mutex);
    Surface* s = Find(id);
    if (!s)
        return;
    std::erase(stack, s);
    if (active == s)
        active = nullptr;
    if (capture == s)
        capture = nullptr;
    if (under == s)
        under = nullptr;
    if (grab == s)
        grab = nullptr;
    bool wasShown = s->shown;
    surfaces.erase(id);
    if (wasShown)
        ScreenChangedLocked();
}

// Puts the surface on top of its kind: a popup at the very end of stack, another surface just
// below the lowest popup. A surface not yet in stack is simply added, which is how Show uses it.
void HeadlessServer::Raise(Surface* s)
{
    std::erase(stack, s);
    if (s->spec.kind == SurfaceKind::Popup) {
        stack.push_back(s);
        return;
    }
    auto it = std::find_if(
        stack.begin(), stack.end(), [](Surface* o) { return o->spec.kind == SurfaceKind::Popup; });
    it = stack.insert(it, s);
    // What belongs to it comes along, just above it.
    std::vector<Surface*> own;
    // Gathered first, because the loop after it edits the stack this one walks. Only direct
    // dependants are found, not theirs in turn.
    for (Surface* o : stack)
        if (o->transientFor == s->id)
            own.push_back(o);
    for (Surface* o : own) {
        std::erase(stack, o);
        // Each goes directly above s, so the last one handled ends up lowest: A then B gives s, B,
        // A.
        stack.insert(std::find(stack.begin(), stack.end(), s) + 1, o);
    }
}

// Moves the focus and tells both sides, the old holder first. A popup or a surface that avoids
// focus leaves the present holder as it is, so callers need not check the kind.
void HeadlessServer::ActivateLocked(Surface* s)
{
    if (s == active || s->spec.kind == SurfaceKind::Popup || s->spec.avoidFocus)
        return;
    if (active) {
        active->Post(events::Activated(false));
    }
    active = s;
    s->Post(events::Activated(true));
}

void HeadlessServer::Show(int32 id)
{
    kit::MutexLock lock(mutex);
    Surface* s = Find(id);
    if (!s || s->shown)
        return;
    s->shown = true;
    Raise(s);
    ActivateLocked(s);
    ScreenChangedLocked();
}

void HeadlessServer::Hide(int32 id)
{
    kit::MutexLock lock(mutex);
    Surface* s = Find(id);
    if (!s || !s->shown)
        return;
    // Taken out of stack before the search below, which could otherwise pick it again.
    s->shown = false;
    std::erase(stack, s);
    if (capture == s)
        capture = nullptr;
    if (active == s) {
        // Cleared before the next surface is activated, or ActivateLocked would post this one a
        // second deactivation.
        active = nullptr;
        s->Post(events::Activated(false));
        // Focus passes to the topmost surface that accepts it; with none, active stays null and
        // keys are dropped.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if ((*it)->spec.kind != SurfaceKind::Popup && !(*it)->spec.avoidFocus) {
                ActivateLocked(*it);
                break;
            }
    }
    ScreenChangedLocked();
}

// A move the program asked for posts no event back; UserMove is the one that does.
void HeadlessServer::MoveTo(int32 id, int x, int y)
{
    kit::MutexLock lock(mutex);
    if (Surface* s = Find(id)) {
        s->x = x;
        s->y = y;
        if (s->shown)
            ScreenChangedLocked();
    }
}

// Sizes out of range are clamped here, whereas UserResize ignores them. No Resized event is
// posted.
void HeadlessServer::ResizeTo(int32 id, int w, int h)
{
    kit::MutexLock lock(mutex);
    if (Surface* s = Find(id)) {
        s->front->Resize(std::clamp(w, 1, kMaxSurfaceSide), std::clamp(h, 1, kMaxSurfaceSide));
        if (s->shown)
            ScreenChangedLocked();
    }
}

void HeadlessServer::SetTitle(int32 id, const char* title)
{
    kit::MutexLock lock(mutex);
    if (Surface* s = Find(id))
        s->spec.title = title ? title : "";
}

void HeadlessServer::Activate(int32 id)
{
    kit::MutexLock lock(mutex);
    if (Surface* s = Find(id); s && s->shown) {
        Raise(s);
        ActivateLocked(s);
        ScreenChangedLocked();
    }
}

void HeadlessServer::SetTransientFor(int32 id, int32 owner)
{
    kit::MutexLock lock(mutex);
    // A surface cannot belong to itself: Raise would take it out of stack as its own dependant and
    // then look for it there to insert above it.
    if (Surface* s = Find(id))
        s->transientFor = owner != id ? owner : 0;
}

void HeadlessServer::SetIcon(int32 id, const std::vector<IconImage>& icons)
{
    kit::MutexLock lock(mutex);
    if (Surface* s = Find(id)) {
        s->iconSizes.clear();
        // Only the widths are kept, for IconSizes to report.
        for (const IconImage& icon : icons)
            s->iconSizes.push_back(icon.width);
    }
}

void HeadlessServer::Present(int32 id, const Painter& back, const Region& area)
{
    kit::MutexLock lock(mutex);
    Surface* s = Find(id);
    if (!s)
        return;
    Painter& f = *s->front;
    back.Flush();
    f.Flush();
    // The two painters can differ in size, as after a UserResize the client has not yet answered.
    // Only the common part is copied: a 200 x 100 front and a 180 x 120 back share columns 0 to
    // 179 and rows 0 to 99.
    IRect whole{
        0, 0, std::min(f.Width(), back.Width()) - 1, std::min(f.Height(), back.Height()) - 1};
    for (IRect r : area.Rects()) {
        r = r.Intersect(whole);
        if (r.IsEmpty())
            continue;
        // Rows are copied one by one because each painter has its own row length in bytes; a pixel
        // takes four.
        for (int y = r.t; y <= r.b; ++y)
            std::memcpy(f.Bits() + y * f.BytesPerRow() + r.l * 4,
                back.Bits() + y * back.BytesPerRow() + r.l * 4, size_t(r.Width()) * 4);
    }
    if (s->shown)
        ScreenChangedLocked();
}

void HeadlessServer::GrabPointer(int32 id)
{
    kit::MutexLock lock(mutex);
    // A later grab replaces an earlier one.
    if (Surface* s = Find(id))
        grab = s;
}

void HeadlessServer::ReleaseGrab(int32 id)
{
    kit::MutexLock lock(mutex);
    // Only the holder's release counts, so a late one from a surface that lost the grab does not
    // end the new grab.
    if (grab && grab->id == id)
        grab = nullptr;
}

int32 HeadlessServer::GrabHolder()
{
    kit::MutexLock lock(mutex);
    return grab ? grab->id : 0;
}

void HeadlessServer::SetCursor(CursorShape shape)
{
    kit::MutexLock lock(mutex);
    cursor = shape;
}

CursorShape HeadlessServer::Cursor()
{
    kit::MutexLock lock(mutex);
    return cursor;
}

std::vector<int32> HeadlessServer::IconSizes(int32 id)
{
    kit::MutexLock lock(mutex);
    Surface* s = Find(id);
    return s ? s->iconSizes : std::vector<int32>();
}

bool HeadlessServer::GetClipboard(std::string* text)
{
    kit::MutexLock lock(mutex);
    *text = clipboard;
    // An empty clipboard reports false, though text has been overwritten with the empty string.
    return !clipboard.empty();
}

void HeadlessServer::SetClipboard(const std::string& text)
{
    kit::MutexLock lock(mutex);
    clipboard = text;
}

BRect HeadlessServer::ScreenFrame()
{
    // Needs no lock, as width and height do not change after construction.
    return BRect(0, 0, width - 1, height - 1);
}

void HeadlessServer::GetMouse(BPoint* where, uint32* b)
{
    kit::MutexLock lock(mutex);
    if (where)
        *where = BPoint(mouseX, mouseY);
    if (b)
        *b = buttons;
}

HeadlessServer::Surface* HeadlessServer::TopAt(int x, int y)
{
    // From the top down, so the first hit is the surface seen at that point; hidden ones are not
    // in stack.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->Frame().Contains(x, y))
            return *it;
    return nullptr;
}

HeadlessServer::Surface* HeadlessServer::MouseTarget(int x, int y)
{
    // A pressed surface keeps the pointer wherever it goes. Otherwise the surface under the
    // pointer comes first, and the grab takes only what falls on the bare desktop.
    if (capture)
        return capture;
    Surface* s = TopAt(x, y);
    return s ? s : grab;
}

void HeadlessServer::PostMouse(Surface* s, uint32 what, int x, int y, int32 clicks)
{
    // Sends the point relative to the surface and on the screen. During a capture the first can
    // lie outside: a surface at x = 100 gets -10 for a pointer at 90.
    s->Post(events::Mouse(
        what, BPoint(x - s->x, y - s->y), BPoint(x, y), buttons, modifiers(), clicks));
}

void HeadlessServer::MouseMove(int x, int y)
{
    kit::MutexLock lock(mutex);
    mouseX = x;
    mouseY = y;
    Surface* target = MouseTarget(x, y);
    if (under && under != target)
        PostMouse(under, B_MOUSE_MOVED, x, y, 0); // lets it see the pointer leave
    under = target;
    if (target)
        PostMouse(target, B_MOUSE_MOVED, x, y, 0);
}

void HeadlessServer::MouseDown(int x, int y, uint32 b, int32 clicks)
{
    kit::MutexLock lock(mutex);
    mouseX = x;
    mouseY = y;
    buttons |= b;
    Surface* target = MouseTarget(x, y);
    if (!target)
        return;
    // Only the press that starts a capture raises and activates; further buttons pressed meanwhile
    // just go to the same surface.
    if (!capture) {
        capture = target;
        // A press outside that the grab takes raises nothing.
        if (target != grab || TopAt(x, y) == grab) {
            Raise(target);
            ActivateLocked(target);
        }
    }
    PostMouse(target, B_MOUSE_DOWN, x, y, clicks);
}

void HeadlessServer::MouseUp(int x, int y)
{
    kit::MutexLock lock(mutex);
    mouseX = x;
    mouseY = y;
    buttons = 0;
    // Found before the capture ends, so the release reaches the surface that took the press even
    // if the pointer has left it. All buttons count as released at once.
    Surface* target = MouseTarget(x, y);
    capture = nullptr;
    if (target)
        PostMouse(target, B_MOUSE_UP, x, y, 0);
}

void HeadlessServer::Key(uint32 code, const std::string& bytes, uint32 mods, bool down)
{
    // Comes before the check for an active window, so the modifiers are set even when the key
    // itself goes nowhere.
    SetModifiers(mods);
    kit::MutexLock lock(mutex);
    // Keys go to the active window; its open popups take them from there.
    if (!active)
        return;
    // A function key's byte is B_FUNCTION_KEY; code says which one.
    const int32 raw
        = bytes.size() == 1 && bytes[0] == B_FUNCTION_KEY ? B_FUNCTION_KEY : int32(code);
    active->Post(events::Key(down ? B_KEY_DOWN : B_KEY_UP, bytes, raw, int32(code), mods));
}

void HeadlessServer::Wheel(float dx, float dy)
{
    kit::MutexLock lock(mutex);
    // The wheel acts at the last pointer position, whichever window is active.
    Surface* target = MouseTarget(mouseX, mouseY);
    if (!target)
        return;
    target->Post(events::Wheel(BPoint(mouseX - target->x, mouseY - target->y),
        BPoint(mouseX, mouseY), dx, dy, modifiers()));
}

void HeadlessServer::UserClose(int32 id)
{
    kit::MutexLock lock(mutex);
    if (Surface* s = Find(id))
        s->Post(events::CloseRequested());
}

void HeadlessServer::UserResize(int32 id, int w, int h)
{
    kit::MutexLock lock(mutex);
    Surface* s = Find(id);
    if (!s || w < 1 || h < 1 || w > kMaxSurfaceSide || h > kMaxSurfaceSide)
        return;
    // The front already has the new size when the client hears of it, so what it presents in
    // answer fits.
    s->front->Resize(w, h);
    s->Post(events::Resized(w, h));
    ScreenChangedLocked();
}

void HeadlessServer::UserMove(int32 id, int x, int y)
{
    kit::MutexLock lock(mutex);
    Surface* s = Find(id);
    if (!s)
        return;
    s->x = x;
    s->y = y;
    s->Post(events::Moved(BPoint(x, y)));
    ScreenChangedLocked();
}

rgb_color HeadlessServer::ScreenPixel(int x, int y)
{
    kit::MutexLock lock(mutex);
    // A point off the screen gives all zeros, which differs from the opaque desktop colour
    // returned where no surface lies.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    if (Surface* s = TopAt(x, y))
        return s->front->Pixel(x - s->x, y - s->y);
    return kDesktop;
}

std::vector<HeadlessSurfaceInfo> HeadlessServer::Surfaces()
{
    kit::MutexLock lock(mutex);
    std::vector<HeadlessSurfaceInfo> out;
    for (auto& [id, s] : surfaces) {
        IRect f = s->Frame();
        out.push_back({id, s->spec.title, BRect(f.l, f.t, f.r, f.b), !s->shown,
            s->spec.kind == SurfaceKind::Popup, s.get() == active, s->transientFor});
    }
    return out;
}

void HeadlessServer::ComposeLocked(Painter& screen)
{
    screen.FillRect({0, 0, width - 1, height - 1}, kDesktop, kDesktop, B_SOLID_HIGH);
    // Bottom first, so that higher surfaces cover lower ones.
    for (Surface* s : stack) {
        IRect whole{0, 0, s->front->Width() - 1, s->front->Height() - 1};
        screen.DrawPainter(*s->front, whole, s->Frame(), false);
    }
}

bool HeadlessServer::WritePng(const char* path)
{
    Painter screen(width, height);
    {
        kit::MutexLock lock(mutex);
        // Only composing needs the mutex; the picture is then private to this call, and encoding
        // the file holds up no client.
        ComposeLocked(screen);
    }
    return screen.WritePng(path);
}

void HeadlessServer::ScreenChangedLocked()
{
    if (snapshotPath.empty())
        return;
    // The flag, not the notification, carries the change: a notification sent while the thread is
    // busy writing would be lost, but the flag is tested before the next wait.
    snapshotDirty = true;
    snapshotCond.notify_one();
}

// Runs on the snapshot thread until stopping is set; a change still waiting at that moment is not
// written.
void HeadlessServer::SnapshotLoop()
{
    kit::UniqueLock lock(mutex);
    while (!stopping) {
        snapshotCond.wait(lock, [this]() KIT_REQUIRES(mutex) { return snapshotDirty || stopping; });
        if (stopping)
            break;
        // Let a burst of changes settle into one file.
        snapshotCond.wait_for(
            lock, std::chrono::milliseconds(40), [this]() KIT_REQUIRES(mutex) { return stopping; });
        // Cleared in the same locked stretch as the composing. A change made during the write
        // below sets it again and leads to another file.
        snapshotDirty = false;
        Painter screen(width, height);
        ComposeLocked(screen);
        lock.Unlock();
        // Written beside the target and renamed over it, so that on a POSIX system a reader sees
        // the old picture or the whole new one; a failed write leaves the old one in place.
        std::string tmp = snapshotPath + ".tmp";
        if (screen.WritePng(tmp.c_str()))
            std::rename(tmp.c_str(), snapshotPath.c_str());
        lock.Relock();
    }
}

} // namespace kit
