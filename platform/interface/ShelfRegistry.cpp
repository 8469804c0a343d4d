#include "interface/ShelfRegistry.h"
#include "support/Locking.h"

#include "app/Message.h"
#include "interface/InternalEvents.h"
#include "interface/Shelf.h"
#include "interface/Window.h"

#include <algorithm>
#include <chrono>

namespace kit {

namespace {
// How long a lookup waits for a busy window before passing over it.
constexpr bigtime_t kLockTime = 250000;
// A drop from another process waits for its shelf's window under the
// sender's own deadline, with a second left for the reply.
constexpr bigtime_t kRemoteDropTime = drop::kDeliverTime - 1000000;
} // namespace

ShelfRegistry& ShelfRegistry::Get()
{
    // Never destroyed: the listener may still ask while the process ends.
    static ShelfRegistry* registry = new ShelfRegistry;
    return *registry;
}

void ShelfRegistry::Add(BShelf* shelf, BWindow* window)
{
    {
        kit::MutexLock guard(lock);
        shelves.push_back({shelf, window, BMessenger(shelf, window)});
    }
    DropChannel::Listen(this);
}

void ShelfRegistry::Remove(BShelf* shelf)
{
    kit::MutexLock guard(lock);
    std::erase_if(shelves, [shelf](const Entry& e) { return e.shelf == shelf; });
}

bool ShelfRegistry::Contains(const BShelf* shelf) const
{
    kit::MutexLock guard(lock);
    return std::any_of(
        shelves.begin(), shelves.end(), [shelf](const Entry& e) { return e.shelf == shelf; });
}

bool ShelfRegistry::FindLocal(BPoint screenWhere, ShelfHit* hit, BWindow* onlyIn)
{
    std::vector<Entry> candidates;
    {
        kit::MutexLock guard(lock);
        candidates = shelves;
    }
    bool found = false;
    for (const Entry& e : candidates) {
        if (onlyIn != nullptr && e.window != onlyIn)
            continue;
        // Locking the window keeps the shelf alive while we look at it; it
        // may have gone before, so check it is still registered.
        if (e.messenger.LockTargetWithTimeout(kLockTime) != B_OK)
            continue;
        bigtime_t stamp = 0;
        if (Contains(e.shelf) && e.shelf->Covers(screenWhere, &stamp)
            && (!found || stamp > hit->stamp)) {
            found = true;
            hit->shelf = e.messenger;
            hit->window = e.window;
            hit->pointer = e.shelf;
            hit->stamp = stamp;
        }
        e.window->Unlock();
    }
    return found;
}

status_t ShelfRegistry::PostDrop(const ShelfHit& hit, const BMessage& archive, BPoint screenWhere,
    BPoint offset, bigtime_t timeout)
{
    int64 token;
    {
        kit::MutexLock guard(lock);
        token = nextToken++;
        results[token] = B_WOULD_BLOCK;
    }
    BMessage drop = MakeInternal(BShelf::kMsgDrop, ShelfDrop(archive, screenWhere, offset, token));
    status_t status = hit.shelf.SendMessage(&drop);
    kit::UniqueLock guard(lock);
    if (status == B_OK) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
        completed.wait_until(
            guard, until, [&]() KIT_REQUIRES(lock) { return results[token] != B_WOULD_BLOCK; });
        status = results[token] == B_WOULD_BLOCK ? B_TIMED_OUT : results[token];
    }
    results.erase(token);
    return status;
}

void ShelfRegistry::Complete(int64 token, status_t status)
{
    {
        kit::MutexLock guard(lock);
        auto it = results.find(token);
        if (it == results.end())
            return; // the sender gave up waiting
        it->second = status;
    }
    completed.notify_all();
}

bool ShelfRegistry::ShelfAt(BPoint screenWhere, bigtime_t* stamp)
{
    ShelfHit hit;
    if (!FindLocal(screenWhere, &hit))
        return false;
    *stamp = hit.stamp;
    return true;
}

status_t ShelfRegistry::Deliver(BMessage* archive, BPoint screenWhere, BPoint offset)
{
    ShelfHit hit;
    if (!FindLocal(screenWhere, &hit))
        return B_NAME_NOT_FOUND;
    return PostDrop(hit, *archive, screenWhere, offset, kRemoteDropTime);
}

} // namespace kit
