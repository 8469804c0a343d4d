// BScreen: the screen the windows are on.
#pragma once

#include "support/Rect.h"
#include "support/SupportDefs.h"

struct screen_id
{
    int32 id;
};

inline constexpr screen_id B_MAIN_SCREEN_ID = {0};

class BWindow;

class KIT_EXPORT BScreen
{
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    explicit BScreen(BWindow* window);
    bool IsValid() const { return valid; }
    BRect Frame() const;
    // The kit's own: frame moved (never resized) to lie on this screen as
    // far as it fits; one larger than the screen keeps its top left on it,
    // so that a window's title bar and its frame's top can be reached.
    BRect KeepOnScreen(BRect frame) const { return KeepWithin(frame, Frame()); }
    static BRect KeepWithin(BRect frame, BRect screen);

private:
    // False just for an id other than B_MAIN_SCREEN_ID; Frame then gives a default BRect. The
    // window constructor sets it true.
    bool valid;
};
