// One line of text anchored at a point, drawn at its own size and colour and
// aligned about its anchor. It keeps no view: the view it is measured and
// drawn in is passed to each call, and it measures only when dirty.
#pragma once

#include "support/GraphicsDefs.h"
#include "support/InterfaceDefs.h"
#include "support/Point.h"

class BView;

class StringLabel
{
public:
    StringLabel(const char* text, BPoint origin, float size);
    virtual ~StringLabel();

    StringLabel(const StringLabel&) = delete;
    StringLabel& operator=(const StringLabel&) = delete;

    void SetColor(rgb_color color);
    void SetSize(float size);
    void SetOrigin(const BPoint& origin);
    void SetAlignment(alignment align);
    void SetText(const char* text);
    void Invalidate();

    void Recalculate(BView* view);
    void Draw(BView* view);

    rgb_color color;
    alignment align;
    char* text;
    BPoint origin;
    BPoint drawPoint;
    float size;
    int32 dirty;
};
