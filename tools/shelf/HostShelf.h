// HostShelf: the Shelf program's shelf; it saves what it holds to its store
// whenever that changes.
#pragma once

#include "ShelfStore.h"

#include "interface/Shelf.h"

class HostShelf : public BShelf
{
public:
    HostShelf(BView* container, ShelfStore store);

    // Adds back what the store holds; how many replicants came back.
    int32 Restore();
    void ReplicantsChanged() override;

private:
    ShelfStore store;
    bool restoring = false;
};
