/*
 * Turns presses on a small handle into a menu or a drag of the target view. A press only arms the
 * state; a move past the threshold archives the target and opens four outline bars, which then
 * follow the pointer. On release the bars close and Drop picks one shelf, in this window, another
 * window or another process, by comparing stamps. A successful drop from one shelf to another also
 * removes the source. Detaching resets the state, so a late release does nothing.
 */
#include "interface/Dragger.h"

#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/DropChannel.h"
#include "interface/Popup.h"
#include "interface/ReplicantMenu.h"
#include "interface/Shelf.h"
#include "interface/ShelfRegistry.h"
#include "interface/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr rgb_color kHandleFace = {232, 232, 232, 255};
constexpr rgb_color kHandleInk = {72, 72, 72, 255};
constexpr rgb_color kOutline = {40, 40, 40, 255};
constexpr float kOutlineWidth = 2;

} // namespace

BDragger::BDragger(BRect frame, BView* target, uint32 resizingMode, uint32 flags)
    : BView(frame, "_dragger_", resizingMode, flags)
    , target(target)
{
    // The handle paints every pixel of itself; no fill before Draw.
    SetViewColor(B_TRANSPARENT_COLOR);
}

BDragger::~BDragger()
{
    CloseOutline();
}

// A closed menu stays in the member until the next one replaces it or the view is detached, so
// being open is checked too.
kit::ReplicantMenu* BDragger::Menu() const
{
    return menu && menu->IsOpen() ? menu.get() : nullptr;
}

void BDragger::Draw(BRect)
{
    // A framed square with two diagonal grip lines, anchored at the top-left
    // of the bounds and never larger than the handle.
    BRect b = Bounds();
    // Rectangle edges are inclusive: left 0 gives right 7, which covers 8 pixels and has a Width()
    // of 7. The grip lines then run from (2, 5) to (5, 2) and from (4, 5) to (5, 4).
    b.right = std::min(b.right, b.left + kHandleSize - 1);
    b.bottom = std::min(b.bottom, b.top + kHandleSize - 1);
    SetDrawingMode(B_OP_COPY);
    SetHighColor(kHandleFace);
    FillRect(b);
    SetHighColor(kHandleInk);
    StrokeRect(b);
    if (b.Width() >= 6 && b.Height() >= 6) {
        StrokeLine(BPoint(b.left + 2, b.bottom - 2), BPoint(b.right - 2, b.top + 2));
        StrokeLine(BPoint(b.left + 4, b.bottom - 2), BPoint(b.right - 2, b.top + 4));
    }
}

void BDragger::MouseDown(BPoint where)
{
    if (target == nullptr || Window() == nullptr)
        return;
    int32 buttons = B_PRIMARY_MOUSE_BUTTON;
    if (BMessage* current = Window()->CurrentMessage())
        current->FindInt32("buttons", &buttons);
    const BPoint screen = ConvertToScreen(where);
    if ((buttons & B_SECONDARY_MOUSE_BUTTON) != 0) {
        if (InShelf())
            OpenMenu(screen, true);
        return;
    }
    pressed = true;
    dragging = false;
    pressScreen = screen;
    // Kept for the whole drag: the pointer minus this offset is the target's new top-left corner,
    // for the outline and for the drop.
    grabOffset = target->ConvertFromScreen(screen);
}

void BDragger::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!pressed)
        return;
    const BPoint screen = ConvertToScreen(where);
    if (!dragging) {
        // Both axes must stay under the threshold for the press to remain a click: a move by (2,
        // 2) starts nothing, one by (3, 0) starts the drag.
        if (std::fabs(screen.x - pressScreen.x) < kDragThreshold
            && std::fabs(screen.y - pressScreen.y) < kDragThreshold)
            return;
        StartDrag();
    }
    MoveOutline(screen);
}

void BDragger::MouseUp(BPoint where)
{
    if (!pressed)
        return;
    pressed = false;
    const BPoint screen = ConvertToScreen(where);
    if (!dragging) {
        if (InShelf())
            OpenMenu(screen, false);
        return;
    }
    dragging = false;
    // The outline goes first, since a delivery to another process can block for seconds. Drop
    // reads the archive, so that is freed last.
    CloseOutline();
    Drop(screen);
    archive.reset();
}

void BDragger::DetachedFromWindow()
{
    pressed = false;
    dragging = false;
    CloseOutline();
    menu.reset();
    archive.reset();
}

void BDragger::StartDrag()
{
    dragging = true;
    archive = std::make_unique<BMessage>();
    target->Archive(archive.get(), true);
    const BRect frame = target->ConvertToScreen(target->Bounds());
    const float w = frame.Width();
    const float h = frame.Height();
    // With inclusive edges an offset of 1 makes the bars 2 pixels thick.
    const float t = kOutlineWidth - 1;
    // Four thin bars rather than one surface: what lies under the outline
    // stays visible.
    const BRect bars[4] = {
        BRect(0, 0, w, t),
        BRect(0, h - t, w, h),
        BRect(0, 0, t, h),
        BRect(w - t, 0, w, h),
    };
    for (int i = 0; i < 4; ++i) {
        outline[i] = kit::Popup::Open(Window(), bars[i].OffsetByCopy(frame.left, frame.top));
        if (outline[i] != nullptr) {
            outline[i]->RootView()->SetViewColor(kOutline);
            outline[i]->Show();
        }
    }
}

void BDragger::MoveOutline(BPoint screenWhere)
{
    if (outline[0] == nullptr)
        return;
    const BPoint topLeft = screenWhere - grabOffset;
    // A copy taken before the loop, because the loop moves the first bar too. With the top bar at
    // (100, 100), the right one at (149, 100) and a new corner of (120, 115), the right bar keeps
    // its distance of 49 and goes to (169, 115).
    const BRect first = outline[0]->Frame();
    for (kit::Popup* bar : outline) {
        if (bar == nullptr)
            continue;
        // Each bar keeps its place relative to the first (the top edge,
        // which starts at the outline's top-left corner).
        const BPoint relative = bar->Frame().LeftTop() - first.LeftTop();
        bar->MoveTo(topLeft + relative);
    }
}

void BDragger::CloseOutline()
{
    for (kit::Popup*& bar : outline) {
        // The window may have closed a bar already, so it is asked before the pointer is used.
        // Clearing the pointers makes a second call do nothing.
        if (bar != nullptr && Window() != nullptr && Window()->HasPopup(bar))
            bar->Close();
        bar = nullptr;
    }
}

void BDragger::Drop(BPoint screenWhere)
{
    if (!archive)
        return;
    BWindow* own = Window();
    kit::ShelfRegistry& registry = kit::ShelfRegistry::Get();
    kit::ShelfHit hit;
    kit::DropTarget remote;
    bool local = false;
    bool elsewhere = false;
    if (own->Frame().Contains(screenWhere)) {
        // The pointer is over this window, which is in front (its handle was
        // just pressed): only its own shelves can take the drop.
        local = registry.FindLocal(screenWhere, &hit, own);
    } else {
        local = registry.FindLocal(screenWhere, &hit);
        elsewhere = kit::DropChannel::FindTarget(screenWhere, &remote);
        // The window that came to the front last wins, and a tie stays in this process: local 900
        // against remote 700 stays local, 700 against 900 goes out. Afterwards at most one of the
        // two flags is set.
        if (elsewhere && local && hit.stamp >= remote.stamp)
            elsewhere = false;
        if (elsewhere)
            local = false;
    }
    if (!local && !elsewhere)
        return; // nowhere to drop: cancelled

    status_t status;
    if (local && hit.window == own) {
        if (hit.pointer == shelf) {
            // Within its own shelf a replicant just moves.
            shelf->MoveReplicant(
                target, shelf->ContainerView()->ConvertFromScreen(screenWhere - grabOffset));
            return;
        }
        status = hit.pointer->DropReplicant(archive.get(), screenWhere, grabOffset);
    } else if (local) {
        // Another window of this process: as patient as a drop from elsewhere.
        status = registry.PostDrop(hit, *archive, screenWhere, grabOffset, kit::drop::kDeliverTime);
    } else {
        status = kit::DropChannel::Deliver(remote.socketPath, *archive, screenWhere, grabOffset);
    }
    // Only a drop that succeeded reaches the removal below; after a failure the source stays where
    // it is.
    if (status != B_OK) {
        std::fprintf(
            stderr, "kit: the shelf did not take the replicant (%d)\n", static_cast<int>(status));
        return;
    }
    // A replicant dragged to another shelf moves there.
    if (InShelf())
        shelf->PostRemove(target);
}

// The actions capture copies of the pointers, not this dragger. Assigning the new menu destroys
// the previous one, after the new one has been built.
void BDragger::OpenMenu(BPoint screenWhere, bool buttonHeld)
{
    BView* view = target;
    BShelf* owner = shelf;
    BWindow* window = Window();
    std::vector<kit::ReplicantMenu::Item> items;
    items.push_back({"About", [window, view] {
                         BMessage about(B_ABOUT_REQUESTED);
                         window->PostMessage(&about, view);
                     }});
    items.push_back({"Remove Replicant", [owner, view] { owner->PostRemove(view); }});
    menu = std::make_unique<kit::ReplicantMenu>(window, screenWhere, std::move(items), buttonHeld);
}
