// The part of a looper that other threads may touch: its lock, its queue,
// its handler list and how its thread stands. Shared (std::shared_ptr) by
// the looper, the registry and every BMessenger aimed at it, so that it
// outlives the looper and a messenger can tell that the looper is gone.
#pragma once

#include "support/Locking.h"

#include "app/Message.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class BHandler;
class BLooper;

namespace kit {

// Waits until every looper thread has ended, its looper deleted.
void WaitForLooperThreads();

struct QueuedMessage
{
    std::unique_ptr<BMessage> message;
    BHandler* target = nullptr;
    bool toPreferred = true;
};

// A looper's handlers in the order they were added. Adding, removing and
// asking whether one is here cost the same with one handler or with the
// thousands of views of a large replicant.
class HandlerList
{
public:
    bool Contains(const BHandler* handler) const { return where.count(handler) != 0; }
    // False when it was here already.
    bool Add(BHandler* handler);
    // False when it was not here.
    bool Remove(const BHandler* handler);
    size_t Size() const { return where.size(); }
    BHandler* At(size_t index);
    // -1 when it is not here.
    int32 IndexOf(const BHandler* handler);
    // All handlers, in order; the list is left empty.
    std::vector<BHandler*> Take();

private:
    void Compact();

    std::vector<BHandler*> list; // null where one was removed
    std::unordered_map<const BHandler*, size_t> where;
};

class LooperState
{
public:
    LooperState(int32 id, BLooper* looper)
        : id(id)
        , looper(looper)
    { }

    // B_OK, B_TIMED_OUT, or B_BAD_VALUE once the looper is dying.
    [[nodiscard]] status_t Lock(bigtime_t timeout);
    void Unlock();
    // Gives up every hold the calling thread has on the lock.
    void ReleaseAll();
    bool IsDead();

    // Queues a copy of message, or the message itself.
    status_t Post(const BMessage& message, BHandler* handler);
    status_t Post(std::unique_ptr<BMessage> message, BHandler* handler);
    // Asks the loop to dispatch a message of code what, without fields, to
    // the looper, allocating nothing: for wake-ups that come with every
    // drawing call. One such code waits at a time: B_BUSY while another does.
    status_t PostStanding(uint32 what);

    const int32 id;

    kit::Mutex mutex;
    BLooper* looper; // null once deleted
    // The lock.
    std::condition_variable lockFreed;
    thread_id owner KIT_GUARDED_BY(mutex) = -1;
    int32 lockCount KIT_GUARDED_BY(mutex) = 0;
    bool dead KIT_GUARDED_BY(mutex) = false; // no other thread may lock it any more
    // The queue.
    std::condition_variable queueChanged;
    std::condition_variable idle;
    std::deque<QueuedMessage> queue KIT_GUARDED_BY(mutex);
    uint32 standing KIT_GUARDED_BY(mutex) = 0; // the code PostStanding left, 0 for none
    // The loop's timers (BLooper::AddLoopTimer); due is max() while disarmed.
    struct Timer
    {
        uint32 id;
        std::chrono::steady_clock::time_point due;
        std::shared_ptr<std::function<void()>> fire;
    };
    std::vector<Timer> timers KIT_GUARDED_BY(mutex);
    uint32 nextTimerId KIT_GUARDED_BY(mutex) = 1;
    bool quitRequested KIT_GUARDED_BY(mutex) = false;
    uint64 nestedWakes KIT_GUARDED_BY(mutex) = 0; // BLooper::NestedWaker counts here
    bool closed KIT_GUARDED_BY(mutex) = false;    // posting refused
    bool dispatching KIT_GUARDED_BY(mutex) = false;
    // Handlers, read when posting and dispatching.
    HandlerList handlers;
    BHandler* preferred = nullptr;
    // The thread.
    bool started = false;
    std::atomic<thread_id> thread{-1};
    std::condition_variable threadChanged;
    bool finished = false;
};

// Process-wide table of live loopers; ids are never reused.
class LooperRegistry
{
public:
    static std::shared_ptr<LooperState> Add(BLooper* looper);
    static void Remove(int32 id);
    static std::shared_ptr<LooperState> ForThread(thread_id thread);
    static std::vector<std::shared_ptr<LooperState>> All();
};

} // namespace kit
