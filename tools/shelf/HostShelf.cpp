#include "HostShelf.h"

#include "app/Message.h"

#include <cstdio>

HostShelf::HostShelf(BView* container, ShelfStore store)
    : BShelf(container, "HostShelf")
    , store(std::move(store))
{ }

int32 HostShelf::Restore()
{
    BMessage contents;
    const status_t status = store.Load(&contents);
    if (status == B_BAD_DATA)
        std::fprintf(stderr, "Shelf: %s is damaged; starting empty\n", store.Path().c_str());
    if (status != B_OK)
        return 0;
    restoring = true;
    const int32 restored = RestoreReplicants(contents);
    restoring = false;
    int32 total = 0;
    BMessage skip;
    while (contents.FindMessage("replicant", total, &skip) == B_OK)
        total++;
    if (total > 0)
        std::fprintf(stderr, "Shelf: restored %d of %d replicants\n", static_cast<int>(restored),
            static_cast<int>(total));
    return restored;
}

void HostShelf::ReplicantsChanged()
{
    // Restoring adds what the file holds already; a replicant that could not
    // come back stays in the file for a later run that can rebuild it.
    if (restoring)
        return;
    BMessage contents;
    ArchiveReplicants(&contents);
    if (store.Save(contents) != B_OK)
        std::fprintf(stderr, "Shelf: could not save to %s\n", store.Path().c_str());
}
