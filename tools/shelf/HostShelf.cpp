#include "HostShelf.h"

#include "app/Message.h"

#include <cstdio>
#include <string>

HostShelf::HostShelf(BView* container, ShelfStore store)
    : BShelf(container, "HostShelf")
    , store(std::move(store))
{ }

int32 HostShelf::Restore()
{
    BMessage contents;
    const status_t status = store.Load(&contents);
    if (status == B_BAD_DATA) {
        // Set aside rather than overwritten by the next save.
        const std::string aside = store.Path() + ".damaged";
        std::rename(store.Path().c_str(), aside.c_str());
        std::fprintf(stderr, "Shelf: %s is damaged; kept as %s, starting empty\n",
            store.Path().c_str(), aside.c_str());
    }
    if (status != B_OK)
        return 0;
    restoring = true;
    const size_t unrestoredBefore = unrestored.size();
    const int32 restored = RestoreReplicants(contents, &unrestored);
    const int32 total = restored + static_cast<int32>(unrestored.size() - unrestoredBefore);
    restoring = false;
    if (total > 0)
        std::fprintf(stderr, "Shelf: restored %d of %d replicants\n", static_cast<int>(restored),
            static_cast<int>(total));
    return restored;
}

void HostShelf::ReplicantsChanged()
{
    // Restoring adds what the file holds already.
    if (restoring)
        return;
    BMessage contents;
    ArchiveReplicants(&contents);
    for (const BMessage& archive : unrestored)
        contents.AddMessage("replicant", &archive);
    if (store.Save(contents) != B_OK)
        std::fprintf(stderr, "Shelf: could not save to %s\n", store.Path().c_str());
}
