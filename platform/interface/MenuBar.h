// The row of menu titles along the top of a window; a click on a title opens
// its menu as a popup under it, tracked by the window's own thread.
#pragma once

#include "interface/EventFilter.h"
#include "interface/Menu.h"

#include <memory>

namespace kit {
class MenuTracker;
}

class KIT_EXPORT BMenuBar : public BMenu
{
public:
    // With resizeToFit the bar takes its window's width and the height its
    // font needs (20 pixels for the 12-point plain font).
    BMenuBar(BRect frame, const char* name,
        uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
        menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    ~BMenuBar() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void WindowActivated(bool active) override;
    void MessageReceived(BMessage* message) override;

    // Opens the menu of title `index` as if it had been clicked.
    void OpenMenu(int32 index);
    // Whether a menu of the bar is open.
    bool IsTracking() const;
    kit::MenuTracker* Tracker() const { return tracker.get(); }

    // Invokes the enabled item (in any menu of the bar) whose shortcut is
    // `key`; true when there was one.
    bool InvokeShortcut(char key);

private:
    class ShortcutFilter;
    std::unique_ptr<kit::MenuTracker> tracker;
    std::unique_ptr<ShortcutFilter> shortcuts;
};
