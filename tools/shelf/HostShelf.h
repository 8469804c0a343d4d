// HostShelf: the Shelf program's shelf; it saves what it holds to its store
// whenever that changes, and takes no replicant that would make the store
// larger than it reads back.
#pragma once

#include "ShelfStore.h"

#include "app/Message.h"
#include "interface/Shelf.h"

#include <vector>

class HostShelf : public BShelf
{
public:
    HostShelf(BView* container, ShelfStore store);

    // Adds back what the store holds (see ShelfStore::Open); how many
    // replicants came back.
    int32 Restore();

    // The window's place and size the store held ("frame"), if it held a
    // sane one; KeepFrame saves a new one with the replicants.
    bool SavedFrame(BRect* frame) const;
    void KeepFrame(BRect frame);

    status_t AcceptReplicant(BView* replicant) override;
    void ReplicantsChanged() override;

private:
    // What the store would hold: the replicants, then those it held that
    // could not be rebuilt.
    BMessage Contents() const;

    ShelfStore store;
    // Archives the store held that could not be rebuilt this time (their
    // program's library missing, say): kept in the store for a later run.
    std::vector<BMessage> unrestored;
    bool restoring = false;
    bool hasFrame = false;
    BRect frame;
};
