// A frame drawn around the views it holds, with an optional label.
#pragma once

#include "interface/View.h"

#include <string>

enum border_style {
    B_PLAIN_BORDER,
    B_FANCY_BORDER,
    B_NO_BORDER,
};

class KIT_EXPORT BBox : public BView
{
public:
    BBox(BRect frame, const char* name = nullptr,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
        border_style border = B_FANCY_BORDER);
    ~BBox() override;

    virtual void SetBorder(border_style border);
    border_style Border() const { return border; }
    void SetLabel(const char* label);
    // An empty label reads as null, so callers have one test for "no label";
    // BBox::DescribeAccessible uses it to leave the base class's name in place. The pointer
    // belongs to the string and goes stale when the label changes or the box is destroyed.
    const char* Label() const { return label.empty() ? nullptr : label.c_str(); }

    void Draw(BRect updateRect) override;
    void DescribeAccessible(int32 part, kit::AccessibleNode* node) const override;
    void AttachedToWindow() override;
    void FrameResized(float width, float height) override;

private:
    std::string label;
    border_style border;
};
