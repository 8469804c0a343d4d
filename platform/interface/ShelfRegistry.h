// kit::ShelfRegistry: the shelves of this process, for drops. It finds the
// topmost shelf under a screen point, hands a drop to a shelf's window and
// waits for the outcome, and answers the drop channel for other processes.
#pragma once

#include "support/Locking.h"

#include "app/Messenger.h"
#include "interface/DropChannel.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

class BShelf;
class BWindow;

namespace kit {

struct ShelfHit
{
    BMessenger shelf;          // aimed at the shelf handler in its window
    BWindow* window = nullptr; // compare only: it may be gone
    BShelf* pointer = nullptr; // use only in that window's thread or with it locked
    bigtime_t stamp = 0;
};

class ShelfRegistry : public DropReceiver
{
public:
    static ShelfRegistry& Get();

    // Called with the shelf's window locked. Add starts the drop listener.
    void Add(BShelf* shelf, BWindow* window);
    void Remove(BShelf* shelf);
    bool Contains(const BShelf* shelf) const;

    // The topmost shelf of this process under screenWhere, only among those
    // in onlyIn when it is given. Locks each candidate's window briefly.
    bool FindLocal(BPoint screenWhere, ShelfHit* hit, BWindow* onlyIn = nullptr);
    // Posts a drop to hit's shelf and waits (up to timeout) for its result.
    status_t PostDrop(const ShelfHit& hit, const BMessage& archive, BPoint screenWhere,
        BPoint offset, bigtime_t timeout);
    // The shelf's answer to a posted drop.
    void Complete(int64 token, status_t status);

    bool ShelfAt(BPoint screenWhere, bigtime_t* stamp) override;
    status_t Deliver(BMessage* archive, BPoint screenWhere, BPoint offset) override;

private:
    ShelfRegistry() = default;
    struct Entry
    {
        BShelf* shelf;
        BWindow* window;
        BMessenger messenger;
    };
    mutable kit::Mutex lock;
    std::condition_variable completed;
    std::vector<Entry> shelves KIT_GUARDED_BY(lock);
    std::map<int64, status_t> results KIT_GUARDED_BY(lock); // B_WOULD_BLOCK while pending
    int64 nextToken KIT_GUARDED_BY(lock) = 1;
};

} // namespace kit
