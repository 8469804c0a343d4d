#include "interface/MenuNavigator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A menu as the navigator sees it: items that are separators, disabled, or
// open a submenu.
struct FakeMenu
{
    struct Item
    {
        std::string label; // "-" is a separator
        bool enabled = true;
        FakeMenu* submenu = nullptr;
    };
    bool row = false;
    std::vector<Item> items;
};

} // namespace

template <> struct kit::MenuTraits<FakeMenu>
{
    static int32 Count(const FakeMenu* m) { return static_cast<int32>(m->items.size()); }
    static bool Selectable(const FakeMenu* m, int32 i)
    {
        return i >= 0 && i < Count(m) && m->items[i].label != "-" && m->items[i].enabled;
    }
    static FakeMenu* Submenu(const FakeMenu* m, int32 i)
    {
        return Selectable(m, i) ? m->items[i].submenu : nullptr;
    }
    static bool IsRow(const FakeMenu* m) { return m->row; }
};

namespace {

using Navigator = kit::MenuNavigator<FakeMenu>;
using Outcome = Navigator::Outcome;

// Bar: File | Edit (disabled) | View
// File: New, -, Recent >, Disabled, Close      Recent: One, Two
// View: Zoom
class MenuNavigatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        recent.items = {{"One"}, {"Two"}};
        file.items = {{"New"}, {"-"}, {"Recent", true, &recent}, {"Disabled", false}, {"Close"}};
        edit.items = {{"Undo"}};
        view.items = {{"Zoom"}};
        bar.row = true;
        bar.items = {{"File", true, &file}, {"Edit", false, &edit}, {"View", true, &view}};
        nav.Start(&bar);
    }

    // The open menus and their highlights, e.g. "File:0 Recent:-1".
    std::string State() const
    {
        std::string out;
        for (const auto& level : nav.Levels()) {
            if (level.menu == &bar)
                continue;
            if (!out.empty())
                out += ' ';
            out += Name(level.menu) + ":" + std::to_string(level.highlighted);
        }
        return out;
    }
    std::string Name(const FakeMenu* m) const
    {
        return m == &file ? "File" : m == &recent ? "Recent" : m == &view ? "View" : "?";
    }

    FakeMenu bar, file, edit, view, recent;
    Navigator nav;
};

TEST_F(MenuNavigatorTest, KeysWalkTheMenus)
{
    struct Step
    {
        char key;
        const char* state; // after the key
    };
    const Step steps[] = {
        {Navigator::kDown, "File:0"},
        {Navigator::kDown, "File:2"}, // the separator is skipped
        {Navigator::kDown, "File:4"}, // so is the disabled item
        {Navigator::kDown, "File:0"}, // and it wraps
        {Navigator::kUp, "File:4"},
        {Navigator::kUp, "File:2"},
        {Navigator::kRight, "File:2 Recent:0"},
        {Navigator::kDown, "File:2 Recent:1"},
        {Navigator::kLeft, "File:2"},
        {Navigator::kEnter, "File:2 Recent:0"},
        {Navigator::kEscape, "File:2"},
        {Navigator::kRight, "File:2 Recent:0"},
        {Navigator::kRight, "View:0"}, // no deeper submenu: next title, Edit skipped
        {Navigator::kRight, "File:0"},
        {Navigator::kLeft, "View:0"},
    };
    nav.Hover(0, 0);
    ASSERT_EQ(State(), "File:-1");
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << int(step.key) << " -> " << step.state);
        auto result = nav.Key(step.key);
        EXPECT_EQ(result.outcome, Outcome::None);
        EXPECT_EQ(State(), step.state);
    }
    auto result = nav.Key(Navigator::kEnter);
    EXPECT_EQ(result.outcome, Outcome::Invoke);
    EXPECT_EQ(result.menu, &view);
    EXPECT_EQ(result.index, 0);
}

TEST_F(MenuNavigatorTest, EscapeClosesOneLevelThenAll)
{
    nav.Hover(0, 0);
    nav.Hover(1, 2);
    ASSERT_EQ(State(), "File:2 Recent:-1");
    EXPECT_EQ(nav.Key(Navigator::kEscape).outcome, Outcome::None);
    EXPECT_EQ(State(), "File:2");
    EXPECT_EQ(nav.Key(Navigator::kEscape).outcome, Outcome::CloseAll);
    EXPECT_FALSE(nav.IsActive());
}

TEST_F(MenuNavigatorTest, PointerOpensSwitchesAndInvokes)
{
    nav.Hover(0, 0);
    EXPECT_EQ(State(), "File:-1");
    nav.Hover(0, 1); // the disabled title does not open
    EXPECT_EQ(State(), "File:-1");
    nav.Hover(0, -1); // the gap between titles keeps the menu
    EXPECT_EQ(State(), "File:-1");
    nav.Hover(0, 2);
    EXPECT_EQ(State(), "View:-1");
    nav.Hover(0, 0);
    nav.Hover(1, 2); // hovering a submenu item opens it
    EXPECT_EQ(State(), "File:2 Recent:-1");
    nav.Hover(1, -1); // on the way to the submenu
    EXPECT_EQ(State(), "File:2 Recent:-1");
    nav.Hover(2, 1);
    EXPECT_EQ(State(), "File:2 Recent:1");
    nav.Hover(1, 0); // back in the parent: the submenu closes
    EXPECT_EQ(State(), "File:0");
    nav.Hover(1, 1); // a separator highlights nothing
    EXPECT_EQ(State(), "File:-1");

    struct
    {
        int32 level, index;
        Outcome outcome;
    } const releases[] = {
        {1, 0, Outcome::Invoke},
        {1, 1, Outcome::None}, // separator
        {1, 3, Outcome::None}, // disabled
        {1, 2, Outcome::None}, // submenu item: stays open
        {1, 9, Outcome::None}, // out of range
        {5, 0, Outcome::None},
    };
    for (const auto& r : releases) {
        SCOPED_TRACE(testing::Message() << r.level << "," << r.index);
        EXPECT_EQ(nav.Release(r.level, r.index).outcome, r.outcome);
    }
    nav.Hover(1, 2);
    nav.Hover(2, 0);
    auto result = nav.Release(2, 0);
    EXPECT_EQ(result.outcome, Outcome::Invoke);
    EXPECT_EQ(result.menu, &recent);
    EXPECT_EQ(result.index, 0);
}

TEST_F(MenuNavigatorTest, MenusWithNothingToSelect)
{
    FakeMenu empty;
    FakeMenu dead;
    dead.items = {{"-"}, {"Off", false}};
    EXPECT_EQ(Navigator::Step(&empty, -1, 1), -1);
    EXPECT_EQ(Navigator::Step(&dead, -1, 1), -1);
    EXPECT_EQ(Navigator::Step(&dead, -1, -1), -1);
    Navigator lone;
    lone.Start(&dead);
    EXPECT_EQ(lone.Key(Navigator::kDown).outcome, Outcome::None);
    EXPECT_EQ(lone.Key(Navigator::kEnter).outcome, Outcome::None);
    EXPECT_EQ(lone.Levels().front().highlighted, -1);
    EXPECT_EQ(lone.Key(Navigator::kEscape).outcome, Outcome::CloseAll);
}

} // namespace
