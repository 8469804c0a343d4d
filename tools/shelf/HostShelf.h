// HostShelf: the Shelf program's shelf; it saves what it holds to its store
// whenever that changes.
#pragma once

#include "ShelfStore.h"

#include "app/Message.h"
#include "interface/Shelf.h"

#include <vector>

class HostShelf : public BShelf
{
public:
    HostShelf(BView* container, ShelfStore store);

    // Adds back what the store holds; how many replicants came back.
    int32 Restore();
    void ReplicantsChanged() override;

private:
    ShelfStore store;
    // Archives the store held that could not be rebuilt this time (their
    // program's library missing, say): kept in the store for a later run.
    std::vector<BMessage> unrestored;
    bool restoring = false;
};
