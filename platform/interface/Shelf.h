// BShelf: makes a view (its container) a place where replicants can be
// dropped. It rebuilds each dropped archive, adds the view to the container
// with a dragger of its own, and owns it until it is removed or the shelf
// goes. Drops come from this process or, through kit::DropChannel, from any
// other program of the same user.
//
// While it holds a view that needs pulses (B_PULSE_NEEDED anywhere in it,
// as a calendar's clock line has), the shelf's window pulses once a second,
// unless its owner set a rate of its own; the shelf takes back only its own.
//
// Create the shelf in the container's window thread (or with the window
// locked), after the container is in its window. The shelf is a handler of
// that window; delete it in the window's thread before the window goes, or
// let the window go first (the shelf then holds nothing and may still be
// deleted).
#pragma once

#include "app/Handler.h"
#include "support/Rect.h"

#include <memory>
#include <vector>

class BDragger;
class BMessage;
class BView;
class BWindow;

namespace kit {
class ShelfAnchor;
class ShelfRegistry;
} // namespace kit

class KIT_EXPORT BShelf : public BHandler
{
public:
    explicit BShelf(BView* container, const char* name = "Shelf");
    ~BShelf() override;

    BView* ContainerView() const { return container; }
    int32 CountReplicants() const { return static_cast<int32>(replicants.size()); }
    BView* ReplicantAt(int32 index) const;
    int32 IndexOf(const BView* replicant) const;

    // Rebuilds archive (instantiate_object) and adds the view at where (its
    // top-left corner, container coordinates), or where the archive's own
    // frame puts it when where is null. Refuses, with the reason on stderr,
    // an archive whose class or signature cannot be resolved or whose
    // library the roster does not trust, or that is no view: B_BAD_VALUE,
    // B_NAME_NOT_FOUND or B_BAD_TYPE, or what AcceptReplicant answered; and
    // nothing changes.
    status_t AddReplicant(BMessage* archive, const BPoint* where = nullptr);
    // A drop: the pointer at screenWhere held the dragged view at offset from
    // its top-left corner. The view is kept inside the container if it fits.
    status_t DropReplicant(BMessage* archive, BPoint screenWhere, BPoint offset);
    // Moves a replicant within the container (top-left at where).
    void MoveReplicant(BView* replicant, BPoint where);
    // Detaches and deletes the replicant. B_BAD_INDEX when it is not one.
    status_t DeleteReplicant(int32 index);
    status_t DeleteReplicant(BView* replicant);

    // The archives of all replicants ("replicant" fields), as they are now,
    // each placed by its own "_frame"; RestoreReplicants adds them back and
    // answers how many it could rebuild. The archives it could not rebuild
    // are appended to failed when given.
    status_t ArchiveReplicants(BMessage* into) const;
    int32 RestoreReplicants(const BMessage& from, std::vector<BMessage>* failed = nullptr);

    // Called with a rebuilt view before it is added; anything but B_OK
    // refuses it (the view is deleted, nothing changes, the status is the
    // add's). The default takes every view.
    virtual status_t AcceptReplicant(BView* replicant);
    // Called after a replicant was added, moved or removed (not when the
    // shelf or its window goes). The default does nothing.
    virtual void ReplicantsChanged();

    void MessageReceived(BMessage* message) override;

    // Kit-internal: posted to the shelf's window to remove a replicant from
    // code that runs inside it (its dragger's menu, a move to another shelf).
    static constexpr uint32 kMsgRemoveReplicant = '_kRR';
    static constexpr uint32 kMsgDrop = '_kSD';
    void PostRemove(BView* replicant);
    // True when the container lies under screenWhere in a shown window;
    // stamp gets the time the window last came to the front. Window locked.
    bool Covers(BPoint screenWhere, bigtime_t* stamp) const;

private:
    friend class kit::ShelfAnchor;
    struct Replicant
    {
        BView* view;
        int64 id;
    };

    void ContainerGone();
    void WindowActivated(bool active);
    void UpdatePulse();
    bool Attached() const { return container != nullptr && window != nullptr; }

    BView* container;
    BWindow* window;
    kit::ShelfAnchor* anchor = nullptr;
    std::vector<Replicant> replicants;
    int64 nextId = 1;
    bigtime_t frontStamp;
    bool pulseSet = false;
};
