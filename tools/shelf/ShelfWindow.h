// ShelfWindow: the Shelf program's one window, a shelf over its whole area.
#pragma once

#include "ShelfStore.h"

#include "interface/Window.h"

class HostShelf;

class ShelfWindow : public BWindow
{
public:
    ShelfWindow(BRect frame, ShelfStore store);
    ~ShelfWindow() override;

    HostShelf* Shelf() const { return shelf; }
    bool QuitRequested() override;

private:
    HostShelf* shelf;
};
