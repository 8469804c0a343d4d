/*
 * Runs the popups of one root menu, usually a bar, from the first opened title until everything
 * closes. While menus are open, Filter takes the window's pointer and key events, Locate turns a
 * screen point into a level and an item, the navigator decides which menus are open and
 * highlighted, and Sync makes the popups match. Level 0 is the root itself, and level n is open[n
 * - 1]. A record shared by all trackers lets a newly opened one ask the previous one to close.
 * Closed popups are hidden and kept for reuse until Shutdown.
 */
#include "interface/MenuTracker.h"
#include "support/Locking.h"

#include "app/Message.h"
#include "app/Messenger.h"
#include "interface/Accessible.h"
#include "interface/InternalEvents.h"
#include "interface/Menu.h"
#include "interface/MenuItem.h"
#include "interface/MenuLook.h"
#include "interface/Popup.h"
#include "interface/Screen.h"
#include "interface/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace kit {

int32 MenuTraits<BMenu>::Count(const BMenu* menu)
{
    return menu->CountItems();
}

// A separator is never enabled, so this one test rules out both separators and disabled items.
bool MenuTraits<BMenu>::Selectable(const BMenu* menu, int32 index)
{
    BMenuItem* item = menu->ItemAt(index);
    return item != nullptr && item->IsEnabled();
}

// A disabled item reports no submenu, so the navigator cannot open it.
BMenu* MenuTraits<BMenu>::Submenu(const BMenu* menu, int32 index)
{
    return Selectable(menu, index) ? menu->SubmenuAt(index) : nullptr;
}

bool MenuTraits<BMenu>::IsRow(const BMenu* menu)
{
    return menu->Layout() == B_ITEMS_IN_ROW;
}

namespace {

// The pause between steps while the pointer rests on an arrow: at most 25 steps a second.
constexpr auto kScrollRepeat = std::chrono::milliseconds(40);

// One end of a menu too tall for the screen: an arrow pointing the way it
// scrolls, grey when there is no further to go.
class MenuArrow : public BView
{
public:
    MenuArrow(BRect frame, bool up)
        : BView(frame, up ? "scroll up" : "scroll down", B_FOLLOW_NONE, B_WILL_DRAW)
        , up(up)
    {
        SetViewColor(MenuLook::kBackground);
    }
    // Called on every scroll step, so it redraws only when the state really changes.
    void SetLive(bool on)
    {
        if (live == on)
            return;
        live = on;
        Invalidate();
    }
    void Draw(BRect) override
    {
        BRect b = Bounds();
        SetHighColor(MenuLook::kBackground);
        FillRect(b);
        SetHighColor(MenuLook::kShadow);
        // Draws the two sides and the outer edge only. The edge towards the items stays open, so
        // that arrows and menu look like one frame.
        StrokeLine(BPoint(b.left, b.top), BPoint(b.left, b.bottom));
        StrokeLine(BPoint(b.right, b.top), BPoint(b.right, b.bottom));
        StrokeLine(
            up ? b.LeftTop() : BPoint(b.left, b.bottom), up ? b.RightTop() : b.RightBottom());
        SetHighColor(live ? MenuLook::kText : MenuLook::kDisabledText);
        const float mid = std::floor((b.left + b.right) / 2);
        const float top = std::floor((b.top + b.bottom) / 2) - 2, bottom = top + 4;
        if (up)
            FillTriangle(BPoint(mid - 4, bottom), BPoint(mid, top), BPoint(mid + 4, bottom));
        else
            FillTriangle(BPoint(mid - 4, top), BPoint(mid, bottom), BPoint(mid + 4, top));
    }

private:
    bool up;
    bool live = true;
};

// The tracker whose menus are open, and how to reach its window.
struct OpenTracker
{
    // Trackers of different windows run in different threads and share this record, so its fields
    // are touched only under the lock.
    kit::Mutex lock;
    MenuTracker* tracker KIT_GUARDED_BY(lock) = nullptr;
    BMessenger messenger KIT_GUARDED_BY(lock);
    // Which opening of `tracker` this is; a close request carries it so that it can be matched on
    // arrival.
    int64 serial KIT_GUARDED_BY(lock) = 0;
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

// The spare popups and the scroll timer are left to Shutdown, which the bar calls when it leaves
// its window.
MenuTracker::~MenuTracker()
{
    Close();
}

// Works in screen coordinates, with sizes as pixel counts. The result may be lower than `height`,
// which Sync takes as the sign that the menu has to scroll.
BRect MenuTracker::Place(float width, float height, BRect anchor, BRect screen, bool beside)
{
    BRect r;
    if (beside) {
        // To the right of the parent menu, or to its left when it does not
        // fit there and the left has more room.
        const float right = screen.right - anchor.right, left = anchor.left - screen.left;
        // With a screen from 0 to 799, a parent from 500 to 699 and a width of 150, there are 100
        // pixels to the right and 500 to the left, so x is 350 and the popup ends at 499. When
        // neither side fits, the roomier one is taken.
        const float x = right >= width || right >= left ? anchor.right + 1 : anchor.left - width;
        height = std::min(height, screen.Height() + 1);
        r = BRect(x, anchor.top, x + width - 1, anchor.top + height - 1);
        if (r.bottom > screen.bottom)
            r.OffsetBy(0, screen.bottom - r.bottom);
    } else {
        // Under the title, or above it when there is no room below and more
        // above; never over it.
        const float below = screen.bottom - anchor.bottom, above = anchor.top - screen.top;
        // With a screen bottom of 599 and a title ending at 19, 580 pixels remain below; a menu
        // 700 high is cut to 580 and runs from 20 to 599.
        const bool down = below >= height || below >= above;
        height = std::min(height, down ? below : above);
        const float top = down ? anchor.bottom + 1 : anchor.top - height;
        r = BRect(anchor.left, top, anchor.left + width - 1, top + height - 1);
        if (r.right > screen.right)
            r.OffsetBy(screen.right - r.right, 0);
    }
    // Whatever else happens, the top-left corner stays on screen.
    if (r.left < screen.left)
        r.OffsetTo(screen.left, r.top);
    if (r.top < screen.top)
        r.OffsetTo(r.left, screen.top);
    return r;
}

// Serves both the first opening and a change of title while menus are open; only the first
// registers this tracker and takes a new serial. Does nothing without a window or for a title that
// cannot be selected.
void MenuTracker::Open(int32 index)
{
    BWindow* window = root->Window();
    if (window == nullptr || !MenuTraits<BMenu>::Selectable(root, index))
        return;
    if (!navigator.IsActive()) {
        navigator.Start(root);
        serial++;
        OpenTracker& o = TheOpen();
        kit::MutexLock guard(o.lock);
        if (o.tracker != nullptr && o.tracker != this) {
            // The other tracker may belong to another window's thread, so it is asked by message,
            // not called.
            BMessage close = MakeInternal(kMsgCloseMenus, CloseMenus(o.serial));
            o.messenger.SendMessage(&close);
        }
        o.tracker = this;
        o.messenger = BMessenger(root, window);
        o.serial = serial;
    }
    // A click anywhere, in another program's window too, closes the menus:
    // they take the pointer and the keys while open.
    grab.Take(window);
    // This only updates the navigator's stack; the popup appears in Sync.
    navigator.Hover(0, index);
    if (!filtering) {
        window->AddEventFilter(this);
        filtering = true;
    }
    Sync();
}

// The serial guards against late requests: one sent for opening 4 is ignored when the menus have
// since been closed and opened again as 5.
void MenuTracker::CloseRequested(const BMessage* message)
{
    const auto* meant = InternalOf<CloseMenus>(message);
    if (meant && meant->serial == serial && IsOpen())
        Close();
}

// May be called when nothing is open. It needs the root still attached to its window in order to
// take the filter out, so it has to come before detaching.
void MenuTracker::Close()
{
    {
        OpenTracker& o = TheOpen();
        kit::MutexLock guard(o.lock);
        // When another tracker has already registered itself, its entry must stay.
        if (o.tracker == this) {
            o.tracker = nullptr;
            o.messenger = BMessenger();
        }
    }
    grab.Release();
    // With the navigator stopped, Filter lets events through again.
    navigator.Stop();
    SetScrolling(-1, 0);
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
    if (scrollTimer != 0) {
        if (BWindow* window = root->Window())
            window->RemoveLoopTimer(scrollTimer);
        scrollTimer = 0;
    }
    // Close has moved the open popups to the spare list, so this loop gets them all and closes
    // them for good.
    for (Popup* popup : spare)
        popup->Close();
    spare.clear();
}

Popup* MenuTracker::PopupAt(int32 level) const
{
    return level >= 1 && level <= static_cast<int32>(open.size()) ? open[level - 1].popup : nullptr;
}

// Keeps the first `level` popups and closes the others from the deepest up, so that a submenu goes
// before the menu it hangs from.
void MenuTracker::ClosePopupsFrom(size_t level)
{
    while (open.size() > level) {
        // Copied and popped first, so that the level is already off the list while the calls below
        // run.
        OpenLevel last = open.back();
        open.pop_back();
        last.menu->SetHighlighted(-1);
        if (AccessibleSink* sink = CurrentAccessibleSink())
            sink->MenuChanged(root->Window(), last.menu, false, -1);
        // The menu outlives its popup: take it out. The popup is hidden and
        // kept for the next menu: X servers take a window destroyed just
        // after it was mapped badly (events for it may still be on the way).
        last.menu->RemoveSelf();
        // Unlike the menu, the arrows were made for this one showing and are deleted; they are
        // null for a menu that fitted.
        for (BView* arrow : last.arrows) {
            if (arrow != nullptr) {
                arrow->RemoveSelf();
                delete arrow;
            }
        }
        last.popup->Hide();
        spare.push_back(last.popup);
    }
}

// Brings popups and highlights into line with the navigator's levels. It can be called after any
// change, since levels that already match are kept as they are.
void MenuTracker::Sync()
{
    const auto& levels = navigator.Levels();
    if (levels.empty()) {
        Close();
        return;
    }
    // Keep the popups that still show the right menus, close the rest.
    size_t keep = 0;
    // open[keep] pairs with levels[keep + 1], as the root has no popup. Going from root, A, B to
    // root, A, C, the first popup matches and the second does not, so keep is 1 and only B closes.
    while (
        keep < open.size() && keep + 1 < levels.size() && open[keep].menu == levels[keep + 1].menu)
        keep++;
    ClosePopupsFrom(keep);

    BWindow* window = root->Window();
    BRect screen = BScreen().Frame();
    for (size_t level = open.size() + 1; level < levels.size(); level++) {
        BMenu* menu = levels[level].menu;
        BMenu* parent = levels[level - 1].menu;
        // The parent's highlighted item is the one that opened this level, and its frame is where
        // the popup is anchored.
        BMenuItem* item = parent->ItemAt(levels[level - 1].highlighted);
        if (item == nullptr)
            break;
        // One column, however long: a list read top to bottom, which
        // scrolls when the screen is too short for it.
        float width, height;
        menu->GetPreferredSize(&width, &height);
        bool beside = parent->Layout() != B_ITEMS_IN_ROW;
        BRect anchor = parent->ConvertToScreen(item->Frame());
        // A submenu has to clear the whole parent menu, so the anchor takes the parent's left and
        // right and keeps only the item's vertical place.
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
        // Deeper levels need this one as their parent, so the loop stops; the next Sync tries
        // again from here.
        if (popup == nullptr)
            break;
        menu->MoveTo(0, 0);
        menu->ResizeTo(width - 1, height - 1);
        popup->RootView()->AddChild(menu);
        OpenLevel shown{menu, popup};
        const float visible = frame.Height() + 1;
        // A menu 1000 high with 600 visible has 600 - 2 * kScrollArea for its items, so maxOffset
        // is 400 + 2 * kScrollArea. When there is no room beyond the two arrows, the menu is
        // simply cut off.
        if (visible < height && visible > 2 * kScrollArea) {
            // The items scroll between an arrow at each end.
            shown.maxOffset = height - (visible - 2 * kScrollArea);
            menu->MoveTo(0, kScrollArea);
            shown.arrows[0] = new MenuArrow(BRect(0, 0, width - 1, kScrollArea - 1), true);
            shown.arrows[1]
                = new MenuArrow(BRect(0, visible - kScrollArea, width - 1, visible - 1), false);
            popup->RootView()->AddChild(shown.arrows[0]);
            popup->RootView()->AddChild(shown.arrows[1]);
        }
        open.push_back(shown);
        // A step of 0 moves nothing but sets the arrows: up starts grey, down live. For a menu
        // that fits it does nothing.
        ScrollBy(open.size() - 1, 0);
        if (AccessibleSink* sink = CurrentAccessibleSink())
            sink->MenuChanged(window, menu, true, -1);
    }
    for (size_t level = 0; level < levels.size(); level++)
        levels[level].menu->SetHighlighted(levels[level].highlighted);
    // Shown last, so that a new popup's first picture has its highlight.
    for (const OpenLevel& shown : open)
        shown.popup->Show();
}

// Popups are tried from the deepest up, because a submenu may lie over its parent, and the root
// comes last. On an arrow the index is -1 and the third value gives the direction; a point outside
// everything has a level below 0.
MenuTracker::Hit MenuTracker::Locate(BPoint where) const
{
    for (size_t i = open.size(); i-- > 0;) {
        const OpenLevel& at = open[i];
        BRect frame = at.popup->Frame();
        if (!frame.Contains(where))
            continue;
        const int32 level = static_cast<int32>(i + 1);
        if (at.maxOffset > 0 && where.y < frame.top + kScrollArea)
            return {level, -1, -1};
        if (at.maxOffset > 0 && where.y > frame.bottom - kScrollArea)
            return {level, -1, +1};
        return {level, at.menu->IndexAt(at.menu->ConvertFromScreen(where))};
    }
    BRect bar = root->ConvertToScreen(root->Bounds());
    if (bar.Contains(where))
        return {0, root->IndexAt(root->ConvertFromScreen(where))};
    return {};
}

// Carries out what the navigator decided; an outcome of None changes nothing.
void MenuTracker::Finish(MenuNavigator<BMenu>::Result result)
{
    if (result.outcome == MenuNavigator<BMenu>::Outcome::CloseAll) {
        Close();
        return;
    }
    if (result.outcome != MenuNavigator<BMenu>::Outcome::Invoke)
        return;
    BMenu* menu = result.menu;
    // Fetched before Close, but still good after it, because closing takes menus out of their
    // popups without deleting them.
    BMenuItem* item = menu->ItemAt(result.index);
    // Every menu closes before the command runs, so that what it does (an
    // alert, a new window) finds no popup in the way.
    Close();
    if (item == nullptr)
        return;
    // Marked before sending, so that whoever receives the message finds the new mark in place.
    if (menu->IsRadioMode())
        item->SetMarked(true);
    item->Invoke();
}

// Level 0 and levels that are not open count as unscrolled; MaxScrollOffset follows the same rule.
float MenuTracker::ScrollOffset(int32 level) const
{
    return level >= 1 && level <= static_cast<int32>(open.size()) ? open[level - 1].offset : 0;
}

float MenuTracker::MaxScrollOffset(int32 level) const
{
    return level >= 1 && level <= static_cast<int32>(open.size()) ? open[level - 1].maxOffset : 0;
}

void MenuTracker::ScrollBy(size_t index, float dy)
{
    if (index >= open.size())
        return;
    OpenLevel& at = open[index];
    // Menus that fit have no arrows, so this return also keeps the casts below away from null
    // pointers.
    if (at.maxOffset <= 0)
        return;
    // Whole pixels, so that the items stay sharp.
    const float offset = std::clamp(std::round(at.offset + dy), 0.0f, at.maxOffset);
    // The offset is held between 0 and maxOffset: at 430 of 440, a step of 24 ends at 440 and the
    // lower arrow turns grey. The menu moves up by the offset from its place below the upper
    // arrow.
    at.offset = offset;
    at.menu->MoveTo(0, kScrollArea - offset);
    static_cast<MenuArrow*>(at.arrows[0])->SetLive(offset > 0);
    static_cast<MenuArrow*>(at.arrows[1])->SetLive(offset < at.maxOffset);
}

// Scrolls just far enough to show the highlighted item. The visible part runs from the offset over
// `span` pixels: with an offset of 0, a span of 500 and an item ending at 519, it scrolls by 520 -
// 500 = 20.
void MenuTracker::ShowHighlighted(size_t index)
{
    if (index >= open.size() || open[index].maxOffset <= 0)
        return;
    const OpenLevel& at = open[index];
    BMenuItem* item = at.menu->ItemAt(at.menu->Highlighted());
    if (item == nullptr)
        return;
    const BRect f = item->Frame();
    const float span = at.popup->Frame().Height() + 1 - 2 * kScrollArea;
    if (f.top < at.offset)
        ScrollBy(index, f.top - at.offset);
    else if (f.bottom + 1 > at.offset + span)
        ScrollBy(index, f.bottom + 1 - span - at.offset);
}

// Only the change from resting to scrolling arms the timer. Arming it on every pointer move over
// the arrow would keep putting off the next step. A direction of 0 just clears the state, and a
// step still on its way then does nothing.
void MenuTracker::SetScrolling(int32 level, int32 direction)
{
    const bool start = direction != 0 && scrollDirection == 0;
    scrollLevel = direction != 0 ? level : -1;
    scrollDirection = direction;
    BWindow* window = root->Window();
    if (window == nullptr || !start)
        return;
    // Made once and armed again for each step; Shutdown removes it.
    if (scrollTimer == 0) {
        // The timer fires without the window's lock: it only posts.
        BMenu* target = root;
        scrollTimer = window->AddLoopTimer(
            [window, target] { window->PostMessage(kMsgScrollStep, target); });
    }
    window->ArmLoopTimer(scrollTimer, std::chrono::steady_clock::now() + kScrollRepeat);
}

// The level is checked again because its popup may have closed since the message was posted. The
// step arms the next one itself, so scrolling goes on until SetScrolling clears the direction.
void MenuTracker::ScrollStep()
{
    if (scrollDirection == 0 || scrollLevel < 1 || scrollLevel > static_cast<int32>(open.size()))
        return;
    ScrollBy(size_t(scrollLevel - 1), scrollDirection * kScrollStep);
    if (BWindow* window = root->Window())
        window->ArmLoopTimer(scrollTimer, std::chrono::steady_clock::now() + kScrollRepeat);
}

// While menus are open, pointer, wheel and key events return true even when they lead to nothing,
// so they do not act on the window beneath. Other events pass through.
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
        // Runs on every move: a point off the arrows has a scroll of 0, which stops the scrolling.
        SetScrolling(hit.level, hit.scroll);
        // Over an arrow, or outside the menus, the highlight and the open submenus stay as they
        // are.
        if (hit.level >= 0 && hit.scroll == 0) {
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
        } else if (hit.scroll != 0) {
            ScrollBy(hit.level - 1, hit.scroll * kScrollStep);
        } else {
            // A press only highlights the item and opens its submenu; the command waits for the
            // release.
            navigator.Hover(hit.level, hit.index);
            Sync();
        }
        return true;
    }
    case B_MOUSE_UP: {
        if (event->FindPoint("screen_where", &where) != B_OK)
            return true;
        Hit hit = Locate(where);
        // A release on the root is ignored, so the click that opened a title leaves its menu open.
        // Pressing, dragging to an item and letting go works too.
        if (hit.level >= 1)
            Finish(navigator.Release(hit.level, hit.index));
        return true;
    }
    case B_KEY_DOWN: {
        const char* bytes = nullptr;
        if (event->FindString("bytes", &bytes) == B_OK && bytes != nullptr && bytes[0] != 0
            && bytes[1] == 0) {
            auto result = navigator.Key(bytes[0]);
            // Without an outcome the levels may have changed, so the popups are brought up to
            // date. Otherwise Finish closes everything and there is nothing to sync.
            if (result.outcome == MenuNavigator<BMenu>::Outcome::None) {
                Sync();
                // What the keys chose comes into view.
                for (size_t i = 0; i < open.size(); i++)
                    ShowHighlighted(i);
            } else {
                Finish(result);
            }
        }
        return true;
    }
    case B_MOUSE_WHEEL_CHANGED: {
        // Over a menu, that one; anywhere else, the deepest.
        float dy = 0;
        if (open.empty() || event->FindFloat("be:wheel_delta_y", &dy) != B_OK)
            return true;
        Hit hit;
        if (event->FindPoint("screen_where", &where) == B_OK)
            hit = Locate(where);
        const size_t index = hit.level >= 1 ? size_t(hit.level - 1) : open.size() - 1;
        ScrollBy(index, dy * kWheelStep);
        return true;
    }
    // Taken like the press before it, so that no view sees a release without its press.
    case B_KEY_UP:
        return true;
    default:
        return false;
    }
}

} // namespace kit
