// kit::ReplicantMenu: the small pop-up menu of a replicant's dragger
// ("About", "Remove Replicant"); BReplicantMenu, the same for programs. A popup of the dragger's
// window, tracked through the window's event filter: release or click on an entry chooses it; a
// click elsewhere or Escape closes it. Window thread only.
#pragma once

#include "interface/EventFilter.h"
#include "interface/Popup.h"
#include "support/Rect.h"
#include "support/SupportDefs.h"

#include <functional>
#include <string>
#include <vector>

#include <memory>

class BWindow;

// An entry of the menu: its label and what choosing it does.
struct BReplicantMenuItem
{
    std::string label;
    std::function<void()> action;
};

namespace kit {

class MenuPanel;
class Popup;

class ReplicantMenu : public EventFilter
{
public:
    using Item = BReplicantMenuItem;

    // Opens at screenWhere (its top-left corner), kept on the screen.
    // buttonHeld: opened by a press whose release is still to come.
    ReplicantMenu(BWindow* window, BPoint screenWhere, std::vector<Item> items, bool buttonHeld);
    ~ReplicantMenu() override;

    bool IsOpen() const { return popup != nullptr; }
    void Close();
    BRect ItemFrame(int32 index) const; // screen coordinates

    bool Filter(BMessage* event, Popup* popupOrNull) override;

private:
    friend class MenuPanel;
    // The entry under a screen point, or -1.
    int32 ItemAt(BPoint screenWhere) const;
    void Highlight(int32 index);
    void Choose(int32 index);

    BWindow* window;
    Popup* popup = nullptr;
    std::vector<Item> items;
    BPoint openedAt;
    float itemHeight = 0;
    int32 highlighted = -1;
    PointerGrab grab;
    bool released = false;
};

} // namespace kit

// The same menu for a program's own views (a shelf's window, say): open
// while the object lives, or until an entry is chosen or it is closed.
class KIT_EXPORT BReplicantMenu
{
public:
    BReplicantMenu(BWindow* window, BPoint screenWhere, std::vector<BReplicantMenuItem> items,
        bool buttonHeld);
    ~BReplicantMenu();

private:
    std::unique_ptr<kit::ReplicantMenu> menu;
};
