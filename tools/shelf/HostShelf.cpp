/*
 * Keeps the replicants on a view and their saved copy in step. Restore comes first: it opens the
 * store, takes over a usable frame and rebuilds the replicants, putting archives that fail into
 * unrestored. Later changes end in ReplicantsChanged, which writes Contents anew as a whole, and
 * AcceptReplicant measures a newcomer against the same Contents. The restoring flag makes both
 * stand back while the store is being read.
 */
#include "HostShelf.h"

#include "app/Message.h"
#include "interface/View.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A frame a window can take: finite, on no far-off place, of a usable size.
bool SaneFrame(BRect f)
{
    // A width is right minus left, so 0 to 40 just passes and 0 to 39 does not. An inverted frame
    // has a negative width and fails too.
    constexpr float kFar = 30000, kMinSide = 40;
    return std::isfinite(f.left) && std::isfinite(f.top) && std::isfinite(f.right)
        && std::isfinite(f.bottom) && std::fabs(f.left) < kFar && std::fabs(f.top) < kFar
        && f.Width() >= kMinSide && f.Height() >= kMinSide && f.Width() < kFar && f.Height() < kFar;
}

} // namespace

HostShelf::HostShelf(BView* container, ShelfStore store)
    : BShelf(container, "HostShelf")
    , store(std::move(store))
{ }

int32 HostShelf::Restore()
{
    BMessage contents;
    if (store.Open(&contents) != B_OK)
        return 0;
    BRect f;
    if (contents.FindRect("frame", &f) == B_OK && SaneFrame(f)) {
        frame = f;
        hasFrame = true;
    }
    restoring = true;
    // Subtracted below so that the total covers this call alone: one rebuilt and one failed gives
    // "1 of 2".
    const size_t unrestoredBefore = unrestored.size();
    const int32 restored = RestoreReplicants(contents, &unrestored);
    const int32 total = restored + static_cast<int32>(unrestored.size() - unrestoredBefore);
    restoring = false;
    if (total > 0)
        std::fprintf(stderr, "Shelf: restored %d of %d replicants\n", static_cast<int>(restored),
            static_cast<int>(total));
    return restored;
}

BMessage HostShelf::Contents() const
{
    BMessage contents;
    ArchiveReplicants(&contents);
    for (const BMessage& archive : unrestored)
        contents.AddMessage("replicant", &archive);
    if (hasFrame)
        contents.AddRect("frame", frame);
    return contents;
}

bool HostShelf::SavedFrame(BRect* f) const
{
    if (hasFrame)
        *f = frame;
    return hasFrame;
}

void HostShelf::KeepFrame(BRect f)
{
    if (!SaneFrame(f) || (hasFrame && f == frame))
        return;
    frame = f;
    hasFrame = true;
    ReplicantsChanged();
}

status_t HostShelf::AcceptReplicant(BView* replicant)
{
    // What the store held was read back, so it fits.
    if (restoring)
        return B_OK;
    BMessage contents = Contents();
    BMessage archive;
    // A view that cannot be archived has no size to weigh, so it is let in.
    if (replicant->Archive(&archive, true) != B_OK)
        return B_OK;
    contents.AddMessage("replicant", &archive);
    const ssize_t size = contents.FlattenedSize();
    // A negative size is an error and leads to the refusal. It is tested before the cast, which
    // would turn it into a huge unsigned number.
    if (size >= 0 && static_cast<size_t>(size) <= store.MaxSize())
        return B_OK;
    std::fprintf(stderr,
        "Shelf: replicant refused: with it the store would hold %zd bytes, more than the %zu "
        "it reads back\n",
        size, store.MaxSize());
    return B_NO_MEMORY;
}

void HostShelf::ReplicantsChanged()
{
    // Restoring adds what the file holds already.
    if (restoring || !store.Saving())
        return;
    const status_t status = store.Save(Contents());
    if (status == B_NO_MEMORY)
        std::fprintf(stderr, "Shelf: not saved: %s would be larger than the %zu bytes read back\n",
            store.Path().c_str(), store.MaxSize());
    else if (status != B_OK)
        std::fprintf(stderr, "Shelf: could not save to %s\n", store.Path().c_str());
}
