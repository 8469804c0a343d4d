// BDragger: the small handle in a corner of a view by which the user drags
// that view (its target) out of its window as a replicant, onto a BShelf in
// this process or another one. In a replicant it also opens a pop-up menu
// ("About", "Remove Replicant").
#pragma once

#include "interface/View.h"

class BShelf;

class BDragger : public BView
{
public:
    // The handle's size: the calendar window gives it an 8 x 8 frame in the
    // bottom-left corner of its view.
    static constexpr float kHandleSize = 8;

    BDragger(BRect frame, BView* target, uint32 resizingMode = B_FOLLOW_NONE,
        uint32 flags = B_WILL_DRAW);
    ~BDragger() override;

    BView* Target() const { return target; }
    // The shelf that owns the target as a replicant, or null.
    BShelf* Shelf() const { return shelf; }
    bool InShelf() const { return shelf != nullptr; }

    void Draw(BRect updateRect) override;

private:
    friend class BShelf;

    BView* target;
    BShelf* shelf = nullptr;
};
