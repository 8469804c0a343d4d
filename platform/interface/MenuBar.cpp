/*
 * Makes a menu bar the entry point to its window's menus: clicks and shortcut characters arrive
 * here, while the tracker opens, follows and closes the popups. Attaching sizes the bar, may make
 * it the window's key menu bar and installs the shortcut filter; detaching shuts the tracker down
 * first, because that still needs the window, and then undoes the rest. Requests to close or to
 * scroll come back to the bar as messages and are handed on to the tracker.
 */
#include "interface/MenuBar.h"

#include "app/KeyInfo.h"
#include "app/Message.h"
#include "interface/MenuItem.h"
#include "interface/MenuLook.h"
#include "interface/MenuTracker.h"
#include "interface/Window.h"

#include <cctype>

using kit::MenuLook;

// Sees the window's key presses while no menu is open: Ctrl (or Alt, the
// command key) with an item's shortcut character invokes that item.
class BMenuBar::ShortcutFilter : public kit::EventFilter
{
public:
    explicit ShortcutFilter(BMenuBar* bar)
        : bar(bar)
    { }
    // Leaves keys alone while a menu is open, since the tracker's own filter handles them then.
    // Only one-byte strings count, so a character that takes two bytes in UTF-8, such as é,
    // matches no shortcut.
    bool Filter(BMessage* event, kit::Popup*) override
    {
        if (event->what != B_KEY_DOWN || bar->IsTracking())
            return false;
        int32 mods = 0;
        const char* bytes = nullptr;
        if (event->FindInt32("modifiers", &mods) != B_OK
            || (mods & (B_CONTROL_KEY | B_COMMAND_KEY)) == 0
            || event->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == 0
            || bytes[1] != 0)
            return false;
        return bar->InvokeShortcut(bytes[0]);
    }

private:
    BMenuBar* bar;
};

namespace {

// Searches depth first in item order and returns the first match; a disabled menu is skipped with
// everything under it. Case is ignored, so 's' finds an item with 'S'. The casts keep negative
// char values away from tolower, which is undefined for them.
BMenuItem* FindShortcut(BMenu* menu, char key)
{
    if (!menu->IsEnabled())
        return nullptr;
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem* item = menu->ItemAt(i);
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = FindShortcut(item->Submenu(), key))
                return found;
        } else if (item->Shortcut() != 0 && item->IsEnabled()
            && std::tolower(static_cast<unsigned char>(item->Shortcut()))
                == std::tolower(static_cast<unsigned char>(key))) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

BMenuBar::BMenuBar(
    BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout, resizeToFit)
    , tracker(std::make_unique<kit::MenuTracker>(this))
    , shortcuts(std::make_unique<ShortcutFilter>(this))
{ }

// Closes the popups while the bar is still whole. The tracker's destructor calls Close once more,
// which then finds nothing open.
BMenuBar::~BMenuBar()
{
    tracker->Close();
}

// True means that an item was found, whatever its Invoke returned. Radio mode is asked of the menu
// that holds the item, often a submenu, not of the bar.
bool BMenuBar::InvokeShortcut(char key)
{
    if (key == 0)
        return false;
    BMenuItem* item = FindShortcut(this, key);
    if (item == nullptr)
        return false;
    if (item->Menu()->IsRadioMode())
        item->SetMarked(true);
    item->Invoke();
    return true;
}

void BMenuBar::AttachedToWindow()
{
    BMenu::AttachedToWindow();
    if (ResizesToFit()) {
        float width, height;
        GetPreferredSize(&width, &height);
        float across
            = Parent() != nullptr ? Parent()->Bounds().Width() : Window()->Bounds().Width();
        MoveTo(Frame().left, Frame().top);
        // Width() is one less than the number of pixels: in a parent 400 pixels wide it is 399, so
        // a bar at left 10 is resized to 389 and ends at the last pixel. The preferred sizes are
        // pixel counts, hence the - 1.
        ResizeTo(Layout() == B_ITEMS_IN_ROW ? across - Frame().left : width - 1, height - 1);
    }
    // The first bar attached becomes the key menu bar; later ones leave it in place.
    if (Window()->KeyMenuBar() == nullptr)
        Window()->SetKeyMenuBar(this);
    Window()->AddEventFilter(shortcuts.get());
}

void BMenuBar::DetachedFromWindow()
{
    // Must run before the base class detaches: the tracker reaches the window through this view to
    // remove its filter and timer.
    tracker->Shutdown();
    if (Window() != nullptr) {
        Window()->RemoveEventFilter(shortcuts.get());
        // Another bar may hold this role, so it is cleared only when it is this one's.
        if (Window()->KeyMenuBar() == this)
            Window()->SetKeyMenuBar(nullptr);
    }
    BMenu::DetachedFromWindow();
}

bool BMenuBar::IsTracking() const
{
    return tracker->IsOpen();
}

void BMenuBar::OpenMenu(int32 index)
{
    tracker->Open(index);
}

void BMenuBar::MouseDown(BPoint where)
{
    int32 index = IndexAt(where);
    if (index >= 0)
        tracker->Open(index);
}

void BMenuBar::WindowActivated(bool active)
{
    // Another window (of this program or another) took the keyboard.
    if (!active)
        tracker->Close();
    BMenu::WindowActivated(active);
}

void BMenuBar::MessageReceived(BMessage* message)
{
    // A close request comes from another tracker that opened its menus, a scroll step from this
    // tracker's timer. Both come as messages so that the work is done in this window's loop.
    if (message->what == kit::MenuTracker::kMsgCloseMenus)
        tracker->CloseRequested(message);
    else if (message->what == kit::MenuTracker::kMsgScrollStep)
        tracker->ScrollStep();
    else
        BMenu::MessageReceived(message);
}

void BMenuBar::Draw(BRect updateRect)
{
    // The items go first, as their background fill could cover the two edge lines.
    BMenu::Draw(updateRect);
    // A light line along the top and a shadow along the bottom set the bar
    // off from the window's contents.
    BRect bounds = Bounds();
    SetHighColor(MenuLook::kLight);
    StrokeLine(BPoint(bounds.left, bounds.top), BPoint(bounds.right, bounds.top));
    SetHighColor(MenuLook::kShadow);
    StrokeLine(BPoint(bounds.left, bounds.bottom), BPoint(bounds.right, bounds.bottom));
}
