/*
 * Turns archived messages into live views inside a container and keeps the list of them. Drops and
 * posted removals arrive as messages of the window; a drop runs through DropReplicant to
 * AddReplicant, and its status goes back through the registry to the thread waiting there. A
 * hidden anchor view links the shelf to the container's life: once the container is gone, the list
 * and the pointers are cleared and adding answers B_NOT_INITIALIZED. A change to the list ends
 * with UpdatePulse and then ReplicantsChanged, so the hook sees the finished state.
 */
#include "interface/Shelf.h"

#include "app/Archivable.h"
#include "app/Clock.h"
#include "app/Message.h"
#include "interface/Dragger.h"
#include "interface/InternalEvents.h"
#include "interface/ShelfRegistry.h"
#include "interface/View.h"
#include "interface/Window.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr bigtime_t kPulseRate = 1000000;

bool NeedsPulse(const BView* view)
{
    if (view->Flags() & B_PULSE_NEEDED)
        return true;
    for (int32 i = 0; i < view->CountChildren(); ++i)
        if (NeedsPulse(view->ChildAt(i)))
            return true;
    return false;
}

// Where a view of frame's size goes when its top-left corner is asked for
// at where: the whole view, and so its dragger, stays inside bounds when it
// fits.
BPoint KeepInside(const BRect& bounds, const BRect& frame, BPoint where)
{
    where.x = std::max(bounds.left, std::min(where.x, bounds.right - frame.Width()));
    where.y = std::max(bounds.top, std::min(where.y, bounds.bottom - frame.Height()));
    // The far limit is applied first and the left and top edges last, so those win when the view
    // is too big. In bounds of 0 to 99, a width of 30 asked for at 80 lands at 69; a width of 150
    // gives -51, then 0.
    return where;
}

void Refuse(const char* reason, const char* detail = "")
{
    std::fprintf(stderr, "shelf: replicant refused: %s%s\n", reason, detail);
}

} // namespace

namespace kit {

// An invisible child of the container: tells the shelf when its window
// comes to the front and when the container leaves its window or is
// deleted (the window's views go before a shelf its owner forgot).
class ShelfAnchor : public BView
{
public:
    explicit ShelfAnchor(BShelf* shelf)
        : BView(BRect(0, 0, 0, 0), "_shelf_anchor_", B_FOLLOW_NONE, 0)
        , shelf(shelf)
    {
        Hide();
    }
    ~ShelfAnchor() override
    {
        if (shelf != nullptr)
            shelf->ContainerGone();
    }
    void WindowActivated(bool active) override
    {
        if (shelf != nullptr)
            shelf->WindowActivated(active);
    }
    void DetachedFromWindow() override
    {
        if (shelf != nullptr)
            shelf->ContainerGone();
    }

    // Null once the tie is cut, which the shelf's destructor and ContainerGone both do; after that
    // the anchor can be removed or deleted without calling back into the shelf.
    BShelf* shelf;
};

} // namespace kit

BShelf::BShelf(BView* container, const char* name)
    : BHandler(name)
    , container(container)
    , window(container != nullptr ? container->Window() : nullptr)
    , frontStamp(kit::MonotonicNow())
{
    if (!Attached()) {
        std::fprintf(stderr, "shelf: the container is in no window; the shelf takes no drops\n");
        container = nullptr;
        window = nullptr;
        return;
    }
    anchor = new kit::ShelfAnchor(this);
    container->AddChild(anchor);
    // The shelf must be the window's handler before Add, where the registry aims a BMessenger at
    // this handler in that window.
    window->AddHandler(this);
    kit::ShelfRegistry::Get().Add(this, window);
}

BShelf::~BShelf()
{
    if (!Attached())
        return;
    kit::ShelfRegistry::Get().Remove(this);
    // Cut before the views are removed: otherwise detaching the anchor further down would call
    // ContainerGone in the middle of this destructor.
    anchor->shelf = nullptr;
    std::vector<Replicant> gone;
    gone.swap(replicants);
    for (const Replicant& r : gone) {
        r.view->RemoveSelf();
        delete r.view;
    }
    anchor->RemoveSelf();
    delete anchor;
    if (pulseSet)
        window->SetPulseRate(0);
    window->RemoveHandler(this);
}

// Detaching and deleting the anchor both lead here; the first call clears the anchor's pointer, so
// the second does not reach the shelf.
void BShelf::ContainerGone()
{
    if (!Attached())
        return;
    // The views are the window's now; it deletes them.
    kit::ShelfRegistry::Get().Remove(this);
    anchor->shelf = nullptr;
    anchor = nullptr;
    replicants.clear();
    if (Looper() != nullptr)
        window->RemoveHandler(this);
    container = nullptr;
    window = nullptr;
}

void BShelf::WindowActivated(bool active)
{
    if (active)
        frontStamp = kit::MonotonicNow();
}

BView* BShelf::ReplicantAt(int32 index) const
{
    if (index < 0 || index >= CountReplicants())
        return nullptr;
    return replicants[static_cast<size_t>(index)].view;
}

int32 BShelf::IndexOf(const BView* replicant) const
{
    for (size_t i = 0; i < replicants.size(); ++i)
        if (replicants[i].view == replicant)
            return static_cast<int32>(i);
    return -1;
}

// The container and the list are touched only after the last check, so a refusal leaves both as
// they were. The object made on the way belongs to this method until AddChild and is deleted when
// it is refused.
status_t BShelf::AddReplicant(BMessage* archive, const BPoint* where)
{
    if (!Attached())
        return B_NOT_INITIALIZED;
    const char* className = nullptr;
    if (archive == nullptr || archive->FindString("class", &className) != B_OK) {
        Refuse("the archive names no class");
        return B_BAD_VALUE;
    }
    const char* signature = nullptr;
    if (archive->GetInfo("add_on", nullptr) == B_OK
        && archive->FindString("add_on", &signature) != B_OK) {
        Refuse("its \"add_on\" is not a signature");
        return B_BAD_VALUE;
    }
    // Looked up once; the reason says which of class, signature or library
    // stood in the way.
    std::string why;
    const instantiation_func instantiate = find_instantiation_func(archive, nullptr, &why);
    if (instantiate == nullptr) {
        Refuse(why.c_str());
        return B_NAME_NOT_FOUND;
    }
    BArchivable* object = instantiate(archive);
    if (object == nullptr) {
        Refuse("the class refused the archive: ", className);
        return B_BAD_VALUE;
    }
    BView* view = dynamic_cast<BView*>(object);
    if (view == nullptr) {
        Refuse("not a view: ", className);
        delete object;
        return B_BAD_TYPE;
    }
    // A dragger that travelled in the archive would sit beside ours.
    for (int32 i = view->CountChildren() - 1; i >= 0; --i) {
        // Going from the last child down, a removal does not shift the children still to be looked
        // at.
        if (BDragger* old = dynamic_cast<BDragger*>(view->ChildAt(i))) {
            view->RemoveChild(old);
            delete old;
        }
    }
    if (where != nullptr)
        view->MoveTo(*where);
    const BRect b = view->Bounds();
    // Both edges of a BRect count, hence the - 1: with a handle of 8 and a bottom of 99, say, the
    // dragger covers rows 92 to 99.
    BDragger* dragger = new BDragger(BRect(b.left, b.bottom - (BDragger::kHandleSize - 1),
                                         b.left + BDragger::kHandleSize - 1, b.bottom),
        view, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
    dragger->shelf = this;
    view->AddChild(dragger);
    const status_t accepted = AcceptReplicant(view);
    if (accepted != B_OK) {
        delete view;
        return accepted;
    }
    // The newest replicant is drawn on top.
    container->AddChild(view);
    // Ids grow and are not reused, so a removal still in the queue cannot hit a later replicant.
    replicants.push_back({view, nextId++});
    UpdatePulse();
    ReplicantsChanged();
    return B_OK;
}

status_t BShelf::DropReplicant(BMessage* archive, BPoint screenWhere, BPoint offset)
{
    if (!Attached())
        return B_NOT_INITIALIZED;
    // offset is where the pointer held the view, so subtracting it gives the corner: (210, 120)
    // less (10, 20) is (200, 100) on the screen.
    BPoint where = container->ConvertFromScreen(screenWhere - offset);
    // Kept inside the container when it fits; archive's frame gives the size.
    BRect frame;
    if (archive != nullptr && archive->FindRect("_frame", &frame) == B_OK && frame.IsValid())
        where = KeepInside(container->Bounds(), frame, where);
    return AddReplicant(archive, &where);
}

void BShelf::MoveReplicant(BView* replicant, BPoint where)
{
    if (IndexOf(replicant) < 0)
        return;
    replicant->MoveTo(KeepInside(container->Bounds(), replicant->Frame(), where));
    ReplicantsChanged();
}

status_t BShelf::DeleteReplicant(int32 index)
{
    if (index < 0 || index >= CountReplicants())
        return B_BAD_INDEX;
    BView* view = replicants[static_cast<size_t>(index)].view;
    // Taken out of the list before it is detached and deleted, so no lookup during that can return
    // a dying view.
    replicants.erase(replicants.begin() + index);
    view->RemoveSelf();
    delete view;
    UpdatePulse();
    ReplicantsChanged();
    return B_OK;
}

status_t BShelf::DeleteReplicant(BView* replicant)
{
    return DeleteReplicant(IndexOf(replicant));
}

void BShelf::PostRemove(BView* replicant)
{
    const int32 index = IndexOf(replicant);
    if (index < 0 || Looper() == nullptr)
        return;
    // The id is sent, not the index, which may be stale on arrival: with ids 1, 2 and 3, removing
    // the first moves id 3 from index 2 to 1.
    BMessage message = kit::MakeInternal(
        kMsgRemoveReplicant, kit::RemoveReplicant(replicants[static_cast<size_t>(index)].id));
    Looper()->PostMessage(&message, this);
}

status_t BShelf::ArchiveReplicants(BMessage* into) const
{
    for (const Replicant& r : replicants) {
        BMessage archive;
        if (r.view->Archive(&archive, true) == B_OK)
            into->AddMessage("replicant", &archive);
    }
    return B_OK;
}

int32 BShelf::RestoreReplicants(const BMessage& from, std::vector<BMessage>* failed)
{
    int32 restored = 0;
    BMessage archive;
    for (int32 i = 0; from.FindMessage("replicant", i, &archive) == B_OK; ++i) {
        if (AddReplicant(&archive) == B_OK)
            restored++;
        else if (failed != nullptr)
            failed->push_back(archive);
    }
    return restored;
}

status_t BShelf::AcceptReplicant(BView* replicant)
{
    return B_OK;
}

void BShelf::ReplicantsChanged()
{ }

// An active window answers the present time and so outranks one that answers its older frontStamp;
// FindLocal keeps the shelf with the largest stamp. The stamp is left untouched when the answer is
// false.
bool BShelf::Covers(BPoint screenWhere, bigtime_t* stamp) const
{
    if (!Attached() || window->IsHidden() || container->IsHidden())
        return false;
    if (!window->Frame().Contains(screenWhere)
        || !container->ConvertToScreen(container->Bounds()).Contains(screenWhere))
        return false;
    *stamp = window->IsActive() ? kit::MonotonicNow() : frontStamp;
    return true;
}

// A rate that is not zero is left alone, whether the owner set it or the shelf did earlier;
// pulseSet tells the two apart when the last view needing pulses has gone.
void BShelf::UpdatePulse()
{
    bool needed = false;
    for (const Replicant& r : replicants)
        needed = needed || NeedsPulse(r.view);
    // Only a rate the shelf set itself is taken back.
    if (needed && window->PulseRate() == 0) {
        window->SetPulseRate(kPulseRate);
        pulseSet = true;
    } else if (!needed && pulseSet) {
        window->SetPulseRate(0);
        pulseSet = false;
    }
}

void BShelf::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgDrop: {
        const auto* drop = kit::InternalOf<kit::ShelfDrop>(message);
        if (!drop)
            break;
        BMessage archive = drop->archive;
        const status_t status = DropReplicant(&archive, drop->screenWhere, drop->offset);
        // Sent for failures too: PostDrop blocks on this token until an answer or its timeout.
        kit::ShelfRegistry::Get().Complete(drop->token, status);
        break;
    }
    case kMsgRemoveReplicant: {
        const auto* remove = kit::InternalOf<kit::RemoveReplicant>(message);
        if (!remove)
            break;
        for (size_t i = 0; i < replicants.size(); ++i) {
            if (replicants[i].id == remove->id) {
                DeleteReplicant(static_cast<int32>(i));
                // The deletion shifted the list, so the loop must not go on; an id no longer
                // listed is simply ignored.
                break;
            }
        }
        break;
    }
    default:
        BHandler::MessageReceived(message);
    }
}
