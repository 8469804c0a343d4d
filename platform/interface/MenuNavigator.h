// Which items of a stack of open menus are highlighted, and what the pointer
// and the keys do to that stack; the menu tracker turns it into popups and
// drawing. MenuTraits<Menu> tells it what a menu holds:
//   static int32 Count(const Menu*);
//   static bool Selectable(const Menu*, int32 index); // enabled, not a separator
//   static Menu* Submenu(const Menu*, int32 index);   // null when none
//   static bool IsRow(const Menu*);                   // a menu bar
#pragma once

#include "support/InterfaceDefs.h"
#include "support/SupportDefs.h"

#include <vector>

namespace kit {

template <class Menu> struct MenuTraits;

template <class Menu> class MenuNavigator
{
    using Traits = MenuTraits<Menu>;

public:
    struct Level
    {
        Menu* menu;
        int32 highlighted;
    };

    enum class Outcome { None, Invoke, CloseAll };
    struct Result
    {
        Outcome outcome = Outcome::None;
        Menu* menu = nullptr;
        int32 index = -1;
    };

    enum : char {
        kEnter = B_ENTER,
        kEscape = B_ESCAPE,
        kLeft = B_LEFT_ARROW,
        kRight = B_RIGHT_ARROW,
        kUp = B_UP_ARROW,
        kDown = B_DOWN_ARROW,
        kHome = B_HOME,
        kEnd = B_END,
    };

    void Start(Menu* root)
    {
        levels.clear();
        levels.push_back({root, -1});
    }
    void Stop() { levels.clear(); }
    bool IsActive() const { return !levels.empty(); }
    const std::vector<Level>& Levels() const { return levels; }
    int32 Depth() const { return static_cast<int32>(levels.size()); }

    // The pointer is over item `index` of the menu at `level` (-1: over no
    // item of it). Selectable items highlight and open their submenu.
    void Hover(int32 level, int32 index)
    {
        if (level < 0 || level >= Depth())
            return;
        Level& at = levels[level];
        if (index == at.highlighted)
            return;
        if (index < 0 || !Traits::Selectable(at.menu, index)) {
            // Leaving a row, or moving off an item with an open submenu on
            // the way to it, keeps what is open.
            if (Traits::IsRow(at.menu) || level + 1 < Depth())
                return;
            at.highlighted = -1;
            return;
        }
        Truncate(level + 1);
        levels[level].highlighted = index;
        if (Menu* sub = Traits::Submenu(levels[level].menu, index))
            levels.push_back({sub, -1});
    }

    // A mouse-up on item `index` of the menu at `level`.
    Result Release(int32 level, int32 index)
    {
        if (level < 0 || level >= Depth() || index < 0)
            return {};
        Menu* menu = levels[level].menu;
        if (!Traits::Selectable(menu, index) || Traits::Submenu(menu, index) != nullptr)
            return {};
        return {Outcome::Invoke, menu, index};
    }

    Result Key(char key)
    {
        if (levels.empty())
            return {};
        Level& deepest = levels.back();
        bool rowRoot = Traits::IsRow(levels.front().menu);
        bool inRow = Traits::IsRow(deepest.menu);
        switch (key) {
        case kEscape:
            Truncate(Depth() - 1);
            if (levels.empty() || (Depth() == 1 && rowRoot))
                return Close();
            return {};
        case kUp:
        case kDown:
            if (inRow) {
                if (key == kDown)
                    OpenHighlighted();
            } else {
                deepest.highlighted
                    = Step(deepest.menu, deepest.highlighted, key == kDown ? 1 : -1);
            }
            return {};
        case kHome:
        case kEnd:
            // The first or the last item of a long column.
            if (!inRow)
                deepest.highlighted = Step(deepest.menu, -1, key == kHome ? 1 : -1);
            return {};
        case kLeft:
            if (inRow)
                SwitchTitle(-1);
            else if (Depth() > 2 || (Depth() == 2 && !rowRoot))
                Truncate(Depth() - 1);
            else if (rowRoot)
                SwitchTitle(-1);
            return {};
        case kRight:
            if (!inRow && deepest.highlighted >= 0
                && Traits::Submenu(deepest.menu, deepest.highlighted) != nullptr)
                OpenHighlighted();
            else if (rowRoot)
                SwitchTitle(+1);
            return {};
        case kEnter: {
            int32 index = deepest.highlighted;
            if (index < 0)
                return {};
            if (Traits::Submenu(deepest.menu, index) != nullptr) {
                OpenHighlighted();
                return {};
            }
            return {Outcome::Invoke, deepest.menu, index};
        }
        default:
            return {};
        }
    }

    // The next selectable index after `from` going `direction`, wrapping;
    // `from` itself when nothing else is selectable, -1 for none at all.
    static int32 Step(const Menu* menu, int32 from, int direction)
    {
        int32 count = Traits::Count(menu);
        if (count <= 0)
            return -1;
        int32 index = from;
        for (int32 tries = 0; tries < count; tries++) {
            if (index < 0)
                index = direction > 0 ? 0 : count - 1;
            else
                index = (index + direction + count) % count;
            if (Traits::Selectable(menu, index))
                return index;
        }
        return from >= 0 && from < count && Traits::Selectable(menu, from) ? from : -1;
    }

private:
    Result Close()
    {
        levels.clear();
        return {Outcome::CloseAll, nullptr, -1};
    }

    void Truncate(int32 depth)
    {
        if (depth < Depth())
            levels.resize(depth);
    }

    // Opens the submenu of the deepest level's highlighted item with its
    // first selectable item highlighted, as a key press does.
    void OpenHighlighted()
    {
        Level& deepest = levels.back();
        if (deepest.highlighted < 0)
            return;
        Menu* sub = Traits::Submenu(deepest.menu, deepest.highlighted);
        if (sub == nullptr)
            return;
        levels.push_back({sub, Step(sub, -1, 1)});
    }

    // Left and right in a bar move to the neighbouring title and open it.
    void SwitchTitle(int direction)
    {
        Level& root = levels.front();
        int32 next = Step(root.menu, root.highlighted, direction);
        if (next < 0)
            return;
        Truncate(1);
        levels.front().highlighted = next;
        OpenHighlighted();
    }

    std::vector<Level> levels;
};

} // namespace kit
