// kit::Popup is a surface that a window owns for menus: a root view whose
// drawing goes to the popup's own buffer, shown above other windows (an
// override-redirect popup window on X11). Its input arrives in the
// owning window's thread and goes to the popup's views, after the window's
// event filters. Create, use and close it in the owning window's thread.
#pragma once

#include "support/Rect.h"
#include "support/SupportDefs.h"

#include <memory>

class BView;
class BWindow;

namespace kit {

class Canvas;
class PopupClient;

class Popup
{
public:
    // The owner keeps the popup; the pointer stays good until Close and the
    // end of the message being served then.
    static Popup* Open(BWindow* owner, BRect screenFrame);
    ~Popup();

    BView* RootView() const;
    BWindow* Owner() const { return owner; }
    BRect Frame() const { return frame; }
    void MoveTo(BPoint screenWhere);
    void ResizeTo(float width, float height);
    void Show();
    void Hide();
    bool IsHidden() const { return !shown; }
    void Close();
    bool IsClosed() const { return closed; }
    Canvas* GetCanvas() const { return canvas.get(); }

private:
    Popup(BWindow* owner, BRect frame);
    BWindow* owner;
    BRect frame;
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<PopupClient> client;
    bool shown = false;
    bool closed = false;
};

// The pointer and keyboard grab an open menu holds for its window, so that a
// click anywhere (in another program's window too) reaches the menu.
class PointerGrab
{
public:
    PointerGrab() = default;
    PointerGrab(const PointerGrab&) = delete;
    PointerGrab& operator=(const PointerGrab&) = delete;
    ~PointerGrab() { Release(); }
    // Takes it for window's surface, unless held already.
    void Take(BWindow* window);
    void Release();
    bool Held() const { return surface != 0; }

private:
    int32 surface = 0;
};

} // namespace kit
