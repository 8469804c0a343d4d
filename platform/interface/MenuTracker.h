// Runs the open menus of a menu bar: a popup per open menu, the pointer and
// the keys (through the window's event filter) fed to a MenuNavigator, and
// the chosen item invoked after every menu has closed. Window thread only.
// One menu bar of the process is open at a time: opening one asks the
// window of the one open before to close it (kMsgCloseMenus to its bar).
#pragma once

#include "interface/EventFilter.h"
#include "interface/MenuNavigator.h"
#include "support/Rect.h"

#include <vector>

class BMenu;
class BMenuItem;

namespace kit {

class Popup;

template <> struct MenuTraits<BMenu>
{
    static int32 Count(const BMenu* menu);
    static bool Selectable(const BMenu* menu, int32 index);
    static BMenu* Submenu(const BMenu* menu, int32 index);
    static bool IsRow(const BMenu* menu);
};

class MenuTracker : public EventFilter
{
public:
    // Sent to the root of a tracker that must close: "serial" (int64) is
    // the opening it was meant for, so that a late one closes nothing new.
    static constexpr uint32 kMsgCloseMenus = '_kCM';

    explicit MenuTracker(BMenu* root);
    ~MenuTracker() override;

    // Opens the root's item `index` (a title of the bar).
    void Open(int32 index);
    // Closes every open menu without invoking anything.
    void Close();
    // Closes the menus and lets go of the popups kept for reuse; before the
    // window goes.
    void Shutdown();
    bool IsOpen() const { return navigator.IsActive(); }
    // Serves kMsgCloseMenus.
    void CloseRequested(const BMessage* message);
    const MenuNavigator<BMenu>& Navigator() const { return navigator; }
    // The popup showing the menu at `level` (1 = the bar's menu), or null.
    Popup* PopupAt(int32 level) const;

    bool Filter(BMessage* event, Popup* popupOrNull) override;

    // Where a menu of `width` x `height` opens: under `anchor` (a title), or
    // beside it (a submenu next to its parent menu's frame), moved or flipped
    // to stay on `screen`.
    static BRect Place(float width, float height, BRect anchor, BRect screen, bool beside);

private:
    struct Hit
    {
        int32 level = -1;
        int32 index = -1;
    };
    Hit Locate(BPoint screenWhere) const;
    void Sync();
    void ClosePopupsFrom(size_t level);
    void Finish(MenuNavigator<BMenu>::Result result);

    BMenu* root;
    MenuNavigator<BMenu> navigator;
    struct OpenLevel
    {
        BMenu* menu;
        Popup* popup;
    };
    std::vector<OpenLevel> open; // open[i] shows navigator level i + 1
    std::vector<Popup*> spare;   // hidden, for the next menu to open
    bool filtering = false;
    int64 serial = 0;  // counts openings
    int32 grabbed = 0; // the surface that holds the pointer grab, or 0
};

} // namespace kit
