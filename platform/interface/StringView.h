// A line of text that does nothing but show itself.
#pragma once

#include "interface/View.h"

#include <string>

// A view that keeps one string and its alignment, left by default, and overrides the base view's
// drawing, accessibility and attachment.
class KIT_EXPORT BStringView : public BView
{
public:
    BStringView(BRect frame, const char* name, const char* text,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~BStringView() override;

    void SetText(const char* text);
    // Points into the view's own string, so it holds only until the text changes or the view goes.
    const char* Text() const { return text.c_str(); }
    void SetAlignment(alignment flag);
    alignment Alignment() const { return align; }
    void GetPreferredSize(float* width, float* height);

    void Draw(BRect updateRect) override;
    void DescribeAccessible(int32 part, kit::AccessibleNode* node) const override;
    void AttachedToWindow() override;

private:
    std::string text;
    alignment align = B_ALIGN_LEFT;
};
