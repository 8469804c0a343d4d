// Sizes and colours that menus, menu items and the menu bar share, so that
// layout, drawing and hit testing agree.
#pragma once

#include "support/GraphicsDefs.h"

namespace kit {

struct MenuLook
{
    static constexpr float kFontSize = 12;
    // A bar is its font size plus this: 20 pixels for 12-point text.
    static constexpr float kBarPadding = 8;
    static constexpr float kTitleMargin = 8; // left and right of a bar title
    static constexpr float kItemPadding = 3; // above and below an item's text
    static constexpr float kMarkColumn = 20; // left of an item's text: the check mark
    static constexpr float kRightMargin = 14;
    static constexpr float kArrowColumn = 14; // right of a label that opens a submenu
    static constexpr float kSeparatorHeight = 8;
    static constexpr float kMinWidth = 60;
    static constexpr float kBorder = 1;

    static constexpr rgb_color kBackground = {219, 219, 219, 255};
    static constexpr rgb_color kHighlight = {152, 168, 196, 255};
    static constexpr rgb_color kText = {0, 0, 0, 255};
    static constexpr rgb_color kDisabledText = {138, 138, 138, 255};
    static constexpr rgb_color kShadow = {120, 120, 120, 255};
    static constexpr rgb_color kLight = {255, 255, 255, 255};
};

} // namespace kit
