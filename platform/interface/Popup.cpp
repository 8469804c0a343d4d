/*
 * Ties a canvas with views and pixels to a server surface and to a client that posts the surface's
 * events to the owning window. Opening a popup builds all three and registers it with the owner;
 * closing destroys the surface and tells the owner. A server id of 0 on the canvas means that the
 * surface is gone. Frames are kept in points and mapped to device pixels for the server. The
 * pointer grab is separate and names the window's main surface.
 */
#include "interface/Popup.h"

#include "app/Message.h"
#include "interface/Canvas.h"
#include "interface/InternalEvents.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/Server.h"
#include "support/Pixels.h"

#include <algorithm>

namespace kit {

// Sends the popup's events to its window, marked with the popup's surface.
class PopupClient : public ServerClient
{
public:
    explicit PopupClient(Popup* p)
        : popup(p)
    { }
    void ServerEvent(std::unique_ptr<BMessage> msg) override
    {
        EventToPoints(msg.get(), popup->GetCanvas()->Map());
        msg->SetInternal(std::make_shared<const PopupSource>(popup->GetCanvas()->ServerId()));
        popup->Owner()->PostMessage(std::move(msg));
    }

private:
    Popup* popup;
};

Popup* Popup::Open(BWindow* owner, BRect screenFrame)
{
    if (!owner || owner->IsOffscreen())
        return nullptr;
    Popup* p = new Popup(owner, screenFrame);
    owner->PopupOpened(p);
    return p;
}

Popup::Popup(BWindow* o, BRect f)
    : owner(o)
    , frame(f)
{
    // A rect's right and bottom edges are inclusive, hence the - 1: a span of 100 from left 10
    // ends at 109.
    int w = PixelSpan(f.left, f.right), h = PixelSpan(f.top, f.bottom);
    frame.right = frame.left + w - 1;
    frame.bottom = frame.top + h - 1;
    const DeviceMap map{Server::Get().Scale()};
    canvas = std::make_unique<Canvas>(
        Canvas::Kind::Popup, owner, std::make_unique<Painter>(map.Side(w), map.Side(h)), map.scale);
    canvas->SetPopup(this);
    canvas->SetScreenOrigin(frame.LeftTop());
    client = std::make_unique<PopupClient>(this);
    SurfaceSpec spec;
    spec.frame = DeviceFrame(map, frame);
    spec.kind = SurfaceKind::Popup;
    spec.owner = owner->MainCanvas()->ServerId();
    spec.resizable = false;
    canvas->SetServerId(Server::Get().CreateSurface(spec, client.get()));
    canvas->InvalidateAll();
}

Popup::~Popup()
{
    // Close sets the id to 0, so a popup closed earlier doesn't destroy its surface twice.
    if (canvas->ServerId())
        Server::Get().DestroySurface(canvas->ServerId());
    canvas->SetServerId(0);
}

BView* Popup::RootView() const
{
    return canvas->Root();
}

void Popup::MoveTo(BPoint where)
{
    frame.OffsetTo(where);
    canvas->SetScreenOrigin(where);
    if (canvas->ServerId())
        Server::Get().MoveTo(
            canvas->ServerId(), canvas->Map().Lo(Px(where.x)), canvas->Map().Lo(Px(where.y)));
}

void Popup::ResizeTo(float width, float height)
{
    int w = PixelSpan(0, width), h = PixelSpan(0, height);
    // Taken before the frame changes, as the root view is resized by a difference: from width 99
    // to a span of 120, dw is 119 - 99 = 20.
    float dw = (w - 1) - frame.Width(), dh = (h - 1) - frame.Height();
    frame.right = frame.left + w - 1;
    frame.bottom = frame.top + h - 1;
    canvas->Resize(w, h);
    canvas->Root()->ResizeBy(dw, dh);
    canvas->InvalidateAll();
    if (canvas->ServerId())
        Server::Get().ResizeTo(canvas->ServerId(), canvas->Map().Side(w), canvas->Map().Side(h));
}

void Popup::Show()
{
    if (shown || closed)
        return;
    shown = true;
    // Draw before it appears, so it never shows blank.
    canvas->Update();
    // Marks the whole buffer, not just what Update drew; the last row and column are inclusive.
    canvas->GetPainter().MarkChanged(
        {0, 0, canvas->GetPainter().Width() - 1, canvas->GetPainter().Height() - 1});
    canvas->Present();
    Server::Get().Show(canvas->ServerId());
}

void Popup::Hide()
{
    if (!shown)
        return;
    shown = false;
    Server::Get().Hide(canvas->ServerId());
}

void Popup::Close()
{
    if (closed)
        return;
    Hide();
    closed = true;
    if (canvas->ServerId())
        Server::Get().DestroySurface(canvas->ServerId());
    canvas->SetServerId(0);
    owner->PopupClosed(this);
}

void PointerGrab::Take(BWindow* window)
{
    // A grab already held stays with its first window, even when another window is passed.
    if (surface != 0 || window == nullptr || window->IsOffscreen())
        return;
    surface = window->MainCanvas()->ServerId();
    if (surface != 0)
        Server::Get().GrabPointer(surface);
}

void PointerGrab::Release()
{
    if (surface == 0)
        return;
    // Without a current server there is nothing to release, and the grab is just forgotten.
    if (Server* server = Server::Current())
        server->ReleaseGrab(surface);
    surface = 0;
}

} // namespace kit
