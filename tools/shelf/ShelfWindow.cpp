#include "ShelfWindow.h"

#include "HostShelf.h"

#include "app/AppDefs.h"
#include "app/Application.h"
#include "interface/View.h"

namespace {
constexpr rgb_color kShelfColor = {216, 216, 216, 255};
}

ShelfWindow::ShelfWindow(BRect frame, ShelfStore store)
    : BWindow(frame, "Shelf", B_TITLED_WINDOW, 0)
{
    Lock();
    BView* container = new BView(Bounds(), "ShelfView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    container->SetViewColor(kShelfColor);
    AddChild(container);
    shelf = new HostShelf(container, std::move(store));
    shelf->Restore();
    Unlock();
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
