// BDragger: the small handle in a corner of a view by which the user drags
// that view (its target) out of its window as a replicant, onto a BShelf in
// this process or another one. Pressing and moving archives the target and
// shows its outline following the pointer; releasing over a shelf drops a
// copy there, anywhere else cancels. In a replicant the handle also has a
// pop-up menu ("About", "Remove Replicant"), opened by a right click or a
// press without moving, and a drag moves the replicant instead of copying it.
#pragma once

#include "interface/View.h"

#include <memory>

class BShelf;

namespace kit {
class Popup;
class ReplicantMenu;
} // namespace kit

class KIT_EXPORT BDragger : public BView
{
public:
    // The handle's size: the calendar window gives it an 8 x 8 frame in the
    // bottom-left corner of its view.
    static constexpr float kHandleSize = 8;
    // How far the pointer moves, with the button held, before a drag starts.
    static constexpr float kDragThreshold = 3;

    BDragger(BRect frame, BView* target, uint32 resizingMode = B_FOLLOW_NONE,
        uint32 flags = B_WILL_DRAW);
    ~BDragger() override;

    BView* Target() const { return target; }
    // The shelf that owns the target as a replicant, or null.
    BShelf* Shelf() const { return shelf; }
    bool InShelf() const { return shelf != nullptr; }
    bool IsDragging() const { return dragging; }
    // The open pop-up menu, or null (for tests).
    kit::ReplicantMenu* Menu() const;

    void Draw(BRect updateRect) override;
    void DescribeAccessible(int32 part, kit::AccessibleNode* node) const override;
    bool DoAccessibleAction(int32 part, int32 action) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void DetachedFromWindow() override;

private:
    friend class BShelf;

    void StartDrag();
    void MoveOutline(BPoint screenWhere);
    void CloseOutline();
    // Hands the archive to the topmost shelf under the point, if one takes it.
    void Drop(BPoint screenWhere);
    void OpenMenu(BPoint screenWhere, bool buttonHeld);

    BView* target;
    BShelf* shelf = nullptr;
    bool pressed = false;
    bool dragging = false;
    BPoint pressScreen;
    BPoint grabOffset; // the pointer, from the target's top-left corner
    std::unique_ptr<BMessage> archive;
    kit::Popup* outline[4] = {};
    std::unique_ptr<kit::ReplicantMenu> menu;
};
