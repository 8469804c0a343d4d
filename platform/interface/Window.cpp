#include "interface/Window.h"
#include "support/Locking.h"

#include "app/AppDefs.h"
#include "app/Application.h"
#include "app/Clock.h"
#include "app/Message.h"
#include "app/Messenger.h"
#include "app/ReportOnce.h"
#include "app/StartTrace.h"
#include "interface/Accessible.h"
#include "interface/Bitmap.h"
#include "interface/Canvas.h"
#include "interface/Popup.h"
#include "interface/View.h"
#include "interface/WindowList.h"
#include "server/Server.h"
#include "support/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
using kit::PixelSpan;
using kit::Px;
using kit::SurfaceKind;

BRect Sane(BRect f)
{
    if (!kit::IsFinite(f))
        return BRect(0, 0, 99, 99);
    if (f.right < f.left)
        f.right = f.left;
    if (f.bottom < f.top)
        f.bottom = f.top;
    return f;
}

SurfaceKind KindOf(window_type t)
{
    switch (t) {
    case B_BORDERED_WINDOW:
        return SurfaceKind::Bordered;
    case B_MODAL_WINDOW:
        return SurfaceKind::Modal;
    case B_FLOATING_WINDOW:
        return SurfaceKind::Floating;
    case B_DESKTOP_WIDGET_WINDOW:
        return SurfaceKind::Widget;
    default:
        return SurfaceKind::Titled;
    }
}

// The largest side an icon is given to the server with.
constexpr int32 kMaxIconSide = 512;

// Hands a window's icon to the server, each size's pixel art blown up by
// the whole factor nearest the scale (nearest neighbour: no blur), up to
// kMaxIconSide pixels.
void SendIcon(float scale, int32 id, const std::vector<kit::IconImage>& icons)
{
    const int wanted = std::max(1, int(std::floor(scale + 0.5f)));
    if (wanted == 1) {
        kit::Server::Get().SetIcon(id, icons);
        return;
    }
    std::vector<kit::IconImage> scaled;
    for (const kit::IconImage& icon : icons) {
        const int32 w = icon.width, h = icon.height;
        int k = wanted;
        while (k > 1 && std::max(w, h) * k > kMaxIconSide)
            --k;
        kit::IconImage big{w * k, h * k, std::vector<uint32>(size_t(w) * k * size_t(h) * k)};
        for (int32 y = 0; y < h * k; ++y)
            for (int32 x = 0; x < w * k; ++x)
                big.argb[size_t(y) * w * k + x] = icon.argb[size_t(y / k) * w + x / k];
        scaled.push_back(std::move(big));
    }
    kit::Server::Get().SetIcon(id, scaled);
}
} // namespace

namespace kit {

// Queues the server's events for the window's thread.
class WindowClient : public ServerClient
{
public:
    explicit WindowClient(BWindow* w)
        : window(w)
    { }
    void ServerEvent(std::unique_ptr<BMessage> msg) override
    {
        EventToPoints(msg.get(), window->MainCanvas()->Map());
        window->PostMessage(std::move(msg));
    }

private:
    BWindow* window;
};

} // namespace kit

using kit::Canvas;

BWindow::BWindow(BRect f, const char* t, window_type type, uint32 flags, uint32 workspace)
    : BLooper(t)
    , type(type)
    , flags(flags)
    , workspace(workspace)
    , title(t ? t : "")
    , frame(Sane(f))
    , pulseTimer(AddLoopTimer([this] { PulseDue(); }))
{
    // The surface waits for the first show; the display connection starts
    // now, in the background, while the program builds its views (and
    // fontconfig starts for their fonts).
    kit::Server::Warm();
    int w = PixelSpan(frame.left, frame.right), h = PixelSpan(frame.top, frame.bottom);
    canvas = std::make_unique<Canvas>(
        Canvas::Kind::Window, this, std::make_unique<kit::Painter>(w, h));
    canvas->SetScreenOrigin(frame.LeftTop());
    client = std::make_unique<kit::WindowClient>(this);
}

bool BWindow::EnsureSurface()
{
    kit::MutexLock lock(surfaceLock);
    if (canvas->ServerId())
        return true;
    if (offscreen || quitting)
        return false;
    kit::Server& server = kit::Server::Get();
    // The scale is known once the display is: the buffer takes its device
    // size before anything is drawn for the screen.
    canvas->SetScale(server.Scale());
    kit::SurfaceSpec spec;
    spec.frame = DeviceFrame(canvas->Map(), frame);
    spec.title = title;
    spec.kind = KindOf(type);
    spec.resizable = !(flags & B_NOT_RESIZABLE);
    spec.closable = !(flags & B_NOT_CLOSABLE);
    spec.avoidFocus = (flags & B_AVOID_FOCUS) != 0;
    kit::TracePhase("display-ready");
    const int32 id = server.CreateSurface(spec, client.get());
    kit::TracePhase("window-surface-made");
    canvas->SetServerId(id);
    if (!id)
        kit::ReportOnce("window-surface",
            "the display could not make the surface of the window \"" + title
                + "\"; it is not shown");
    if (id && transientFor)
        server.SetTransientFor(id, transientFor);
    if (id && !icons.empty())
        SendIcon(canvas->Map().scale, id, icons);
    return id != 0;
}

BWindow::BWindow(kit::BitmapWindowTag, BBitmap* bitmap)
    : BLooper("offscreen")
    , type(B_UNTYPED_WINDOW)
    , flags(0)
    , workspace(0)
    , offscreen(true)
{
    kit::Painter* p = bitmap->GetPainter();
    // The canvas draws into the bitmap's pixels through a painter of its own.
    canvas = std::make_unique<Canvas>(Canvas::Kind::Bitmap, this,
        std::make_unique<kit::Painter>(
            p->Bits(), p->Width(), p->Height(), p->BytesPerRow(), bitmap->ColorSpace() == B_RGBA32),
        bitmap->Map().scale);
    canvas->SetBitmap(bitmap);
    frame = BRect(0, 0, canvas->Width() - 1, canvas->Height() - 1);
}

BWindow::~BWindow()
{
    if (!offscreen)
        kit::UnregisterWindow(this);
    if (canvas && canvas->ServerId()) {
        kit::Server::Get().DestroySurface(canvas->ServerId());
        canvas->SetServerId(0);
    }
    // The views go first: an open menu takes its views back out of its
    // popups when its bar is detached, before the popups are deleted.
    canvas.reset(); // detaches and deletes the views
    popups.clear();
    closedPopups.clear();
}

void BWindow::Show()
{
    if (offscreen || !Lock())
        return;
    if (++showLevel == 1) {
        NoteFront();
        if (!shownOnce) {
            shownOnce = true;
            canvas->InvalidateAll();
            // Made here rather than in the window's thread, so that the
            // surface exists once Show returns.
            EnsureSurface();
        }
        PostMessage(kMsgShow);
        if (!started) {
            started = true;
            kit::RegisterWindow(this);
            Unlock();
            Run();
            return;
        }
    }
    Unlock();
}

void BWindow::Hide()
{
    if (offscreen || !Lock())
        return;
    if (--showLevel == 0) {
        frontStamp = 0;
        for (auto& p : popups)
            p->Hide();
        if (canvas->ServerId())
            kit::Server::Get().Hide(canvas->ServerId());
        if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink())
            sink->WindowsChanged();
    }
    Unlock();
}

bool BWindow::IsHidden() const
{
    return showLevel <= 0;
}

BRect BWindow::Frame() const
{
    kit::MutexLock lock(surfaceLock);
    return frame;
}
BRect BWindow::Bounds() const
{
    const BRect f = Frame();
    return BRect(0, 0, f.Width(), f.Height());
}

void BWindow::SetFrame(BRect f)
{
    kit::MutexLock lock(surfaceLock);
    frame = f;
    canvas->SetScreenOrigin(f.LeftTop());
}

void BWindow::MoveTo(BPoint where)
{
    if (!kit::IsFinite(where) || offscreen || !Lock())
        return;
    {
        kit::MutexLock lock(surfaceLock);
        frame.OffsetTo(where);
        canvas->SetScreenOrigin(where);
        if (canvas->ServerId())
            kit::Server::Get().MoveTo(canvas->ServerId(), canvas->Map().Lo(kit::Px(where.x)),
                canvas->Map().Lo(kit::Px(where.y)));
    }
    Unlock();
}

void BWindow::MoveBy(float dx, float dy)
{
    MoveTo(Frame().LeftTop() + BPoint(dx, dy));
}

void BWindow::ResizeTo(float width, float height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || offscreen || !Lock())
        return;
    HandleResize(PixelSpan(0, width), PixelSpan(0, height), false);
    Unlock();
}

void BWindow::ResizeBy(float dw, float dh)
{
    const BRect f = Frame();
    ResizeTo(f.Width() + dw, f.Height() + dh);
}

void BWindow::HandleResize(int w, int h, bool fromUser)
{
    int oldW = canvas->Width(), oldH = canvas->Height();
    if (w == oldW && h == oldH)
        return;
    SetFrame(BRect(frame.left, frame.top, frame.left + (w - 1), frame.top + (h - 1)));
    canvas->Resize(w, h);
    if (!fromUser && canvas->ServerId())
        kit::Server::Get().ResizeTo(
            canvas->ServerId(), canvas->Map().Side(w), canvas->Map().Side(h));
    // The top view follows all sides; its children follow their modes.
    canvas->Root()->ResizeBy(float(w - oldW), float(h - oldH));
    canvas->InvalidateAll();
    FrameResized(frame.Width(), frame.Height());
}

void BWindow::SetTitle(const char* t)
{
    if (!Lock())
        return;
    {
        kit::MutexLock lock(surfaceLock);
        title = t ? t : "";
        if (canvas->ServerId())
            kit::Server::Get().SetTitle(canvas->ServerId(), title.c_str());
    }
    Unlock();
}

void BWindow::NoteFront()
{
    if (!(flags & B_AVOID_FOCUS))
        frontStamp = kit::MonotonicNow();
}

void BWindow::Activate(bool a)
{
    if (!a || offscreen || IsHidden())
        return;
    kit::MutexLock lock(surfaceLock);
    if (canvas->ServerId())
        kit::Server::Get().Activate(canvas->ServerId());
    else
        activatePending = true; // shown, its surface not made yet
}

void BWindow::SetTransientFor(BWindow* owner)
{
    // The owner's surface id: ids are never given out twice, so one whose
    // window has gone names nothing.
    int32 ownerId = 0;
    if (owner != nullptr && owner != this && !owner->offscreen) {
        kit::MutexLock ownerLock(owner->surfaceLock);
        ownerId = owner->canvas->ServerId();
    }
    kit::MutexLock lock(surfaceLock);
    if (offscreen || ownerId == transientFor)
        return;
    transientFor = ownerId;
    if (canvas->ServerId())
        kit::Server::Get().SetTransientFor(canvas->ServerId(), ownerId);
}

void BWindow::SetIcon(const uint32* argb, int32 width, int32 height)
{
    StoreIcon(argb, width, height, true);
}

void BWindow::AddIcon(const uint32* argb, int32 width, int32 height)
{
    StoreIcon(argb, width, height, false);
}

void BWindow::StoreIcon(const uint32* argb, int32 width, int32 height, bool alone)
{
    if (!argb || width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide
        || offscreen)
        return;
    kit::MutexLock lock(surfaceLock);
    std::erase_if(icons, [&](const kit::IconImage& icon) {
        return alone || (icon.width == width && icon.height == height);
    });
    icons.push_back({width, height, std::vector<uint32>(argb, argb + size_t(width) * height)});
    // Kept for the surface, made at the first show, and for the next size.
    if (canvas->ServerId())
        SendIcon(canvas->Map().scale, canvas->ServerId(), icons);
}

bool BWindow::QuitRequested()
{
    return true;
}

void BWindow::Quit()
{
    if (!offscreen && !quitting.exchange(true)) {
        if ((flags & B_QUIT_ON_WINDOW_CLOSE) && be_app)
            be_app_messenger.SendMessage(B_QUIT_REQUESTED);
        ArmLoopTimer(pulseTimer, std::chrono::steady_clock::time_point::max());
        for (auto& p : popups)
            p->Hide();
        {
            kit::MutexLock lock(surfaceLock);
            if (canvas->ServerId()) {
                kit::Server::Get().DestroySurface(canvas->ServerId());
                canvas->SetServerId(0);
            }
        }
        // Off the idle list only once its surface is gone, so that a wait for
        // idle never ends with a closed window still on screen.
        kit::UnregisterWindow(this);
    }
    BLooper::Quit();
}

void BWindow::AddChild(BView* child, BView* before)
{
    canvas->Root()->AddChild(child, before);
}
bool BWindow::RemoveChild(BView* child)
{
    return canvas->Root()->RemoveChild(child);
}

BView* BWindow::FindView(const char* name) const
{
    return canvas->Root()->FindView(name);
}

BView* BWindow::FindView(BPoint where) const
{
    BView* v = ViewAt(canvas->Root(), where);
    return v == canvas->Root() ? nullptr : v;
}

BView* BWindow::ChildAt(int32 index) const
{
    return canvas->Root()->ChildAt(index);
}
int32 BWindow::CountChildren() const
{
    return canvas->Root()->CountChildren();
}

void BWindow::UpdateIfNeeded()
{
    canvas->Update();
    for (auto& p : popups)
        p->GetCanvas()->Update();
}

void BWindow::PresentAll()
{
    if (quitting || offscreen || !mappedOnce)
        return;
    canvas->Present();
    for (auto& p : popups)
        if (!p->IsHidden())
            p->GetCanvas()->Present();
}

void BWindow::Sync()
{
    if (offscreen)
        return;
    bool shown = false;
    const bool held = InOwnThread() || LockingThread() == kit::CurrentThreadId();
    if (held || Lock()) {
        PresentAll();
        shown = mappedOnce && !quitting;
        if (!held)
            Unlock();
    }
    // A round trip: what was presented has been taken in by the display.
    if (kit::Server* server = shown ? kit::Server::Current() : nullptr)
        server->Sync();
}

void BWindow::Flush()
{
    if (offscreen)
        return;
    if (InOwnThread() || LockingThread() == kit::CurrentThreadId())
        PresentAll();
    else
        ScheduleFlush();
}

bool BWindow::InOwnThread() const
{
    return started && Thread() == kit::CurrentThreadId();
}

void BWindow::ScheduleUpdate()
{
    if (!offscreen && !updatePosted.exchange(true))
        PostMessage(kMsgUpdate);
}

void BWindow::ScheduleFlush()
{
    // Drawing from outside asks for this on every call: it must not allocate.
    if (!offscreen && !flushPosted.exchange(true) && PostStanding(kMsgFlush) == B_BUSY)
        PostMessage(kMsgFlush);
}

void BWindow::ViewDetached(BView* view)
{
    if (focus == view)
        focus = nullptr;
    if (mouseView == view)
        mouseView = nullptr;
    if (captureView == view)
        captureView = nullptr;
    if (maskView == view)
        SetEventMask(nullptr, 0, 0);
}

void BWindow::SetEventMask(BView* view, uint32 mask, uint32 options)
{
    maskView = mask != 0 ? view : nullptr;
    eventMask = maskView ? mask : 0;
    eventOptions = maskView ? options : 0;
}

void BWindow::FrameMoved(BPoint)
{ }
void BWindow::FrameResized(float, float)
{ }
void BWindow::WindowActivated(bool)
{ }

void BWindow::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}
