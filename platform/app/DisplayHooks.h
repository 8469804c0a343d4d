// How the application side reaches the display without depending on the
// layers above it: the server side implements DisplayHooks and installs it
// (SetDisplayHooks) when it starts its server, and installs the opener when
// it loads; the interface side installs the front-window hook. With nothing
// installed the calls go nowhere, so an application runs without windows.
#pragma once

#include "support/SupportDefs.h"

namespace kit {

class DisplayHooks
{
public:
    virtual ~DisplayHooks() = default;
    // cursor: B_HAND_CURSOR, B_CURSOR_SYSTEM_DEFAULT (see StandardCursorOf)
    // or the bytes of an application cursor.
    virtual void SetCursor(const void* cursor) = 0;
};

void SetDisplayHooks(DisplayHooks* hooks);
DisplayHooks* GetDisplayHooks();

// Opens the display now: B_OK, or B_ERROR once it has said on stderr why
// the display cannot be opened (the program then ends); B_OK where no
// display side is linked in.
status_t OpenDisplay();
// Installed by the display side when it loads.
void SetDisplayOpener(status_t (*open)());
// Called by the display side, from its own thread, when the connection to
// the display is lost (it has said so on stderr): the application quits,
// and its Run returns B_ERROR for the program to end with.
void DisplayLost();
bool IsDisplayLost();
// What the running copy of a single-launch application does when it is
// started again: brings its frontmost window forward with the focus. The
// interface side installs it with its first window; until then it does
// nothing. Safe from any thread.
void SetFrontWindowHook(void (*activate)());
void ActivateFrontWindow();

enum class StandardCursor { None, Default, Hand };
// Which standard cursor a cursor pointer is, None for application data.
StandardCursor StandardCursorOf(const void* cursor);
// The cursor the application last set (for a server that starts later).
const void* CurrentCursor();
// Records the cursor BApplication::SetCursor was given.
void NoteCursor(const void* cursor);

} // namespace kit

KIT_EXPORT extern const void* const B_HAND_CURSOR;
KIT_EXPORT extern const void* const B_CURSOR_SYSTEM_DEFAULT;
