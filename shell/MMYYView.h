// The contents of the year/month dialog: the year and month fields in
// their boxes with their labels, and the Cancel and OK buttons.
#pragma once

#include "interface/View.h"

class MMYYTextView;

class MMYYView : public BView
{
public:
    explicit MMYYView(BRect frame);
    ~MMYYView() override;

    void AttachedToWindow() override;

    MMYYTextView* yyView;
    MMYYTextView* mmView;
};
