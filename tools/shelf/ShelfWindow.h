// ShelfWindow: the Shelf program's one window, a shelf over its whole area.
// As a desktop widget it has no frame, sits below other windows, and keeps
// its place and size with its replicants; a right click on its background
// offers Close.
#pragma once

#include "ShelfStore.h"

#include "interface/Window.h"

class HostShelf;

class ShelfWindow : public BWindow
{
public:
    ShelfWindow(BRect frame, ShelfStore store, bool widget = false);
    ~ShelfWindow() override;

    HostShelf* Shelf() const { return shelf; }
    bool QuitRequested() override;
    void FrameMoved(BPoint where) override;
    void FrameResized(float width, float height) override;

private:
    HostShelf* shelf;
    bool widget;
};
