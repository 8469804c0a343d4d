#include "interface/MenuTracker.h"

#include "app/Message.h"
#include "app/Messenger.h"
#include "interface/Canvas.h"
#include "interface/Menu.h"
#include "interface/MenuItem.h"
#include "interface/Popup.h"
#include "interface/Screen.h"
#include "interface/Window.h"
#include "server/Server.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kit {

int32 MenuTraits<BMenu>::Count(const BMenu* menu)
{
    return menu->CountItems();
}

bool MenuTraits<BMenu>::Selectable(const BMenu* menu, int32 index)
{
    BMenuItem* item = menu->ItemAt(index);
    return item != nullptr && item->IsEnabled();
}

BMenu* MenuTraits<BMenu>::Submenu(const BMenu* menu, int32 index)
{
    return Selectable(menu, index) ? menu->SubmenuAt(index) : nullptr;
}

bool MenuTraits<BMenu>::IsRow(const BMenu* menu)
{
    return menu->Layout() == B_ITEMS_IN_ROW;
}

namespace {

// The tracker whose menus are open, and how to reach its window.
struct OpenTracker
{
    std::mutex lock;
    MenuTracker* tracker = nullptr;
    BMessenger messenger;
    int64 serial = 0;
};

OpenTracker& TheOpen()
{
    static OpenTracker* open = new OpenTracker; // window threads use it at exit
    return *open;
}

} // namespace

MenuTracker::MenuTracker(BMenu* root)
    : root(root)
{ }

MenuTracker::~MenuTracker()
{
    Close();
}

BRect MenuTracker::Place(float width, float height, BRect anchor, BRect screen, bool beside)
{
    BRect r;
    if (beside) {
        // To the right of the parent menu, or to its left when it does not fit.
        r = BRect(anchor.right + 1, anchor.top, anchor.right + width, anchor.top + height - 1);
        if (r.right > screen.right)
            r.OffsetTo(anchor.left - width, r.top);
        if (r.bottom > screen.bottom)
            r.OffsetBy(0, screen.bottom - r.bottom);
    } else {
        // Under the title, or above it when there is no room below.
        r = BRect(anchor.left, anchor.bottom + 1, anchor.left + width - 1, anchor.bottom + height);
        if (r.right > screen.right)
            r.OffsetBy(screen.right - r.right, 0);
        if (r.bottom > screen.bottom) {
            if (anchor.top - height >= screen.top)
                r.OffsetTo(r.left, anchor.top - height);
            else
                r.OffsetBy(0, screen.bottom - r.bottom);
        }
    }
    // Whatever else happens, the top-left corner stays on screen.
    if (r.left < screen.left)
        r.OffsetTo(screen.left, r.top);
    if (r.top < screen.top)
        r.OffsetTo(r.left, screen.top);
    return r;
}

void MenuTracker::Open(int32 index)
{
    BWindow* window = root->Window();
    if (window == nullptr || !MenuTraits<BMenu>::Selectable(root, index))
        return;
    if (!navigator.IsActive()) {
        navigator.Start(root);
        serial++;
        OpenTracker& o = TheOpen();
        std::lock_guard guard(o.lock);
        if (o.tracker != nullptr && o.tracker != this) {
            BMessage close(kMsgCloseMenus);
            close.AddInt64("serial", o.serial);
            o.messenger.SendMessage(&close);
        }
        o.tracker = this;
        o.messenger = BMessenger(root, window);
        o.serial = serial;
    }
    if (grabbed == 0) {
        // A click anywhere, in another program's window too, closes the
        // menus: they take the pointer and the keys while open.
        grabbed = window->MainCanvas()->ServerId();
        if (grabbed != 0)
            Server::Get().GrabPointer(grabbed);
    }
    navigator.Hover(0, index);
    if (!filtering) {
        window->AddEventFilter(this);
        filtering = true;
    }
    Sync();
}

void MenuTracker::CloseRequested(const BMessage* message)
{
    int64 meant = -1;
    if (message->FindInt64("serial", &meant) == B_OK && meant == serial && IsOpen())
        Close();
}

void MenuTracker::Close()
{
    {
        OpenTracker& o = TheOpen();
        std::lock_guard guard(o.lock);
        if (o.tracker == this) {
            o.tracker = nullptr;
            o.messenger = BMessenger();
        }
    }
    if (grabbed != 0) {
        if (Server* server = Server::Current())
            server->ReleaseGrab(grabbed);
        grabbed = 0;
    }
    navigator.Stop();
    ClosePopupsFrom(0);
    root->SetHighlighted(-1);
    if (filtering) {
        if (BWindow* window = root->Window())
            window->RemoveEventFilter(this);
        filtering = false;
    }
}

void MenuTracker::Shutdown()
{
    Close();
    for (Popup* popup : spare)
        popup->Close();
    spare.clear();
}

Popup* MenuTracker::PopupAt(int32 level) const
{
    return level >= 1 && level <= static_cast<int32>(open.size()) ? open[level - 1].popup : nullptr;
}

void MenuTracker::ClosePopupsFrom(size_t level)
{
    while (open.size() > level) {
        OpenLevel last = open.back();
        open.pop_back();
        last.menu->SetHighlighted(-1);
        // The menu outlives its popup: take it out. The popup is hidden and
        // kept for the next menu: X servers take a window destroyed just
        // after it was mapped badly (events for it may still be on the way).
        last.menu->RemoveSelf();
        last.popup->Hide();
        spare.push_back(last.popup);
    }
}

void MenuTracker::Sync()
{
    const auto& levels = navigator.Levels();
    if (levels.empty()) {
        Close();
        return;
    }
    // Keep the popups that still show the right menus, close the rest.
    size_t keep = 0;
    while (
        keep < open.size() && keep + 1 < levels.size() && open[keep].menu == levels[keep + 1].menu)
        keep++;
    ClosePopupsFrom(keep);

    BWindow* window = root->Window();
    BRect screen = BScreen().Frame();
    for (size_t level = open.size() + 1; level < levels.size(); level++) {
        BMenu* menu = levels[level].menu;
        BMenu* parent = levels[level - 1].menu;
        BMenuItem* item = parent->ItemAt(levels[level - 1].highlighted);
        if (item == nullptr)
            break;
        float width, height;
        menu->SetMaxContentHeight(screen.Height() + 1);
        menu->GetPreferredSize(&width, &height);
        bool beside = parent->Layout() != B_ITEMS_IN_ROW;
        BRect anchor = parent->ConvertToScreen(item->Frame());
        if (beside) {
            BRect parentFrame = parent->ConvertToScreen(parent->Bounds());
            anchor.left = parentFrame.left;
            anchor.right = parentFrame.right;
            anchor.top -= 1; // line the first item up with the parent's item
        }
        BRect frame = Place(width, height, anchor, screen, beside);
        Popup* popup = nullptr;
        if (!spare.empty()) {
            popup = spare.back();
            spare.pop_back();
            popup->MoveTo(frame.LeftTop());
            popup->ResizeTo(frame.Width(), frame.Height());
        } else {
            popup = Popup::Open(window, frame);
        }
        if (popup == nullptr)
            break;
        menu->MoveTo(0, 0);
        menu->ResizeTo(width - 1, height - 1);
        popup->RootView()->AddChild(menu);
        open.push_back({menu, popup});
    }
    for (size_t level = 0; level < levels.size(); level++)
        levels[level].menu->SetHighlighted(levels[level].highlighted);
    // Shown last, so that a new popup's first picture has its highlight.
    for (const OpenLevel& shown : open)
        shown.popup->Show();
}

MenuTracker::Hit MenuTracker::Locate(BPoint where) const
{
    for (size_t i = open.size(); i-- > 0;) {
        BMenu* menu = open[i].menu;
        BRect frame = menu->ConvertToScreen(menu->Bounds());
        if (frame.Contains(where))
            return {static_cast<int32>(i + 1), menu->IndexAt(menu->ConvertFromScreen(where))};
    }
    BRect bar = root->ConvertToScreen(root->Bounds());
    if (bar.Contains(where))
        return {0, root->IndexAt(root->ConvertFromScreen(where))};
    return {};
}

void MenuTracker::Finish(MenuNavigator<BMenu>::Result result)
{
    if (result.outcome == MenuNavigator<BMenu>::Outcome::CloseAll) {
        Close();
        return;
    }
    if (result.outcome != MenuNavigator<BMenu>::Outcome::Invoke)
        return;
    BMenu* menu = result.menu;
    BMenuItem* item = menu->ItemAt(result.index);
    // Every menu closes before the command runs, so that what it does (an
    // alert, a new window) finds no popup in the way.
    Close();
    if (item == nullptr)
        return;
    if (menu->IsRadioMode())
        item->SetMarked(true);
    item->Invoke();
}

bool MenuTracker::Filter(BMessage* event, Popup*)
{
    if (!navigator.IsActive())
        return false;
    BPoint where;
    switch (event->what) {
    case B_MOUSE_MOVED: {
        if (event->FindPoint("screen_where", &where) != B_OK)
            return true;
        Hit hit = Locate(where);
        if (hit.level >= 0) {
            navigator.Hover(hit.level, hit.index);
            Sync();
        }
        return true;
    }
    case B_MOUSE_DOWN: {
        if (event->FindPoint("screen_where", &where) != B_OK)
            return true;
        Hit hit = Locate(where);
        if (hit.level < 0) {
            // A click outside every menu only closes them.
            Close();
        } else if (hit.level == 0) {
            if (hit.index >= 0 && hit.index == navigator.Levels().front().highlighted)
                Close(); // the open title again: a toggle
            else if (hit.index >= 0)
                Open(hit.index);
        } else {
            navigator.Hover(hit.level, hit.index);
            Sync();
        }
        return true;
    }
    case B_MOUSE_UP: {
        if (event->FindPoint("screen_where", &where) != B_OK)
            return true;
        Hit hit = Locate(where);
        if (hit.level >= 1)
            Finish(navigator.Release(hit.level, hit.index));
        return true;
    }
    case B_KEY_DOWN: {
        const char* bytes = nullptr;
        if (event->FindString("bytes", &bytes) == B_OK && bytes != nullptr && bytes[0] != 0
            && bytes[1] == 0) {
            auto result = navigator.Key(bytes[0]);
            if (result.outcome == MenuNavigator<BMenu>::Outcome::None)
                Sync();
            else
                Finish(result);
        }
        return true;
    }
    case B_KEY_UP:
    case B_MOUSE_WHEEL_CHANGED:
        return true;
    default:
        return false;
    }
}

} // namespace kit
