#include "ShelfWindow.h"

#include "HostShelf.h"

#include "app/AppDefs.h"
#include "app/Application.h"
#include "app/Message.h"
#include "interface/ReplicantMenu.h"
#include "interface/Screen.h"
#include "interface/View.h"

#include <memory>

namespace {
constexpr rgb_color kShelfColor = {216, 216, 216, 255};

// The widget's background: a right click offers Close, as a widget has no
// frame to close it by.
class WidgetBackground : public BView
{
public:
    explicit WidgetBackground(BRect frame)
        : BView(frame, "ShelfView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    { }
    void MouseDown(BPoint where) override
    {
        int32 buttons = 0;
        if (BMessage* m = Window()->CurrentMessage())
            m->FindInt32("buttons", &buttons);
        if ((buttons & B_SECONDARY_MOUSE_BUTTON) == 0)
            return;
        BWindow* window = Window();
        menu = std::make_unique<BReplicantMenu>(window, ConvertToScreen(where),
            std::vector<BReplicantMenuItem>{
                {"Close", [window] { window->PostMessage(B_QUIT_REQUESTED); }}},
            true);
    }

private:
    std::unique_ptr<BReplicantMenu> menu;
};
} // namespace

ShelfWindow::ShelfWindow(BRect frame, ShelfStore store, bool widget)
    : BWindow(frame, "Shelf", widget ? B_DESKTOP_WIDGET_WINDOW : B_TITLED_WINDOW, 0)
    , widget(widget)
{
    Lock();
    BView* container = widget ? new WidgetBackground(Bounds())
                              : new BView(Bounds(), "ShelfView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    container->SetViewColor(kShelfColor);
    AddChild(container);
    shelf = new HostShelf(container, std::move(store));
    shelf->Restore();
    BRect saved;
    if (widget && shelf->SavedFrame(&saved)) {
        MoveTo(saved.LeftTop());
        ResizeTo(saved.Width(), saved.Height());
    }
    // Saved on another screen, or at another scale: where it can be reached.
    MoveTo(BScreen().KeepOnScreen(Frame()).LeftTop());
    Unlock();
}

void ShelfWindow::FrameMoved(BPoint)
{
    // Frame gives place and size together, where the argument has only the place.
    if (widget)
        shelf->KeepFrame(Frame());
}

void ShelfWindow::FrameResized(float, float)
{
    if (widget)
        shelf->KeepFrame(Frame());
}

ShelfWindow::~ShelfWindow()
{
    // The replicants go with the shelf, before the window's other views.
    delete shelf;
}

bool ShelfWindow::QuitRequested()
{
    if (be_app != nullptr)
        be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}
