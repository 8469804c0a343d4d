/*
 * Runs a one-level popup menu: it lays out labelled entries, draws them, and turns pointer and key
 * events into a highlight or a chosen action. The constructor places and shows the popup, then
 * registers the menu as an event filter of the window and takes the grab; from then on Filter
 * drives everything. A null popup means closed or never opened, and the other methods test for it.
 * The panel reads the entries, row height and highlight straight from the menu, so drawing and hit
 * testing must keep the same row layout.
 */
#include "interface/ReplicantMenu.h"

#include "app/Message.h"
#include "interface/Font.h"
#include "interface/Popup.h"
#include "interface/Screen.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "support/InterfaceDefs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kit {

namespace {

constexpr float kFontSize = 12;
constexpr float kItemPadding = 4;
constexpr float kSideMargin = 10;
// A press that moves less than this before its release keeps the menu open.
constexpr float kClickSlop = 3;
constexpr rgb_color kFace = {232, 232, 232, 255};
constexpr rgb_color kFrame = {96, 96, 96, 255};
constexpr rgb_color kHighlight = {152, 152, 152, 255};
constexpr rgb_color kInk = {0, 0, 0, 255};

} // namespace

// Draws the entries; the menu keeps the state.
class MenuPanel : public BView
{
public:
    MenuPanel(BRect frame, ReplicantMenu* menu)
        : BView(frame, "_replicant_menu_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
        , menu(menu)
    {
        SetViewColor(kFace);
        SetFontSize(kFontSize);
    }
    void Draw(BRect) override
    {
        const BRect b = Bounds();
        font_height height;
        GetFontHeight(&height);
        for (size_t i = 0; i < menu->items.size(); ++i) {
            // Edges are inclusive: with rows 20 high, entry 0 covers 1 to 20 and entry 1 covers 21
            // to 40. Rows meet without overlapping and leave the outermost line to the frame.
            BRect row(b.left + 1, b.top + 1 + i * menu->itemHeight, b.right - 1,
                b.top + (i + 1) * menu->itemHeight);
            SetHighColor(static_cast<int32>(i) == menu->highlighted ? kHighlight : kFace);
            FillRect(row);
            SetHighColor(kInk);
            // Matches the low color to the row's fill, so that the smoothed edges of the text
            // blend into it.
            SetLowColor(static_cast<int32>(i) == menu->highlighted ? kHighlight : kFace);
            DrawString(menu->items[i].label.c_str(),
                BPoint(
                    row.left + kSideMargin - 1, row.top + kItemPadding + std::ceil(height.ascent)));
        }
        SetHighColor(kFrame);
        StrokeRect(b);
    }

    ReplicantMenu* menu;
};

// With buttonHeld, the press that opened the menu is still down, and its release will reach
// Filter; released starts false so that this one can be told apart.
ReplicantMenu::ReplicantMenu(
    BWindow* window, BPoint screenWhere, std::vector<Item> entries, bool buttonHeld)
    : window(window)
    , items(std::move(entries))
    , openedAt(screenWhere)
    , released(!buttonHeld)
{
    BFont font(be_plain_font);
    font.SetSize(kFontSize);
    font_height height;
    font.GetHeight(&height);
    // Rounded up to whole points so rows stay aligned: ascent 9.3 and descent 2.4 give 12, plus 8
    // of padding, 20.
    itemHeight = std::ceil(height.ascent + height.descent) + 2 * kItemPadding;
    float width = 0;
    for (const Item& item : items)
        width = std::max(width, font.StringWidth(item.label.c_str()));
    width = std::ceil(width) + 2 * kSideMargin;
    const float total = itemHeight * static_cast<float>(items.size()) + 1;
    BRect frame(screenWhere.x, screenWhere.y, screenWhere.x + width, screenWhere.y + total);
    const BRect screen = BScreen().Frame();
    // The right and bottom edges are pulled in first, the left and top last, so a menu larger than
    // the screen keeps its top left corner visible. On a screen ending at 799, a frame from 750 to
    // 850 moves left by 51.
    if (frame.right > screen.right)
        frame.OffsetBy(screen.right - frame.right, 0);
    if (frame.bottom > screen.bottom)
        frame.OffsetBy(0, screen.bottom - frame.bottom);
    frame.OffsetBy(
        std::max(0.0f, screen.left - frame.left), std::max(0.0f, screen.top - frame.top));
    // Null for an offscreen window, among others; the menu then stays closed, with no filter or
    // grab to undo.
    popup = Popup::Open(window, frame);
    if (popup == nullptr)
        return;
    BView* root = popup->RootView();
    root->AddChild(new MenuPanel(root->Bounds(), this));
    popup->Show();
    window->AddEventFilter(this);
    // As the menu bar's menus: a click anywhere closes it.
    grab.Take(window);
}

ReplicantMenu::~ReplicantMenu()
{
    Close();
}

void ReplicantMenu::Close()
{
    // Choose, Filter and the destructor can all lead here; only the first call undoes the filter,
    // grab and popup.
    if (popup == nullptr)
        return;
    window->RemoveEventFilter(this);
    grab.Release();
    popup->Close();
    popup = nullptr;
}

BRect ReplicantMenu::ItemFrame(int32 index) const
{
    // The default rect is invalid and contains no point, so ItemAt finds nothing once the menu is
    // closed.
    if (popup == nullptr || index < 0 || index >= static_cast<int32>(items.size()))
        return BRect();
    const BRect f = popup->Frame();
    // The panel's row layout in screen coordinates, but as wide as the popup, so the side frame
    // lines count as part of an entry.
    return BRect(f.left, f.top + 1 + index * itemHeight, f.right, f.top + (index + 1) * itemHeight);
}

int32 ReplicantMenu::ItemAt(BPoint screenWhere) const
{
    for (int32 i = 0; i < static_cast<int32>(items.size()); ++i)
        if (ItemFrame(i).Contains(screenWhere))
            return i;
    return -1;
}

// An index of -1 clears the highlight. An unchanged index returns early, which spares a redraw on
// each pointer move within a row.
void ReplicantMenu::Highlight(int32 index)
{
    if (index == highlighted || popup == nullptr)
        return;
    highlighted = index;
    popup->RootView()->ChildAt(0)->Invalidate();
}

// The index must be that of an existing entry. The action is copied because it may destroy this
// menu along with its items; neither this method nor Filter touches a member after it has run.
void ReplicantMenu::Choose(int32 index)
{
    // Close first: the action may remove the replicant (and its dragger).
    std::function<void()> action = items[static_cast<size_t>(index)].action;
    Close();
    if (action)
        action();
}

bool ReplicantMenu::Filter(BMessage* event, Popup*)
{
    if (popup == nullptr)
        return false;
    if (event->what == B_KEY_DOWN) {
        const char* bytes = nullptr;
        if (event->FindString("bytes", &bytes) == B_OK && bytes != nullptr) {
            // The arrows wrap around: with three entries, Down goes from 2, or from no highlight
            // (-1), to 0, and Up goes from 0 or -1 to 2. Other keys do nothing but still count as
            // handled.
            if (bytes[0] == B_ESCAPE)
                Close();
            else if ((bytes[0] == B_ENTER || bytes[0] == B_SPACE) && highlighted >= 0)
                Choose(highlighted);
            else if (bytes[0] == B_DOWN_ARROW)
                Highlight((highlighted + 1) % static_cast<int32>(items.size()));
            else if (bytes[0] == B_UP_ARROW)
                Highlight(
                    highlighted <= 0 ? static_cast<int32>(items.size()) - 1 : highlighted - 1);
        }
        return true;
    }
    BPoint screen;
    if (event->FindPoint("screen_where", &screen) != B_OK)
        return false;
    const int32 index = ItemAt(screen);
    switch (event->what) {
    case B_MOUSE_MOVED:
        Highlight(index);
        return true;
    case B_MOUSE_DOWN:
        // A press on an entry only highlights it; the choice waits for the release.
        if (index >= 0)
            Highlight(index);
        else
            Close();
        return true;
    case B_MOUSE_UP: {
        // The old value is kept for the test below, as any release sets the flag. Opened at (100,
        // 100) with the button held, a first release off the entries at (99, 99) has moved 2 and
        // leaves the menu open; at (98, 98) it has moved 4 and closes it.
        const bool wasReleased = released;
        released = true;
        if (index >= 0) {
            Choose(index);
        } else if (wasReleased
            || std::fabs(screen.x - openedAt.x) + std::fabs(screen.y - openedAt.y) > kClickSlop) {
            // A press-drag-release that ends off the entries closes the menu;
            // the release of the press that opened it does not.
            Close();
        }
        return true;
    }
    }
    return false;
}

} // namespace kit

// The menu is already on screen when this returns, unless no popup could be opened.
BReplicantMenu::BReplicantMenu(
    BWindow* window, BPoint screenWhere, std::vector<BReplicantMenuItem> items, bool buttonHeld)
    : menu(std::make_unique<kit::ReplicantMenu>(window, screenWhere, std::move(items), buttonHeld))
{ }

// Destroying the member closes the menu if it is still open, without running an action.
BReplicantMenu::~BReplicantMenu() = default;
