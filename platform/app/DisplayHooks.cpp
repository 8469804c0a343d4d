/*
 * Holds the process-wide links to the display and the last noted cursor. Each is an atomic
 * pointer, so one thread can install it while another reads it without a lock. The hooks object is
 * stored as a bare pointer and not owned here.
 */
#include "app/DisplayHooks.h"

#include <atomic>

namespace {

std::atomic<kit::DisplayHooks*> installedHooks{nullptr};
std::atomic<status_t (*)()> displayOpener{nullptr};
// Only the addresses of these two identify the standard cursors; their equal values are never
// read.
const char handCursor = 0;
const char defaultCursor = 0;
std::atomic<const void*> currentCursor{&defaultCursor};
std::atomic<void (*)()> frontWindowHook{nullptr};

} // namespace

const void* const B_HAND_CURSOR = &handCursor;
const void* const B_CURSOR_SYSTEM_DEFAULT = &defaultCursor;

namespace kit {

void SetFrontWindowHook(void (*activate)())
{
    frontWindowHook = activate;
}

void ActivateFrontWindow()
{
    // One load into a local, so the pointer tested is the one called even if another thread
    // replaces the hook.
    if (auto activate = frontWindowHook.load())
        activate();
}

void SetDisplayHooks(DisplayHooks* hooks)
{
    installedHooks = hooks;
}

DisplayHooks* GetDisplayHooks()
{
    return installedHooks;
}

status_t OpenDisplay()
{
    if (status_t(*open)() = displayOpener.load())
        return open();
    return B_OK;
}

void SetDisplayOpener(status_t (*open)())
{
    displayOpener = open;
}

StandardCursor StandardCursorOf(const void* cursor)
{
    if (cursor == &handCursor)
        return StandardCursor::Hand;
    if (cursor == &defaultCursor)
        return StandardCursor::Default;
    return StandardCursor::None;
}

const void* CurrentCursor()
{
    return currentCursor;
}

void NoteCursor(const void* cursor)
{
    currentCursor = cursor;
}

} // namespace kit
