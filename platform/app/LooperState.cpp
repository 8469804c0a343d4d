/*
 * Carries the lock, queue and handler list that a looper shares with other threads, and the
 * process-wide table of live loopers. The looper's lock is an owner and a count, not the mutex
 * itself: the mutex is held just long enough to change them, so the lock can stay taken through a
 * whole dispatch. Posting goes through the same mutex, then wakes whoever waits on queueChanged.
 * The table has its own mutex and hands out shared pointers, so a state found there outlives its
 * removal.
 */
#include "app/LooperState.h"
#include "support/Assert.h"
#include "support/Locking.h"

#include "app/Looper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kit {

thread_id CurrentThreadId()
{
    // The system call is made once per thread; later calls read that thread's cached value.
    static thread_local thread_id id = thread_id(syscall(SYS_gettid));
    return id;
}

void NameThisThread(const char* name)
{
    // Room for 15 characters and the zero. pthread_setname_np refuses a longer name outright, so
    // it is cut first.
    char shortName[16];
    std::snprintf(shortName, sizeof shortName, "%s", name);
    pthread_setname_np(pthread_self(), shortName);
}

status_t LooperState::Lock(bigtime_t timeout)
{
    thread_id me = CurrentThreadId();
    kit::UniqueLock lock(mutex);
    // Tested before dead, so that a thread already holding the lock can nest even while the looper
    // is dying.
    if (owner == me) {
        KIT_ASSERT(lockCount > 0);
        lockCount++;
        return B_OK;
    }
    if (dead)
        return B_BAD_VALUE;
    auto freeOrDead = [this]() KIT_REQUIRES(mutex) { return dead || owner == -1; };
    // Any other timeout below 0 counts as 0, which tests the lock once without waiting.
    if (timeout == B_INFINITE_TIMEOUT) {
        lockFreed.wait(lock, freeOrDead);
    } else if (!lockFreed.wait_for(
                   lock, std::chrono::microseconds(std::max<bigtime_t>(timeout, 0)), freeOrDead)) {
        return B_TIMED_OUT;
    }
    // Death ends the wait too, so waking up does not yet mean that the lock is free.
    if (dead)
        return B_BAD_VALUE;
    KIT_ASSERT(owner == -1 && lockCount == 0);
    owner = me;
    lockCount = 1;
    return B_OK;
}

// Ignored when the caller does not hold the lock. After three Locks, only the third Unlock lets
// another thread in.
void LooperState::Unlock()
{
    kit::MutexLock lock(mutex);
    if (owner != CurrentThreadId() || lockCount == 0)
        return;
    // A dying looper stays with the thread that is deleting it.
    if (--lockCount == 0 && !dead) {
        owner = -1;
        lockFreed.notify_one();
    }
}

// Drops all nesting at once, a count of 3 going straight to 0, whereas Unlock takes off one hold.
void LooperState::ReleaseAll()
{
    kit::MutexLock lock(mutex);
    if (owner != CurrentThreadId() || dead)
        return;
    owner = -1;
    lockCount = 0;
    lockFreed.notify_one();
}

bool LooperState::IsDead()
{
    kit::MutexLock lock(mutex);
    return dead;
}

bool HandlerList::Add(BHandler* handler)
{
    // The place counts holes as well, so it is the slot that push_back fills next.
    if (!where.emplace(handler, list.size()).second)
        return false;
    list.push_back(handler);
    return true;
}

// Leaves a hole instead of shifting, so the places of later handlers stay right. With 20 handlers
// left, 56 slots are tolerated and a 57th brings on Compact.
bool HandlerList::Remove(const BHandler* handler)
{
    auto it = where.find(handler);
    if (it == where.end())
        return false;
    list[it->second] = nullptr;
    where.erase(it);
    // Holes are squeezed out once they are half the list: each removal
    // costs a constant share of that.
    if (list.size() > 2 * where.size() + 16)
        Compact();
    return true;
}

// Holes go first, so that index counts handlers still present.
BHandler* HandlerList::At(size_t index)
{
    Compact();
    return index < list.size() ? list[index] : nullptr;
}

int32 HandlerList::IndexOf(const BHandler* handler)
{
    Compact();
    auto it = where.find(handler);
    return it == where.end() ? -1 : int32(it->second);
}

std::vector<BHandler*> HandlerList::Take()
{
    Compact();
    where.clear();
    return std::move(list);
}

void HandlerList::Compact()
{
    if (list.size() == where.size())
        return;
    // Erasing keeps the order but moves handlers behind a hole forward, so their places are
    // written anew.
    std::erase(list, nullptr);
    for (size_t i = 0; i < list.size(); ++i)
        where[list[i]] = i;
}

status_t LooperState::Post(const BMessage& message, BHandler* handler)
{
    return Post(std::make_unique<BMessage>(message), handler);
}

status_t LooperState::Post(std::unique_ptr<BMessage> message, BHandler* handler)
{
    // Made before the lock is taken, so a refused message is also destroyed after the mutex is
    // released.
    QueuedMessage entry{std::move(message), handler, handler == nullptr};
    kit::MutexLock lock(mutex);
    if (dead || closed)
        return B_BAD_PORT_ID;
    // Checked under the mutex that guards the queue; null skips the check, as its target is chosen
    // when served.
    if (handler && !handlers.Contains(handler))
        return B_MISMATCHED_VALUES;
    queue.push_back(std::move(entry));
    queueChanged.notify_one();
    return B_OK;
}

status_t LooperState::PostStanding(uint32 what)
{
    kit::MutexLock lock(mutex);
    if (dead || closed)
        return B_BAD_PORT_ID;
    // Posting the waiting code again succeeds and merges with it: two posts before the loop looks
    // give one dispatch.
    if (standing != 0 && standing != what)
        return B_BUSY;
    standing = what;
    queueChanged.notify_one();
    return B_OK;
}

namespace {

struct Registry
{
    kit::Mutex mutex;
    int32 nextId KIT_GUARDED_BY(mutex) = 1;
    std::map<int32, std::shared_ptr<LooperState>> loopers KIT_GUARDED_BY(mutex);
};

Registry& TheRegistry()
{
    // Never destroyed: loopers may still unregister while the process exits.
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

std::shared_ptr<LooperState> LooperRegistry::Add(BLooper* looper)
{
    Registry& r = TheRegistry();
    kit::MutexLock lock(r.mutex);
    auto state = std::make_shared<LooperState>(r.nextId++, looper);
    r.loopers.emplace(state->id, state);
    return state;
}

void LooperRegistry::Remove(int32 id)
{
    Registry& r = TheRegistry();
    std::shared_ptr<LooperState> keep; // released outside the lock
    kit::MutexLock lock(r.mutex);
    auto it = r.loopers.find(id);
    if (it != r.loopers.end()) {
        keep = std::move(it->second);
        r.loopers.erase(it);
    }
}

std::shared_ptr<LooperState> LooperRegistry::ForThread(thread_id thread)
{
    Registry& r = TheRegistry();
    kit::MutexLock lock(r.mutex);
    for (auto& [id, state] : r.loopers) {
        // The thread id is atomic because it is read here under the table's mutex, not the
        // state's.
        if (state->thread.load() == thread)
            return state;
    }
    return nullptr;
}

std::vector<std::shared_ptr<LooperState>> LooperRegistry::All()
{
    Registry& r = TheRegistry();
    kit::MutexLock lock(r.mutex);
    // The copies keep the states alive and let the caller work on them without holding the table's
    // mutex.
    std::vector<std::shared_ptr<LooperState>> all;
    for (auto& [id, state] : r.loopers)
        all.push_back(state);
    return all;
}

} // namespace kit
