// An entry field of the year/month dialog: a text view that hands the
// focus to its partner field on Tab.
#pragma once

#include "interface/TextView.h"

class MMYYTextView : public BTextView
{
public:
    MMYYTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
    ~MMYYTextView() override;

    void KeyDown(const char* bytes, int32 numBytes) override;

    MMYYTextView* partner;
};
