// Runs the open menus of a menu bar: a popup per open menu, the pointer and
// the keys (through the window's event filter) fed to a MenuNavigator, and
// the chosen item invoked after every menu has closed. Window thread only.
// One menu bar of the process is open at a time: opening one asks the
// window of the one open before to close it (kMsgCloseMenus to its bar).
#pragma once

#include "interface/EventFilter.h"
#include "interface/MenuNavigator.h"
#include "interface/Popup.h"
#include "support/Rect.h"

#include <vector>

class BMenu;
class BMenuItem;
class BView;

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
    // Sent to the root of a tracker that must close, with the opening it
    // was meant for (kit::CloseMenus).
    static constexpr uint32 kMsgCloseMenus = '_kCM';
    // Sent to the root while the pointer rests on a scroll arrow: one step.
    static constexpr uint32 kMsgScrollStep = '_kSS';
    // The height of the arrow areas at the ends of a menu taller than the
    // screen, and how far one step or one notch of the wheel scrolls it.
    static constexpr float kScrollArea = 16;
    static constexpr float kScrollStep = 20;
    static constexpr float kWheelStep = 3 * kScrollStep;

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
    // Serves kMsgScrollStep.
    void ScrollStep();
    // How far the menu at `level` is scrolled (0: its top shows), and how
    // far it can be; both 0 for a menu that fits.
    float ScrollOffset(int32 level) const;
    float MaxScrollOffset(int32 level) const;
    const MenuNavigator<BMenu>& Navigator() const { return navigator; }
    // The popup showing the menu at `level` (1 = the bar's menu), or null.
    Popup* PopupAt(int32 level) const;

    bool Filter(BMessage* event, Popup* popupOrNull) override;

    // Where a menu of `width` x `height` opens: under `anchor` (a title), or
    // beside it (a submenu next to its parent menu's frame), moved or flipped
    // to stay on `screen`. A title's menu goes on the side of it with room,
    // or the roomier side, never over the title; one taller than its room
    // gets the room's height, and scrolls.
    static BRect Place(float width, float height, BRect anchor, BRect screen, bool beside);

private:
    struct Hit
    {
        int32 level = -1;
        int32 index = -1;
        int32 scroll = 0; // -1, +1: on the arrow area at the top, the bottom
    };
    Hit Locate(BPoint screenWhere) const;
    void Sync();
    // Scrolls the menu at open[index] by dy (clamped), or so that its
    // highlighted item shows.
    void ScrollBy(size_t index, float dy);
    void ShowHighlighted(size_t index);
    void SetScrolling(int32 level, int32 direction);
    void ClosePopupsFrom(size_t level);
    void Finish(MenuNavigator<BMenu>::Result result);

    BMenu* root;
    MenuNavigator<BMenu> navigator;
    struct OpenLevel
    {
        BMenu* menu;
        Popup* popup;
        float offset = 0;                      // scrolled this far down
        float maxOffset = 0;                   // 0: it fits, no arrows
        BView* arrows[2] = {nullptr, nullptr}; // top, bottom; owned by the popup
    };
    std::vector<OpenLevel> open; // open[i] shows navigator level i + 1
    std::vector<Popup*> spare;   // hidden, for the next menu to open
    bool filtering = false;
    int64 serial = 0; // counts openings
    PointerGrab grab;
    // The arrow the pointer rests on, stepping on a timer of the window.
    int32 scrollLevel = -1;
    int32 scrollDirection = 0;
    uint32 scrollTimer = 0;
};

} // namespace kit
