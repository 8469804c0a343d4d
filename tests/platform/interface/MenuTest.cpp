// Menus: their structure, and their use through the headless screen.
#include "interface/Menu.h"

#include "ControlsTesting.h"
#include "app/KeyInfo.h"
#include "app/Message.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/MenuLook.h"
#include "interface/MenuTracker.h"
#include "interface/Popup.h"
#include "interface/Screen.h"
#include "server/Server.h"

#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstring>
#include <string>

namespace {

using kit::testing::MenuWindow;
using kit::testing::Recorder;

// The menu that accepts the item takes it over. A refused or removed item stays with the caller,
// who has to delete it.
BMenuItem* Item(const char* label, uint32 what)
{
    return new BMenuItem(label, new BMessage(what));
}

TEST(MenuTest, ItemsIndexesAndSearch)
{
    BMenu font("Font");
    auto* color = new BMenu("Color");
    for (const char* name : {"White", "Red", "Green"})
        color->AddItem(Item(name, 'colr'));
    ASSERT_TRUE(font.AddItem(color));
    ASSERT_TRUE(font.AddSeparatorItem());
    auto* family = new BMenu("Sans");
    family->AddItem(Item("Bold", 'styl'));
    ASSERT_TRUE(font.AddItem(family));
    auto* first = Item("First", 'frst');
    // Inserting at 0 moves the others up by one: First 0, Color 1, the separator 2, Sans 3. The
    // index checks below rest on this order.
    ASSERT_TRUE(font.AddItem(first, 0));

    EXPECT_EQ(font.CountItems(), 4);
    EXPECT_EQ(font.ItemAt(0), first);
    EXPECT_EQ(font.IndexOf(first), 0);
    // A submenu is found by the index of the item that holds it, though AddItem was given the menu
    // and not an item.
    EXPECT_EQ(font.IndexOf(color), 1);
    EXPECT_EQ(font.IndexOf(family), 3);
    EXPECT_TRUE(font.ItemAt(2)->IsSeparator());
    EXPECT_FALSE(font.ItemAt(2)->IsEnabled());
    EXPECT_EQ(font.ItemAt(1)->Submenu(), color);
    EXPECT_STREQ(font.ItemAt(1)->Label(), "Color");
    EXPECT_EQ(color->Supermenu(), &font);
    EXPECT_EQ(color->Superitem(), font.ItemAt(1));
    EXPECT_EQ(family->ItemAt(0)->Menu(), family);
    EXPECT_EQ(family->ItemAt(0)->Menu()->Supermenu(), &font);
    EXPECT_EQ(font.Supermenu(), nullptr);

    // The search goes down into submenus: neither "Red" nor 'styl' belongs to an item directly in
    // font.
    EXPECT_EQ(font.FindItem("Red"), color->ItemAt(1));
    EXPECT_EQ(font.FindItem('styl'), family->ItemAt(0));
    EXPECT_EQ(font.FindItem("Nothing"), nullptr);
    EXPECT_EQ(font.FindItem(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(font.ItemAt(-1), nullptr);
    EXPECT_EQ(font.ItemAt(4), nullptr);

    // Bad additions are refused, and leave the menu as it was.
    EXPECT_FALSE(font.AddItem(static_cast<BMenuItem*>(nullptr)));
    // An item has a single Menu(), so it has to be removed from one menu before another can take
    // it.
    EXPECT_FALSE(font.AddItem(first)); // already in a menu
    BMenuItem* stray = Item("x", 'x');
    EXPECT_FALSE(font.AddItem(stray, 9)); // past the end
    delete stray;
    // color already hangs below font. Accepting this would make a loop, and a walk up through
    // Supermenu() or down through FindItem() would not end.
    EXPECT_FALSE(color->AddItem(&font)); // a menu cannot hold its supermenu
    EXPECT_EQ(font.CountItems(), 4);

    // RemoveItem hands the item back without deleting it and clears its Menu(). The items behind
    // it move down, so color goes from 1 to 0.
    BMenuItem* removed = font.RemoveItem(int32(0));
    EXPECT_EQ(removed, first);
    EXPECT_EQ(first->Menu(), nullptr);
    EXPECT_EQ(font.IndexOf(color), 0);
    delete removed;
}

TEST(MenuTest, RadioModeKeepsOneMark)
{
    BMenu color("Color");
    for (const char* name : {"White", "Red", "Green"})
        color.AddItem(Item(name, 'colr'));
    color.ItemAt(0)->SetMarked(true);
    color.ItemAt(2)->SetMarked(true);
    // With several marks set, FindMarked gives the one with the lowest index.
    EXPECT_EQ(color.FindMarked(), color.ItemAt(0)); // not radio yet: both stay
    // Switching to radio mode settles marks that are already there: the first one stays and the
    // later ones are cleared.
    color.SetRadioMode(true);
    EXPECT_TRUE(color.IsRadioMode());
    EXPECT_TRUE(color.ItemAt(0)->IsMarked());
    EXPECT_FALSE(color.ItemAt(2)->IsMarked());
    color.ItemAt(1)->SetMarked(true);
    EXPECT_FALSE(color.ItemAt(0)->IsMarked());
    EXPECT_EQ(color.FindMarked(), color.ItemAt(1));
    // Unmarking leaves no mark at all, as the font menu's reset needs.
    color.ItemAt(1)->SetMarked(false);
    EXPECT_EQ(color.FindMarked(), nullptr);
}

TEST(MenuTest, ATallMenuWrapsIntoColumns)
{
    // As a Font menu does on a system with many families.
    BMenu fonts("Font");
    for (int i = 0; i < 100; i++)
        fonts.AddItem(Item(("Family " + std::to_string(i)).c_str(), 'styl'));
    // The limit has to be set before the size is asked for, as it decides how many items go into a
    // column.
    fonts.SetMaxContentHeight(300);
    float width = 0, height = 0;
    fonts.GetPreferredSize(&width, &height);
    EXPECT_LE(height, 300);
    // A width above three minimum widths shows that the items which did not fit went sideways
    // instead of being cut off.
    EXPECT_GT(width, 3 * kit::MenuLook::kMinWidth);
    for (int32 i = 0; i < fonts.CountItems(); i++) {
        SCOPED_TRACE(i);
        BRect f = fonts.ItemAt(i)->Frame();
        EXPECT_GE(f.top, 0);
        // Frames include their last pixel, so a row at the very bottom ends at height - 1 at most.
        // The same holds for right and width.
        EXPECT_LT(f.bottom, height);
        EXPECT_LT(f.right, width);
        // Mapping the middle back to the same index catches columns that overlap, and a drawing
        // order that differs from the one used for pointing.
        BPoint middle((f.left + f.right) / 2, (f.top + f.bottom) / 2);
        EXPECT_EQ(fonts.IndexAt(middle), i) << "every item can be pointed at";
    }
}

// A window with File (New, -, Recent > {One, Two}, Disabled, About) and
// Color (radio: White, Red) on a bar, recording what it receives.
class MenuUseTest : public ::testing::Test
{
protected:
    // The fixture is built anew for each test, so no open menu or recorded message in this window
    // carries over from another test.
    void SetUp() override { window = MenuWindow::Open(); }
    void TearDown() override { window->Close(); }

    // The centre of a title / an item, in screen coordinates.
    BPoint Title(int32 index) { return window->TitleCenter(index); }
    // Level 1 is the menu opened from the bar and level 2 its submenu. The menu in question must
    // be open, since its items are located on the screen.
    BPoint ItemIn(int32 level, int32 index) { return window->ItemCenter(level, index); }

    MenuWindow* window = nullptr;
};

TEST_F(MenuUseTest, TheBarIsTwentyPixelsAndOpensUnderItsTitle)
{
    // A BRect includes its last row, so 0 to 19 is twenty pixels.
    EXPECT_EQ(window->BarFrame(), BRect(0, 0, window->Bounds().Width(), 19));
    kit::headless::Click(Title(0).x, Title(0).y);
    kit::headless::WaitIdle();
    kit::Popup* popup = window->PopupAt(1);
    ASSERT_NE(popup, nullptr);
    BRect title = window->TitleScreenFrame(0);
    EXPECT_EQ(window->PopupFrame(1).left, title.left);
    // The first row below the title: the popup touches the title without covering any of it.
    EXPECT_EQ(window->PopupFrame(1).top, title.bottom + 1);
}

TEST_F(MenuUseTest, ClickThroughDeliversToTheTarget)
{
    struct Row
    {
        const char* name;
        int32 title;
        // For {2, 1} the pointer moves onto Recent in the first menu, which opens the submenu, and
        // then clicks Two in the second.
        std::vector<int32> path; // item indexes, level by level
        uint32 what;             // expected message, 0 = none
        bool toApp;
        // The position within the item's own menu: Two reports 1, not the 2 of Recent above it.
        int32 index;
    };
    const Row rows[] = {
        {"plain item to the window", 0, {0}, 'new ', false, 0},
        {"submenu path", 0, {2, 1}, 'two ', false, 1},
        {"item aimed at be_app", 0, {4}, 'abou', true, 4},
        {"separator does nothing", 0, {1}, 0, false, -1},
        {"disabled item sends nothing", 0, {3}, 0, false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both recorders are emptied, so a message left from an earlier row cannot pass for this
        // row's answer.
        window->recorder.Clear();
        kit::testing::AppRecorder().Clear();
        kit::headless::Click(Title(row.title).x, Title(row.title).y);
        kit::headless::WaitIdle();
        // The path counts from 0 but popups count from 1, hence the + 1. Only the last step
        // clicks; the steps before it hover, which is enough to open a submenu.
        for (size_t level = 0; level < row.path.size(); level++) {
            BPoint p = ItemIn(int32(level) + 1, row.path[level]);
            if (level + 1 < row.path.size()) {
                kit::headless::MoveMouse(p.x, p.y);
            } else {
                kit::headless::Click(p.x, p.y);
            }
            kit::headless::WaitIdle();
        }
        Recorder& to = row.toApp ? kit::testing::AppRecorder() : window->recorder;
        if (row.what == 0) {
            // Proving that nothing arrives uses up the whole timeout, so it is kept short. The
            // long one further down is only used up when the test fails.
            EXPECT_FALSE(window->recorder.WaitFor('new ', 50000));
            EXPECT_TRUE(window->IsTracking()) << "a dead item leaves the menu open";
            // The menu must be closed before the next row, whose click on the same title would
            // otherwise close it instead of opening it. Escape closes one level at a time, and two
            // presses would also deal with an open submenu.
            kit::headless::KeyPress(B_ESCAPE);
            kit::headless::KeyPress(B_ESCAPE);
            kit::headless::WaitIdle();
            continue;
        }
        BMessage got;
        ASSERT_TRUE(to.WaitFor(row.what, 5000000, &got));
        void* source = nullptr;
        int64 when = 0;
        // Starts at -1 so that a missing field cannot look like index 0.
        int32 index = -1;
        EXPECT_EQ(got.FindPointer("source", &source), B_OK);
        EXPECT_EQ(got.FindInt64("when", &when), B_OK);
        EXPECT_GT(when, 0);
        EXPECT_EQ(got.FindInt32("index", &index), B_OK);
        EXPECT_EQ(index, row.index);
        // The pointer refers to the item in the window's own menu, so it may be used only while
        // the window is open.
        BMenuItem* item = static_cast<BMenuItem*>(source);
        EXPECT_EQ(item->Command(), row.what);
        // Read without another wait: by the time the message has arrived, the menus must already
        // be gone.
        EXPECT_FALSE(window->IsTracking()) << "every menu closes after a click";
        EXPECT_EQ(window->PopupAt(1), nullptr);
    }
}

TEST_F(MenuUseTest, RadioMenuMarksWhatWasChosen)
{
    kit::headless::Click(Title(1).x, Title(1).y);
    kit::headless::WaitIdle();
    BPoint red = ItemIn(1, 1);
    kit::headless::Click(red.x, red.y);
    // Besides checking delivery, this wait orders the steps: the mark has to be set by the time
    // the message is received.
    ASSERT_TRUE(window->recorder.WaitFor('colr', 5000000));
    EXPECT_EQ(window->MarkedColor(), 1);
}

TEST_F(MenuUseTest, EscapeAndClicksOutsideClose)
{
    struct Row
    {
        const char* name;
        // Run only after the menu is open, so the lambdas work out their positions at that moment.
        std::function<void()> act;
    };
    const Row rows[] = {
        {"escape", [] { kit::headless::KeyPress(B_ESCAPE); }},
        {"click outside",
            [this] {
                // Near the bottom right corner: still inside the window, but away from the bar and
                // the open menu.
                BRect f = window->Frame();
                kit::headless::Click(f.right - 5, f.bottom - 5);
            }},
        {"click on the open title", [this] { kit::headless::Click(Title(0).x, Title(0).y); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A click on the title toggles its menu, so each pass relies on the one before having
        // closed it.
        kit::headless::Click(Title(0).x, Title(0).y);
        kit::headless::WaitIdle();
        ASSERT_TRUE(window->IsTracking());
        row.act();
        kit::headless::WaitIdle();
        EXPECT_FALSE(window->IsTracking());
        EXPECT_EQ(window->PopupAt(1), nullptr);
    }
    // The recorder keeps what it receives, so one check after the loop covers the three ways of
    // closing.
    EXPECT_FALSE(window->recorder.WaitFor('new ', 50000)) << "closing invokes nothing";
}

TEST_F(MenuUseTest, AnOpenMenuGrabsThePointerUntilItCloses)
{
    MenuWindow* other = MenuWindow::Open();
    // The window also runs in a thread of its own, so it is locked while this one moves it.
    other->Lock();
    other->MoveTo(BPoint(500, 400));
    other->Unlock();
    struct Row
    {
        const char* name;
        std::function<void()> act;
        uint32 invoked; // what the window then gets, 0 = nothing
    };
    const Row rows[] = {
        {"escape", [] { kit::headless::KeyPress(B_ESCAPE); }, 0},
        {"an item chosen",
            [this] {
                BPoint p = ItemIn(1, 0);
                kit::headless::Click(p.x, p.y);
            },
            'new '},
        // Outside every window: only the grab sees it.
        {"a click on the desktop", [] { kit::headless::Click(1000, 10); }, 0},
        {"another window takes the focus", [other] { other->Activate(); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second window was opened later and may have the focus. Losing the focus closes a
        // menu, so the window is brought to the front before its menu is opened.
        window->Activate();
        kit::headless::WaitIdle();
        kit::headless::Click(Title(0).x, Title(0).y);
        kit::headless::WaitIdle();
        ASSERT_TRUE(window->IsTracking());
        // The grab belongs to the window that owns the bar, not to the popup.
        EXPECT_EQ(kit::headless::PointerGrabber(), window);
        row.act();
        kit::headless::WaitIdle();
        EXPECT_FALSE(window->IsTracking());
        EXPECT_EQ(kit::headless::PointerGrabber(), nullptr);
        if (row.invoked != 0)
            EXPECT_TRUE(window->recorder.WaitFor(row.invoked, 5000000));
    }
    // The 'new ' from the second row does not count here, because WaitFor takes the message it
    // finds out of the recorder.
    EXPECT_FALSE(window->recorder.WaitFor('new ', 50000)) << "closing invokes nothing";

    // A window that closes with its menu open lets go as well.
    kit::headless::Click(other->TitleCenter(0).x, other->TitleCenter(0).y);
    kit::headless::WaitIdle();
    ASSERT_EQ(kit::headless::PointerGrabber(), other);
    // From here on the pointer other is not used again; only the released grab is looked at.
    other->Close();
    kit::headless::WaitIdle();
    EXPECT_EQ(kit::headless::PointerGrabber(), nullptr);
}

TEST_F(MenuUseTest, ArrowsSkipSeparatorsAndEnterInvokes)
{
    kit::headless::Click(Title(0).x, Title(0).y);
    kit::headless::WaitIdle();
    // Down: New; Down: Recent (the separator is skipped); Down: About (the
    // disabled item too); Enter.
    for (int i = 0; i < 3; i++)
        kit::headless::KeyPress(B_DOWN_ARROW);
    kit::headless::WaitIdle();
    // Three presses go through 0, 2 and 4.
    EXPECT_EQ(window->Highlighted(1), 4);
    kit::headless::KeyPress(B_UP_ARROW);
    // Up went from 4 past the disabled item to 2, which is Recent. Right opens its submenu and
    // highlights the first entry, so Enter chooses One.
    kit::headless::KeyPress(B_RIGHT_ARROW);
    kit::headless::WaitIdle();
    EXPECT_NE(window->PopupAt(2), nullptr) << "Right opens the submenu";
    kit::headless::KeyPress(B_ENTER);
    ASSERT_TRUE(window->recorder.WaitFor('one ', 5000000));
    EXPECT_FALSE(window->IsTracking());
}

TEST_F(MenuUseTest, MovingToAnotherTitleSwitchesMenus)
{
    kit::headless::Click(Title(0).x, Title(0).y);
    kit::headless::WaitIdle();
    // No button is pressed: once a menu is open, hovering another title is enough.
    kit::headless::MoveMouse(Title(1).x, Title(1).y);
    kit::headless::WaitIdle();
    EXPECT_EQ(window->OpenMenuName(1), "Color");
    kit::headless::KeyPress(B_ESCAPE);
    kit::headless::WaitIdle();
}

TEST_F(MenuUseTest, OpeningAMenuClosesTheOneOpenInAnotherWindow)
{
    MenuWindow* other = MenuWindow::Open();
    other->Lock();
    other->MoveTo(BPoint(450, 100));
    other->Unlock();
    kit::headless::WaitIdle();
    kit::headless::Click(Title(0).x, Title(0).y);
    kit::headless::WaitIdle();
    ASSERT_TRUE(window->IsTracking());
    // And back again: each opening closes the other window's menu.
    MenuWindow* order[] = {other, window, other};
    for (MenuWindow* opening : order) {
        // In the first pass window still has its File menu open; in the next two, the menu to be
        // closed is the one opened in the pass before.
        MenuWindow* open = opening == other ? window : other;
        kit::headless::Click(opening->TitleCenter(1).x, opening->TitleCenter(1).y);
        kit::headless::WaitIdle();
        EXPECT_TRUE(opening->IsTracking());
        EXPECT_FALSE(open->IsTracking());
        EXPECT_EQ(open->PopupAt(1), nullptr);
    }
    // The last pass left this window's menu open, so it closes while still tracking.
    other->Close();
}

TEST_F(MenuUseTest, ShortcutsInvokeEnabledItems)
{
    // No menu is opened first: the shortcut works straight from the window.
    kit::headless::KeyPress('n', B_CONTROL_KEY);
    BMessage got;
    ASSERT_TRUE(window->recorder.WaitFor('new ', 5000000, &got));
    int32 index = -1;
    EXPECT_EQ(got.FindInt32("index", &index), B_OK);
    EXPECT_EQ(index, 0);
    kit::headless::KeyPress('d', B_CONTROL_KEY); // disabled
    kit::headless::KeyPress('n');                // no modifier: not a shortcut
    kit::headless::WaitIdle();
    EXPECT_EQ(window->recorder.Count('dead'), 0);
    // The first 'new ' was already taken out by WaitFor, so a count of 0 means that the plain key
    // added none.
    EXPECT_EQ(window->recorder.Count('new '), 0);
}

TEST_F(MenuUseTest, AMenuAtTheScreenEdgeOpensWhereItFits)
{
    BRect screen = BScreen().Frame();
    window->Lock();
    // Leaves 90 points of the window visible across and 30 down: enough for the bar, which is 20
    // high, but not for a menu below it.
    window->MoveTo(screen.right - 90, screen.bottom - 30);
    window->Unlock();
    kit::headless::WaitIdle();
    kit::headless::Click(Title(1).x, Title(1).y);
    kit::headless::WaitIdle();
    BRect menu = window->PopupFrame(1);
    BRect title = window->TitleScreenFrame(1);
    ASSERT_TRUE(menu.IsValid());
    EXPECT_TRUE(screen.Contains(menu));
    EXPECT_TRUE(screen.Contains(title));
    EXPECT_LT(menu.bottom, title.top) << "no room below: it opens above its title";
    EXPECT_LT(menu.left, title.left) << "no room to the right: it moves left";
    kit::headless::KeyPress(B_ESCAPE);
    kit::headless::WaitIdle();
}

// A window whose one menu holds as many entries as a desktop has font
// families: far taller than the screen (whatever KIT_SCREEN and KIT_SCALE
// make of it).
class TallMenuTest : public ::testing::Test
{
protected:
    static constexpr int32 kFamilies = 244;
    void SetUp() override
    {
        // Built by hand and not through Open(), so that the long menu is on the bar before the
        // window is first shown.
        window = new MenuWindow();
        auto* fonts = new BMenu("Font");
        for (int32 i = 0; i < kFamilies; i++)
            fonts->AddItem(Item(("Family " + std::to_string(i)).c_str(), 'fam '));
        window->Lock();
        window->bar->AddItem(fonts);
        window->Unlock();
        window->Show();
        kit::headless::WaitIdle();
        // The bar has two menus of its own, so the added one is the third title, index 2.
        Click(window->TitleCenter(2));
        kit::headless::WaitIdle();
    }
    // The headless screen takes device pixels; the kit gives points.
    static int Px(float v) { return int(std::floor(v * kit::Server::Get().Scale())); }
    // At a scale of 1.5 a coordinate of 10.5 becomes 15.75 and is cut to pixel 15.
    static void Click(BPoint p) { kit::headless::Click(Px(p.x), Px(p.y)); }
    static void Move(BPoint p) { kit::headless::MoveMouse(Px(p.x), Px(p.y)); }
    void TearDown() override { window->Close(); }

    BRect Menu() { return window->PopupFrame(1); }
    float Offset()
    {
        // The window's thread may be scrolling, so the offset is copied out under the lock.
        window->Lock();
        float offset = window->bar->Tracker()->ScrollOffset(1);
        window->Unlock();
        return offset;
    }
    // Whether item i lies whole between the arrows.
    bool Shows(int32 i)
    {
        // Menu and item frame are read under one lock, so the menu cannot close or scroll in
        // between. With no menu open the empty rectangle is invalid and the answer is false.
        window->Lock();
        BMenu* menu = window->OpenMenu(1);
        BRect r = menu != nullptr ? menu->ConvertToScreen(menu->ItemAt(i)->Frame()) : BRect();
        window->Unlock();
        if (!r.IsValid())
            return false;
        BRect m = Menu();
        // The arrow strips are left out at both ends even when the menu is scrolled as far as it
        // goes, so an item partly under an arrow counts as hidden.
        return r.top >= m.top + kit::MenuTracker::kScrollArea
            && r.bottom <= m.bottom - kit::MenuTracker::kScrollArea;
    }

    MenuWindow* window = nullptr;
};

TEST_F(TallMenuTest, LiesOnTheScreenAndScrollsToEveryItem)
{
    const BRect screen = BScreen().Frame();
    const BRect menu = Menu();
    ASSERT_TRUE(menu.IsValid());
    EXPECT_TRUE(screen.Contains(menu));
    EXPECT_FALSE(menu.Intersects(window->TitleScreenFrame(2))) << "it covers its title";
    window->Lock();
    const float max = window->bar->Tracker()->MaxScrollOffset(1);
    window->Unlock();
    // If the menu fitted, the scrolling below would prove nothing.
    ASSERT_GT(max, 0);
    EXPECT_TRUE(Shows(0));
    EXPECT_FALSE(Shows(kFamilies - 1));

    // By the mouse: the wheel brings each item in turn under the pointer.
    const BPoint inside((menu.left + menu.right) / 2, menu.top + 40);
    // The wheel acts on the menu under the pointer. 40 points down is clear of the top arrow,
    // which would scroll by itself.
    Move(inside);
    for (int32 i = 0; i < kFamilies; i++) {
        SCOPED_TRACE(i);
        // Turns the wheel only as far as the item needs. The cap makes a menu that does not scroll
        // fail instead of looping forever.
        for (int turns = 0; !Shows(i) && turns < 200; turns++) {
            kit::headless::Wheel(1);
            kit::headless::WaitIdle();
        }
        ASSERT_TRUE(Shows(i));
        Move(window->ItemCenter(1, i));
        kit::headless::WaitIdle();
        // The pointer has to find the item where it is drawn now, so this also checks that the
        // scroll offset enters into pointing.
        ASSERT_EQ(window->Highlighted(1), i);
    }
    // The last item comes whole into view only at the very end, so the offset must have stopped
    // exactly at its maximum.
    EXPECT_EQ(Offset(), max);
    // The wheel stops at the ends.
    kit::headless::Wheel(5);
    kit::headless::WaitIdle();
    EXPECT_EQ(Offset(), max);
    Click(window->ItemCenter(1, kFamilies - 1));
    BMessage got;
    ASSERT_TRUE(window->recorder.WaitFor('fam ', 5000000, &got));
    int32 index = -1;
    got.FindInt32("index", &index);
    EXPECT_EQ(index, kFamilies - 1);
}

TEST_F(TallMenuTest, KeysBringTheSelectionIntoView)
{
    // The rows build on each other: End goes to 243, Down wraps to 0, Up wraps back to 243 and
    // Home returns to 0. The loop after them counts from 1 because Home comes last.
    const struct
    {
        const char* name;
        uint32 key;
        int32 expected;
    } rows[] = {
        {"end", B_END, kFamilies - 1},
        {"down wraps to the first", B_DOWN_ARROW, 0},
        {"up wraps to the last", B_UP_ARROW, kFamilies - 1},
        {"home", B_HOME, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        kit::headless::KeyPress(row.key);
        kit::headless::WaitIdle();
        EXPECT_EQ(window->Highlighted(1), row.expected);
        EXPECT_TRUE(Shows(row.expected));
    }
    // Step by step down the whole list, each one in view.
    for (int32 i = 1; i < kFamilies; i++) {
        kit::headless::KeyPress(B_DOWN_ARROW);
        kit::headless::WaitIdle();
        // Checked after each press, since a selection that came into view only now and then would
        // still pass at the two ends.
        ASSERT_TRUE(Shows(i)) << i;
    }
    kit::headless::KeyPress(B_ENTER);
    ASSERT_TRUE(window->recorder.WaitFor('fam ', 5000000));
}

TEST_F(TallMenuTest, ThePointerOnAnArrowScrollsThatWay)
{
    const BRect menu = Menu();
    const float x = (menu.left + menu.right) / 2;
    Move(BPoint(x, menu.bottom - 2));
    // The pointer rests after a single move, so reaching three steps shows that scrolling repeats
    // by itself.
    EXPECT_TRUE(WaitUntil([&] { return Offset() >= 3 * kit::MenuTracker::kScrollStep; }));
    Move(BPoint(x, menu.top + 40)); // off the arrow: it stops
    kit::headless::WaitIdle();
    const float stopped = Offset();
    // Gives a scroll that is still running time to move the offset away from the value just read.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    kit::headless::WaitIdle();
    EXPECT_EQ(Offset(), stopped);
    Move(BPoint(x, menu.top + 2));
    // Scrolling up ends at exactly 0 and does not run past it.
    EXPECT_TRUE(WaitUntil([&] { return Offset() == 0; }));
    // A click on an arrow scrolls too, and closes nothing.
    Click(BPoint(x, menu.bottom - 2));
    kit::headless::WaitIdle();
    EXPECT_TRUE(window->IsTracking());
    EXPECT_FALSE(window->recorder.WaitFor('fam ', 50000));
}

TEST(MenuPlacementTest, MenusStayOnScreen)
{
    const BRect screen(0, 0, 1023, 767);
    struct Row
    {
        const char* name;
        BRect anchor;
        bool beside;
        // For a menu of 100 by 200 on this screen: pushed left, 1023 - 99 = 924; above the title,
        // the bottom is 739 and the top 739 - 199 = 540; flipped left, 900 - 100 = 800; moved up,
        // 767 - 199 = 568.
        BPoint expected; // left top
    } const rows[] = {
        {"under its title", BRect(40, 0, 80, 19), false, BPoint(40, 20)},
        {"pushed left at the right edge", BRect(1000, 0, 1020, 19), false, BPoint(924, 20)},
        {"above the title at the bottom", BRect(40, 740, 80, 759), false, BPoint(40, 540)},
        {"submenu to the right", BRect(100, 50, 199, 69), true, BPoint(200, 50)},
        {"submenu flips left", BRect(900, 50, 999, 69), true, BPoint(800, 50)},
        {"submenu moved up", BRect(100, 700, 199, 719), true, BPoint(200, 568)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BRect r = kit::MenuTracker::Place(100, 200, row.anchor, screen, row.beside);
        EXPECT_EQ(r.LeftTop(), row.expected);
        // A hundred pixels from first to last give a width of 99, as both edges are included.
        // Moving a menu that fits must not shrink it.
        EXPECT_EQ(r.Width(), 99);
        EXPECT_EQ(r.Height(), 199);
    }
    // Taller than its room: as tall as the roomier side of its title, which
    // it never covers, or as the screen beside its parent; it scrolls.
    const struct
    {
        const char* name;
        BRect anchor;
        bool beside;
        // A title at 600 to 619 leaves 600 rows above and 148 below, so the menu takes 0 to 599.
        // One at 40 to 59 leaves 40 above and 708 below, so it takes 60 to 767. A submenu lies
        // beside its parent and can use the full height.
        BRect expected;
    } tall[] = {
        {"under a title at the top", BRect(40, 0, 80, 19), false, BRect(40, 20, 139, 767)},
        {"under a title lower down", BRect(140, 40, 180, 59), false, BRect(140, 60, 239, 767)},
        {"above a title low on the screen", BRect(40, 600, 80, 619), false, BRect(40, 0, 139, 599)},
        {"a submenu", BRect(100, 300, 199, 319), true, BRect(200, 0, 299, 767)},
    };
    for (const auto& row : tall) {
        SCOPED_TRACE(row.name);
        // 2000 is more than the whole screen, so the height has to be cut in each row, while the
        // width stays 100.
        BRect r = kit::MenuTracker::Place(100, 2000, row.anchor, screen, row.beside);
        EXPECT_EQ(r, row.expected);
        EXPECT_FALSE(r.Intersects(row.anchor)) << "it covers what opened it";
    }
}

} // namespace
