/*
 * Runs a message loop on a thread of its own and keeps the set of handlers it delivers to. Run
 * starts ThreadMain, which serves messages and timers until a quit is asked for, then retires and
 * deletes the looper. The shared LooperState outlives the object, so other threads can still wait
 * on it while the looper goes away. Two locks are in play: the looper's own, counted and held
 * across a dispatch, and the state's mutex, held briefly around queue, timers and flags and
 * released before a handler is called.
 */
#include "app/Looper.h"
#include "support/Locking.h"

#include "app/AppDefs.h"
#include "app/LooperState.h"
#include "app/Message.h"
#include "app/Messenger.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

using kit::LooperRegistry;
using kit::LooperState;

BLooper::BLooper(const char* name)
    : BHandler(name)
    , state(LooperRegistry::Add(this))
{
    // The looper is its own first handler, so messages aimed at it pass the same membership check
    // in Serve as those for other handlers.
    AddHandler(this);
}

BLooper::~BLooper()
{
    // Normally Retire ran already (Quit, or the end of the loop); a looper
    // deleted directly retires here.
    Retire(*state);
    // The handlers are detached, not deleted. The list includes this looper, whose own pointer
    // must be cleared as well, or ~BHandler would try to leave a looper that is already torn down.
    std::vector<BHandler*> handlers;
    {
        kit::MutexLock lock(state->mutex);
        handlers = state->handlers.Take();
        state->preferred = nullptr;
        state->queue.clear();
        state->standing = 0;
        state->looper = nullptr;
    }
    for (BHandler* handler : handlers) {
        handler->looper = nullptr;
        if (handler->nextHandler == this)
            handler->nextHandler = nullptr;
    }
}

// Marks the looper dead for everyone. The lock taken here is never given back, and those waiting
// for it or for idleness are woken to see dead. The mutex must not be held on entry, since it is
// taken below.
void BLooper::Retire(LooperState& s)
{
    // Take the lock, waiting for any other holder to finish with the
    // looper; from then on nobody else can take it.
    if (s.Lock(B_INFINITE_TIMEOUT) != B_OK)
        return; // retired already
    {
        kit::MutexLock lock(s.mutex);
        s.dead = true;
        s.closed = true;
        s.lockFreed.notify_all();
        s.idle.notify_all();
    }
    LooperRegistry::Remove(s.id);
}

namespace {
// Looper threads not yet past deleting their looper. A looper that quits
// by itself leaves the registry before it is deleted, so the end of an
// application's Run waits on this count too.
struct RunningThreads
{
    kit::Mutex mutex;
    std::condition_variable done;
    int count KIT_GUARDED_BY(mutex) = 0;
};

// Counts a thread from before it is created until after its looper is deleted.
RunningThreads& Running()
{
    // Never destroyed: detached looper threads may still end during exit.
    static RunningThreads* running = new RunningThreads;
    return *running;
}

void ThreadStarting()
{
    kit::MutexLock lock(Running().mutex);
    ++Running().count;
}

void ThreadEnded()
{
    RunningThreads& r = Running();
    kit::MutexLock lock(r.mutex);
    if (--r.count == 0)
        r.done.notify_all();
}
} // namespace

// Must not be called on a looper's thread: that thread is itself counted until ThreadMain ends, so
// the wait would not finish.
void kit::WaitForLooperThreads()
{
    RunningThreads& r = Running();
    kit::UniqueLock lock(r.mutex);
    r.done.wait(lock, [&]() KIT_REQUIRES(r.mutex) { return r.count == 0; });
}

thread_id BLooper::Run()
{
    // A copy of its own, because the new thread may serve a quit and delete this looper before Run
    // returns; past the start of the thread only s is used.
    std::shared_ptr<LooperState> s = state;
    {
        kit::MutexLock lock(s->mutex);
        if (s->started || s->dead)
            return B_BAD_VALUE;
        s->started = true;
    }
    // Counted before the thread exists, so that WaitForLooperThreads cannot see zero in between.
    // The failure path takes it back and clears started, which lets Run be tried again.
    ThreadStarting();
    try {
        std::thread([s] { ThreadMain(s); }).detach();
    } catch (const std::system_error&) {
        ThreadEnded();
        kit::MutexLock lock(s->mutex);
        s->started = false;
        return B_NO_MEMORY;
    }
    kit::UniqueLock lock(s->mutex);
    // The id is known only once ThreadMain has stored it; -1 stands for no thread yet.
    s->threadChanged.wait(lock, [&] { return s->thread.load() != -1; });
    return s->thread.load();
}

void BLooper::ThreadMain(std::shared_ptr<LooperState> s)
{
    BLooper* looper = s->looper;
    if (const char* name = looper->Name())
        kit::NameThisThread(name);
    {
        kit::MutexLock lock(s->mutex);
        s->thread = kit::CurrentThreadId();
        s->threadChanged.notify_all();
    }
    looper->ServeMessages();
    Retire(*s);
    // The looper must therefore have been made with new. finished is set after this, so a Quit
    // waiting on another thread returns when the object is gone.
    delete looper;
    {
        kit::MutexLock lock(s->mutex);
        s->finished = true;
        s->threadChanged.notify_all();
    }
    ThreadEnded();
}

BLooper::TimerId BLooper::AddLoopTimer(std::function<void()> fire)
{
    LooperState& s = *state;
    // Shared, so that WaitForWork can keep the function alive while it runs even if the timer is
    // removed meanwhile. A due time of max means not armed, which is why nobody needs waking here.
    auto shared = std::make_shared<std::function<void()>>(std::move(fire));
    kit::MutexLock lock(s.mutex);
    const TimerId id = s.nextTimerId++;
    s.timers.push_back({id, std::chrono::steady_clock::time_point::max(), std::move(shared)});
    return id;
}

void BLooper::ArmLoopTimer(TimerId timer, std::chrono::steady_clock::time_point when)
{
    LooperState& s = *state;
    kit::MutexLock lock(s.mutex);
    for (LooperState::Timer& t : s.timers)
        if (t.id == timer) {
            t.due = when;
            // The loop may be asleep until a later timer: if it waits for one 500 ms away and this
            // one is due in 100, it has to wake and choose again.
            s.queueChanged.notify_all();
            return;
        }
}

void BLooper::RemoveLoopTimer(TimerId timer)
{
    LooperState& s = *state;
    kit::MutexLock lock(s.mutex);
    // Does not wait for a call already under way. No wake-up is needed either: a loop sleeping
    // towards this timer wakes once, finds it gone and sleeps on.
    std::erase_if(s.timers, [timer](const LooperState::Timer& t) { return t.id == timer; });
}

namespace {

// Waits, with lock held on s.mutex, until ready() (true) or a timer is due;
// that one's work runs without the lock, which is then taken again (false).
// Its own body goes unchecked: clang does not follow a scoped lock passed by
// reference through its unlock and relock.
bool WaitForWork(LooperState& s, kit::UniqueLock& lock, const std::function<bool()>& ready)
    KIT_REQUIRES(s.mutex) KIT_NO_THREAD_SAFETY_ANALYSIS
{
    constexpr auto kNever = std::chrono::steady_clock::time_point::max();
    // ready() is asked first, so waiting work goes ahead of a timer that is due. One timer fires
    // per call, then the caller starts its pass again.
    while (!ready()) {
        LooperState::Timer* next = nullptr;
        for (LooperState::Timer& t : s.timers)
            if (t.due != kNever && (!next || t.due < next->due))
                next = &t;
        if (!next) {
            s.queueChanged.wait(lock);
        } else if (std::chrono::steady_clock::now() >= next->due) {
            // Disarmed before the call, so that a function arming its own timer again is not
            // overruled afterwards.
            next->due = kNever;
            const std::shared_ptr<std::function<void()>> fire = next->fire;
            lock.Unlock();
            (*fire)();
            lock.Relock();
            return false;
        } else {
            // A copy: another thread may add a timer meanwhile and move the
            // list.
            const auto until = next->due;
            s.queueChanged.wait_until(lock, until);
        }
    }
    return true;
}

} // namespace

// Delivers one message under the looper's lock. A nonzero standing code wins and entry is then
// ignored.
void BLooper::Serve(kit::QueuedMessage& entry, uint32 standing)
{
    LooperState& s = *state;
    Lock();
    if (standing != 0) {
        BMessage message(standing); // on the stack: no allocation
        DispatchMessage(&message, this);
    } else {
        BHandler* target = nullptr;
        {
            kit::MutexLock lock(s.mutex);
            // The target may have been removed since the message was posted, so its pointer is
            // just compared until the list confirms it; a message for a handler no longer here is
            // dropped. Preferred delivery falls back to the looper itself.
            if (entry.toPreferred)
                target = s.preferred ? s.preferred : this;
            else if (s.handlers.Contains(entry.target))
                target = entry.target;
        }
        current = std::move(entry.message);
        if (target)
            DispatchMessage(current.get(), target);
        current.reset();
    }
    Unlock();
}

void BLooper::ServeMessages()
{
    LooperState& s = *state;
    for (;;) {
        kit::QueuedMessage entry;
        uint32 standing = 0;
        {
            kit::UniqueLock lock(s.mutex);
            if (!WaitForWork(s, lock, [&]() KIT_REQUIRES(s.mutex) {
                    return s.quitRequested || !s.queue.empty() || s.standing != 0;
                }))
                continue;
            // Tested before the queue, so messages still waiting when a quit is asked for are not
            // served; the destructor discards them.
            if (s.quitRequested)
                break;
            // A standing message first: it is a wake-up, and waiting behind
            // a busy queue would starve it.
            if (s.standing != 0) {
                standing = s.standing;
                s.standing = 0;
            } else {
                entry = std::move(s.queue.front());
                s.queue.pop_front();
            }
            // Set under the same hold of the mutex that took the message, or WaitLooperIdle could
            // find an empty queue while the message is still on its way to a handler.
            s.dispatching = true;
        }
        Serve(entry, standing);
        kit::MutexLock lock(s.mutex);
        s.dispatching = false;
        if (s.queue.empty() && s.standing == 0)
            s.idle.notify_all();
    }
    kit::MutexLock lock(s.mutex);
    s.idle.notify_all();
}

// Serves chosen messages from inside a running dispatch until done() holds or a quit is requested,
// so done() may still be false on return. done() is called without the mutex, choose with it held,
// so choose must not call looper methods that take it.
void BLooper::ServeNested(
    const std::function<bool()>& done, const std::function<Nested(uint32 what)>& choose)
{
    LooperState& s = *state;
    // The outer handler is still using its message. Set aside here, it survives Serve storing
    // nested messages in current and resetting it.
    std::unique_ptr<BMessage> outer = std::move(current);
    for (;;) {
        uint64 wakes = 0;
        {
            kit::MutexLock lock(s.mutex);
            // Read before done(), so that a wake between that check and the wait is not lost: with
            // 4 read here and the waker making it 5, the wait ends at once and done() is asked
            // again.
            wakes = s.nestedWakes;
        }
        if (done())
            break;
        kit::QueuedMessage entry;
        uint32 standing = 0;
        bool found = false;
        {
            kit::UniqueLock lock(s.mutex);
            // The first message to serve, dropping on the way those that
            // are not for now; the rest keep their places.
            auto pick = [&]() KIT_REQUIRES(s.mutex) {
                if (s.standing != 0 && choose(s.standing) != Nested::Keep) {
                    standing = std::exchange(s.standing, 0);
                    found = choose(standing) == Nested::Serve;
                    return found;
                }
                // With a queue of A to keep, B to drop and C to serve, B is erased, C is moved out
                // and A stays at the front for a later pass or the outer loop.
                for (auto it = s.queue.begin(); it != s.queue.end();) {
                    const Nested n = choose(it->message->what);
                    if (n == Nested::Drop) {
                        it = s.queue.erase(it);
                    } else if (n == Nested::Serve) {
                        entry = std::move(*it);
                        s.queue.erase(it);
                        found = true;
                        return true;
                    } else {
                        ++it;
                    }
                }
                return false;
            };
            if (!WaitForWork(s, lock, [&]() KIT_REQUIRES(s.mutex) {
                    // pick() comes last because it takes messages out of the queue; after a quit
                    // or a wake it is not run.
                    return s.quitRequested || s.nestedWakes != wakes || pick();
                }))
                continue;
            // quitRequested stays set, so the outer ServeMessages ends as well once its dispatch
            // returns.
            if (s.quitRequested)
                break;
        }
        if (found)
            Serve(entry, standing);
    }
    current = std::move(outer);
}

std::function<void()> BLooper::NestedWaker()
{
    // Holds the state and not the looper, so it can still be called after the looper is deleted.
    return [s = state] {
        kit::MutexLock lock(s->mutex);
        s->nestedWakes++;
        s->queueChanged.notify_all();
    };
}

// Works in three ways: a looper never run is deleted on the spot, a call on the loop's own thread
// just asks it to end, and a call from another thread waits until the looper is deleted. In the
// first and last case the object is gone on return.
void BLooper::Quit()
{
    std::shared_ptr<LooperState> s = state;
    thread_id me = kit::CurrentThreadId();
    kit::UniqueLock lock(s->mutex);
    if (s->dead)
        return;
    if (!s->started) {
        lock.Unlock();
        Retire(*s);
        delete this;
        return;
    }
    s->quitRequested = true;
    s->queueChanged.notify_all();
    if (s->thread.load() == me)
        return; // the loop ends after this dispatch
    lock.Unlock();
    // The loop thread needs the looper's lock to finish its dispatch and to retire, so waiting
    // below while still holding it would never end.
    s->ReleaseAll();
    lock.Relock();
    s->threadChanged.wait(lock, [&] { return s->finished; });
}

bool BLooper::QuitRequested()
{
    return true;
}

status_t BLooper::PostStanding(uint32 what)
{
    return state->PostStanding(what);
}

status_t BLooper::PostMessage(uint32 what)
{
    return PostMessage(what, nullptr, nullptr);
}

status_t BLooper::PostMessage(uint32 what, BHandler* handler, BHandler* replyTo)
{
    auto message = std::make_unique<BMessage>(what);
    message->SetReturnAddress(kit::ReturnAddressFor(replyTo));
    return state->Post(std::move(message), handler);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
    if (!message)
        return B_BAD_VALUE;
    // The caller keeps its message; the copy's return address is replaced by the one for replyTo,
    // which the overload taking a unique_ptr does not do.
    auto copy = std::make_unique<BMessage>(*message);
    copy->SetReturnAddress(kit::ReturnAddressFor(replyTo));
    return state->Post(std::move(copy), handler);
}

status_t BLooper::PostMessage(std::unique_ptr<BMessage> message, BHandler* handler)
{
    if (!message)
        return B_BAD_VALUE;
    return state->Post(std::move(message), handler);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* target)
{
    // A quit request is answered by the looper whichever handler it was addressed to, and does not
    // reach MessageReceived. A QuitRequested that returns false keeps the loop running.
    if (message->what == B_QUIT_REQUESTED) {
        if (QuitRequested())
            Quit();
        return;
    }
    target->MessageReceived(message);
}

void BLooper::AddHandler(BHandler* handler)
{
    if (!handler || (handler->looper && handler->looper != this))
        return;
    {
        kit::MutexLock lock(state->mutex);
        if (!state->handlers.Add(handler))
            return;
    }
    handler->looper = this;
    // Unhandled messages go on to the looper unless the handler already has a next one. The looper
    // itself is left out, as it would pass messages to itself for ever.
    if (handler != this && !handler->nextHandler)
        handler->nextHandler = this;
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    if (!handler || handler == this)
        return false;
    {
        kit::MutexLock lock(state->mutex);
        if (!state->handlers.Remove(handler))
            return false;
        // Cleared along with the membership, or Serve would deliver to a handler that may be
        // deleted by then.
        if (state->preferred == handler)
            state->preferred = nullptr;
    }
    handler->looper = nullptr;
    if (handler->nextHandler == this)
        handler->nextHandler = nullptr;
    return true;
}

int32 BLooper::CountHandlers() const
{
    kit::MutexLock lock(state->mutex);
    return int32(state->handlers.Size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
    kit::MutexLock lock(state->mutex);
    // A negative index is caught before the cast, which would turn -1 into a huge position.
    return index < 0 ? nullptr : state->handlers.At(size_t(index));
}

int32 BLooper::IndexOf(BHandler* handler) const
{
    kit::MutexLock lock(state->mutex);
    return state->handlers.IndexOf(handler);
}

BHandler* BLooper::PreferredHandler() const
{
    kit::MutexLock lock(state->mutex);
    return state->preferred;
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
    kit::MutexLock lock(state->mutex);
    // Null clears the choice; a handler that is not in this looper is ignored and the earlier
    // choice stays.
    if (!handler || state->handlers.Contains(handler))
        state->preferred = handler;
}

bool BLooper::Lock()
{
    return state->Lock(B_INFINITE_TIMEOUT) == B_OK;
}

void BLooper::Unlock()
{
    state->Unlock();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
    return state->Lock(timeout);
}

bool BLooper::IsLocked() const
{
    kit::MutexLock lock(state->mutex);
    // True just for the thread that holds the lock; LockingThread tells who else does.
    return state->owner == kit::CurrentThreadId() && state->lockCount > 0;
}

thread_id BLooper::LockingThread() const
{
    kit::MutexLock lock(state->mutex);
    return state->lockCount > 0 ? state->owner : -1;
}

int32 BLooper::CountLocks() const
{
    kit::MutexLock lock(state->mutex);
    return state->lockCount;
}

thread_id BLooper::Thread() const
{
    return state->thread.load();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
    std::shared_ptr<LooperState> s = LooperRegistry::ForThread(thread);
    if (!s)
        return nullptr;
    kit::MutexLock lock(s->mutex);
    // Retire sets dead before it removes the looper from the registry, so a looper found here may
    // already be on its way out.
    return s->dead ? nullptr : s->looper;
}

namespace kit {

// Also returns true when the looper is quitting or dead, so true does not mean that every message
// was served. The state is copied because the looper may be deleted during the wait.
bool WaitLooperIdle(BLooper* looper, bigtime_t timeout)
{
    std::shared_ptr<LooperState> s = looper->state;
    kit::UniqueLock lock(s->mutex);
    auto done = [&]() KIT_REQUIRES(s->mutex) {
        return s->dead || s->quitRequested
            || (s->queue.empty() && s->standing == 0 && !s->dispatching);
    };
    if (timeout == B_INFINITE_TIMEOUT) {
        s->idle.wait(lock, done);
        return true;
    }
    // A negative timeout counts as 0: the condition is checked once, and false means still busy.
    return s->idle.wait_for(lock, std::chrono::microseconds(std::max<bigtime_t>(timeout, 0)), done);
}

} // namespace kit
