// The contents of a BAlert: the icon of its type, the wrapped message, and
// the buttons along the bottom (child views). Lays itself out from the
// alert's text, buttons and width style.
#pragma once

#include "interface/Alert.h"
#include "interface/View.h"

#include <string>
#include <vector>

namespace kit {

class AlertView : public BView
{
public:
    static constexpr float kWidth = 310;
    static constexpr float kIconSize = 32;

    AlertView(const char* text, alert_type type);

    // Places `count` buttons and works out the size the alert needs.
    void Layout(BButton** buttons, int32 count, button_width widthStyle);
    float PreferredWidth() const { return width; }
    float PreferredHeight() const { return height; }
    const std::vector<std::string>& Lines() const { return lines; }

    void Draw(BRect updateRect) override;
    void DescribeAccessible(int32 part, kit::AccessibleNode* node) const override;

private:
    void DrawIcon(BPoint where);
    float TextLeft() const;

    std::string text;
    alert_type type;
    std::vector<std::string> lines;
    float width = kWidth;
    float height = 100;
};

} // namespace kit
