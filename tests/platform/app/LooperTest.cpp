#include "app/Looper.h"
#include "app/AppDefs.h"
#include "app/Message.h"
#include "app/Messenger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr bigtime_t kSafety = 10'000'000; // 10 s: only a net for a hang

// Records what it receives, with the thread and lock state it ran under.
struct Recorder : BHandler
{
    explicit Recorder(const char* name)
        : BHandler(name)
    { }
    void MessageReceived(BMessage* message) override
    {
        std::lock_guard lock(mutex);
        // Runs in the looper's thread during a dispatch, so Looper() is set; whether the lock is
        // held is noted here, because it can't be seen from outside later.
        seen.push_back({message->what, Name(), kit::CurrentThreadId(), Looper()->IsLocked()});
        changed.notify_all();
    }
    struct Seen
    {
        uint32 what;
        std::string handler;
        thread_id thread;
        bool locked;
    };
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline std::vector<Seen> seen;
};

// Counts deleted loopers; tests wait on it instead of sleeping.
struct Deaths
{
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    void Add()
    {
        std::lock_guard lock(mutex);
        count++;
        changed.notify_all();
    }
    bool WaitFor(int n)
    {
        // Compares with the total so far, so a deletion that happened before the wait counts at
        // once. Returns false after 10 seconds, so a hang becomes a failed test.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return count >= n; });
    }
    // Does not wait: used right after a Quit that must already have deleted the looper.
    int Count()
    {
        std::lock_guard lock(mutex);
        return count;
    }
};

// A looper that records into the same list and reports its deletion.
struct TestLooper : BLooper
{
    explicit TestLooper(Deaths* deleted = nullptr, bool allowQuit = true)
        : BLooper("test looper")
        , deleted(deleted)
        , allowQuit(allowQuit)
    { }
    ~TestLooper() override
    {
        // Tests that don't care about the deletion pass no counter.
        if (deleted)
            deleted->Add();
    }
    void MessageReceived(BMessage* message) override
    {
        // This code ends the looper and is not added to the list, so counts of seen messages leave
        // it out.
        if (message->what == 'quit') {
            Quit(); // from inside: the loop ends after this dispatch
            return;
        }
        std::lock_guard lock(Recorder::mutex);
        // Uses the fixed name "looper" to tell messages served by the looper itself from those of
        // its handlers.
        Recorder::seen.push_back({message->what, "looper", kit::CurrentThreadId(), IsLocked()});
        Recorder::changed.notify_all();
    }
    bool QuitRequested() override { return allowQuit; }
    Deaths* deleted;
    bool allowQuit;
};

class LooperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list is static and would otherwise still hold the messages of the test before.
        std::lock_guard lock(Recorder::mutex);
        Recorder::seen.clear();
    }
    bool WaitForSeen(size_t count)
    {
        std::unique_lock lock(Recorder::mutex);
        return Recorder::changed.wait_for(
            lock, std::chrono::seconds(10), [&] { return Recorder::seen.size() >= count; });
    }
};

TEST_F(LooperTest, MessagesArriveInOrderAtTheirTargets)
{
    auto* looper = new TestLooper;
    auto* a = new Recorder("a");
    auto* b = new Recorder("b");
    looper->AddHandler(a);
    looper->AddHandler(b);
    EXPECT_EQ(looper->CountHandlers(), 3); // the looper is its own handler
    EXPECT_EQ(looper->HandlerAt(0), looper);

    // Posted before Run: queued, served once the thread runs.
    BMessage m('m1  ');
    // Queued while no thread exists yet; it must still be served first, ahead of what is posted
    // after Run.
    EXPECT_EQ(looper->PostMessage(&m, a), B_OK);
    thread_id thread = looper->Run();
    ASSERT_GT(thread, 0);
    EXPECT_EQ(looper->Thread(), thread);
    EXPECT_EQ(looper->Run(), B_BAD_VALUE);
    EXPECT_EQ(looper->PostMessage('m2  '), B_OK); // no preferred handler: the looper
    // The preferred handler counts when a message is served, not posted.
    ASSERT_TRUE(kit::WaitLooperIdle(looper, kSafety));
    // Handlers may be changed only with the looper locked, as its thread is running by now.
    looper->Lock();
    looper->SetPreferredHandler(b);
    looper->Unlock();
    EXPECT_EQ(looper->PostMessage('m3  '), B_OK);         // preferred handler
    EXPECT_EQ(looper->PostMessage('m4  ', looper), B_OK); // the looper itself, named
    EXPECT_EQ(looper->PostMessage('m5  ', a), B_OK);
    BHandler stranger("stranger");
    // The stranger was never added to this looper, so the message is refused when posted and does
    // not count among the five.
    EXPECT_EQ(looper->PostMessage('bad ', &stranger), B_MISMATCHED_VALUES);
    ASSERT_TRUE(WaitForSeen(5));

    struct Expected
    {
        uint32 what;
        const char* handler;
    } expected[]
        = {{'m1  ', "a"}, {'m2  ', "looper"}, {'m3  ', "b"}, {'m4  ', "looper"}, {'m5  ', "a"}};
    // Held until the end of the test, also during Quit; that cannot block the loop, since all five
    // messages have been recorded and nothing else is queued.
    std::lock_guard lock(Recorder::mutex);
    ASSERT_EQ(Recorder::seen.size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Recorder::seen[i].what, expected[i].what);
        EXPECT_EQ(Recorder::seen[i].handler, expected[i].handler);
        EXPECT_EQ(Recorder::seen[i].thread, thread);
        EXPECT_TRUE(Recorder::seen[i].locked);
    }
    EXPECT_EQ(BLooper::LooperForThread(thread), looper);
    looper->Lock();
    looper->Quit();
    // The looper gives up its handlers without deleting them, so they are freed here, after it is
    // gone.
    delete a;
    delete b;
}

TEST_F(LooperTest, MessageToAHandlerThatLeftIsDropped)
{
    auto* looper = new TestLooper;
    Recorder gone("gone");
    looper->AddHandler(&gone);
    // Accepted, as the handler belongs to the looper at this moment; the target is looked up again
    // when the message is served, and by then it has left.
    looper->PostMessage('lost', &gone);
    looper->PostMessage('kept');
    looper->RemoveHandler(&gone);
    EXPECT_EQ(gone.Looper(), nullptr);
    looper->Run();
    // Shows that both messages have been dealt with; only then does a list with one entry prove
    // that 'lost' was dropped and not just late.
    ASSERT_TRUE(kit::WaitLooperIdle(looper, kSafety));
    {
        std::lock_guard lock(Recorder::mutex);
        ASSERT_EQ(Recorder::seen.size(), 1u);
        EXPECT_EQ(Recorder::seen[0].what, uint32('kept'));
    }
    looper->Quit();
}

TEST_F(LooperTest, UnhandledMessagesGoToTheNextHandler)
{
    auto* looper = new TestLooper;
    BHandler plain("plain"); // default MessageReceived passes on
    looper->AddHandler(&plain);
    // Adding a handler makes the looper its next one, which is the way the unhandled message
    // takes.
    EXPECT_EQ(plain.NextHandler(), looper);
    looper->Run();
    looper->PostMessage('pass', &plain);
    ASSERT_TRUE(WaitForSeen(1));
    {
        std::lock_guard lock(Recorder::mutex);
        EXPECT_EQ(Recorder::seen[0].handler, "looper");
    }
    looper->Quit();
    EXPECT_EQ(plain.Looper(), nullptr); // the looper let its handlers go
}

TEST_F(LooperTest, NestedLockBlocksOtherThreadsUntilFullyUnlocked)
{
    auto* looper = new TestLooper;
    const int depth = 3;
    for (int i = 0; i < depth; i++)
        ASSERT_TRUE(looper->Lock());
    EXPECT_TRUE(looper->IsLocked());
    EXPECT_EQ(looper->CountLocks(), depth);
    EXPECT_EQ(looper->LockingThread(), kit::CurrentThreadId());

    std::atomic<bool> acquired{false};
    std::promise<void> tried;
    std::thread other([&] {
        EXPECT_FALSE(looper->IsLocked());
        // The timeout is in microseconds, so this gives up after 1 ms.
        EXPECT_EQ(looper->LockWithTimeout(1000), B_TIMED_OUT);
        tried.set_value();
        EXPECT_TRUE(looper->Lock());
        acquired = true;
        EXPECT_EQ(looper->CountLocks(), 1);
        looper->Unlock();
    });
    // Holds the first Unlock back until the other thread has failed to get the lock; otherwise its
    // timed attempt might succeed.
    tried.get_future().wait();
    // Gives back two of the three holds; the lock becomes free only with the Unlock after the
    // loop.
    for (int i = 0; i < depth - 1; i++) {
        looper->Unlock();
        EXPECT_FALSE(acquired); // still held once more
        EXPECT_EQ(looper->LockingThread(), kit::CurrentThreadId());
    }
    looper->Unlock();
    other.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(looper->LockingThread(), -1);
    looper->Unlock(); // not held: ignored
    looper->Quit();   // never run: deleted at once
}

TEST_F(LooperTest, ManyThreadsLockingCountTogether)
{
    auto* looper = new TestLooper;
    int counter = 0; // guarded only by the looper's lock
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; i++) {
                looper->Lock();
                looper->Lock();
                // A plain int, changed under two holds. If an inner Unlock freed the lock, or two
                // threads got in together, additions could be lost and the sum fall short of 4 x
                // 1000.
                counter++;
                looper->Unlock();
                looper->Unlock();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 4000);
    looper->Quit();
}

// Several timers on one loop: each fires once per arming, in the order
// due, in the looper's thread and without its lock; a disarmed or removed
// one never fires, and one may arm itself again.
TEST_F(LooperTest, LoopTimersFireInOrderInTheLoopersThread)
{
    auto* looper = new TestLooper;
    const thread_id thread = looper->Run();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> fired;
    auto record = [&](const char* name) {
        // Takes name by value, since record has returned long before the timer fires; the rest are
        // locals of the test and outlive the timers.
        return [&, name] {
            std::lock_guard lock(mutex);
            // A wrong thread or a held lock becomes part of the text, such as "early elsewhere",
            // so the comparisons below check both along with the order.
            fired.push_back(std::string(name)
                + (kit::CurrentThreadId() == thread ? "" : " elsewhere")
                + (looper->IsLocked() ? " locked" : ""));
            changed.notify_all();
        };
    };
    int repeats = 0;
    // Declared ahead because the timer's own function needs its id, which exists only once
    // AddLoopTimer returns. The timer is armed later still, so the id is set before the function
    // reads it.
    BLooper::TimerId again = 0;
    const auto now = std::chrono::steady_clock::now();
    const BLooper::TimerId late = looper->AddLoopTimer(record("late"));
    const BLooper::TimerId early = looper->AddLoopTimer(record("early"));
    const BLooper::TimerId off = looper->AddLoopTimer(record("disarmed"));
    const BLooper::TimerId gone = looper->AddLoopTimer(record("removed"));
    again = looper->AddLoopTimer([&] {
        record("again")();
        // Arms itself after the first and second firing and stops at the third. Only the looper's
        // thread touches repeats.
        if (++repeats < 3)
            looper->ArmLoopTimer(again, std::chrono::steady_clock::now());
    });
    // Due after 20 ms "early", 40 ms "again" and 60 ms "late"; the two at 30 ms are called off
    // below. That makes five firings: one "early", one "late" and three "again".
    looper->ArmLoopTimer(late, now + std::chrono::milliseconds(60));
    looper->ArmLoopTimer(early, now + std::chrono::milliseconds(20));
    looper->ArmLoopTimer(off, now + std::chrono::milliseconds(30));
    looper->ArmLoopTimer(gone, now + std::chrono::milliseconds(30));
    // The latest possible time point disarms a timer but keeps it, while RemoveLoopTimer takes it
    // away for good.
    looper->ArmLoopTimer(off, std::chrono::steady_clock::time_point::max());
    looper->RemoveLoopTimer(gone);
    looper->ArmLoopTimer(again, now + std::chrono::milliseconds(40));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return fired.size() >= 5; }));
    }
    // Leaves time for a firing that should not happen, so that the size check below would catch a
    // sixth entry.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    // Overdue timers go in the order due; one armed again from its own
    // firing is due after those already waiting.
    ASSERT_EQ(fired.size(), 5u);
    EXPECT_EQ(fired[0], "early");
    EXPECT_EQ(fired[1], "again");
    // Only counted: whether "late" comes before or after the repeated firings depends on how
    // promptly the loop ran.
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "again"), 3);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "late"), 1);
    looper->Lock();
    looper->Quit();
}

TEST_F(LooperTest, QuitFromInsideDeletesTheLooperInItsThread)
{
    Deaths deleted;
    auto* looper = new TestLooper(&deleted);
    // Made while the pointer is good; once running, the looper may delete itself at any time after
    // the 'quit'.
    BMessenger messenger(looper);
    looper->Run();
    // Held, so the looper cannot serve the quit and go before both are queued.
    looper->Lock();
    looper->PostMessage('quit');
    looper->PostMessage('late'); // after the quit: never served
    looper->Unlock();
    // The deletion happens in the looper's thread, so it has to be waited for; the messenger must
    // have lost its target by then.
    ASSERT_TRUE(deleted.WaitFor(1));
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_FALSE(messenger.LockTarget());
    EXPECT_EQ(messenger.SendMessage('more'), B_BAD_PORT_ID);
    std::lock_guard lock(Recorder::mutex);
    EXPECT_TRUE(Recorder::seen.empty());
}

TEST_F(LooperTest, QuitFromOutsideWaitsUntilTheLooperIsGone)
{
    Deaths deleted;
    auto* looper = new TestLooper(&deleted);
    thread_id thread = looper->Run();
    looper->Lock(); // Quit gives this hold up, else the loop could not finish
    looper->Quit();
    // Read without waiting: Quit called from another thread returns only after the looper is
    // deleted.
    EXPECT_EQ(deleted.Count(), 1);
    EXPECT_EQ(BLooper::LooperForThread(thread), nullptr);
}

TEST_F(LooperTest, QuitRequestedDecides)
{
    Deaths deleted;
    auto* stubborn = new TestLooper(&deleted, false);
    BMessenger toStubborn(stubborn);
    stubborn->Run();
    stubborn->PostMessage(B_QUIT_REQUESTED);
    stubborn->PostMessage('next');
    // 'next' was queued behind the refused request, so seeing it proves that the request was dealt
    // with and the loop went on.
    ASSERT_TRUE(WaitForSeen(1)); // still serving after the refused request
    EXPECT_TRUE(toStubborn.IsValid());
    EXPECT_EQ(deleted.Count(), 0);
    // Locks through the messenger, which would fail if the looper were gone; the Quit below gives
    // that hold up.
    ASSERT_TRUE(toStubborn.LockTarget());
    stubborn->Quit();
    EXPECT_EQ(deleted.Count(), 1);

    auto* willing = new TestLooper(&deleted, true);
    BMessenger toWilling(willing);
    willing->Run();
    willing->PostMessage(B_QUIT_REQUESTED);
    // Waits for 2 because the counter is shared and the stubborn looper is already in it.
    ASSERT_TRUE(deleted.WaitFor(2));
    EXPECT_FALSE(toWilling.IsValid());
}

TEST_F(LooperTest, NeverRunLooperIsDeletedByQuit)
{
    Deaths deleted;
    auto* looper = new TestLooper(&deleted);
    BMessenger messenger(looper);
    EXPECT_TRUE(messenger.IsValid());
    // There is no thread to wait for, so the looper is deleted within this call and the count can
    // be read straight away.
    looper->Quit();
    EXPECT_EQ(deleted.Count(), 1);
    EXPECT_FALSE(messenger.IsValid());
}

} // namespace

// Answers every message with a reply, carrying the answerer's own handler
// as the reply's return address.
struct Answerer : BHandler
{
    Answerer()
        : BHandler("answerer")
    { }
    void MessageReceived(BMessage* message) override
    {
        BMessage reply('rply');
        reply.AddInt32("to", int32(message->what));
        status.store(message->SendReply(&reply, this));
        answered.store(true);
    }
    std::atomic<status_t> status{B_ERROR};
    std::atomic<bool> answered{false};
};

TEST_F(LooperTest, RepliesReachTheHandlerTheSenderNamed)
{
    auto* asking = new TestLooper;
    auto* answering = new TestLooper;
    auto* asker = new Recorder("asker");
    auto* answerer = new Answerer;
    asking->AddHandler(asker);
    answering->AddHandler(answerer);
    const thread_id askingThread = asking->Run();
    answering->Run();

    BMessage question('ask?');
    BMessenger toAnswerer(answerer);
    struct Case
    {
        const char* how;
        std::function<status_t()> send;
    } cases[] = {
        {"PostMessage of a code", [&] { return answering->PostMessage('ask?', answerer, asker); }},
        {"PostMessage of a message",
            [&] { return answering->PostMessage(&question, answerer, asker); }},
        {"BMessenger::SendMessage", [&] { return toAnswerer.SendMessage(&question, asker); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        {
            std::lock_guard lock(Recorder::mutex);
            Recorder::seen.clear();
        }
        answerer->answered = false;
        ASSERT_EQ(c.send(), B_OK);
        ASSERT_TRUE(WaitForSeen(1));
        // The reply may arrive before SendReply has returned to the answerer.
        ASSERT_TRUE(kit::WaitLooperIdle(answering, kSafety));
        EXPECT_EQ(answerer->status.load(), B_OK);
        std::lock_guard lock(Recorder::mutex);
        ASSERT_EQ(Recorder::seen.size(), 1u);
        EXPECT_EQ(Recorder::seen[0].what, uint32('rply'));
        EXPECT_EQ(Recorder::seen[0].handler, "asker");
        EXPECT_EQ(Recorder::seen[0].thread, askingThread);
    }
    // The caller's own message is left as it was.
    EXPECT_FALSE(question.ReturnAddress().IsValid());

    // Nowhere to reply to: no handler named and no application; then a
    // handler whose looper has gone. Neither reply goes anywhere.
    answerer->answered = false;
    ASSERT_EQ(answering->PostMessage('ask?', answerer), B_OK);
    ASSERT_TRUE(kit::WaitLooperIdle(answering, kSafety));
    EXPECT_TRUE(answerer->answered.load());
    EXPECT_EQ(answerer->status.load(), B_BAD_PORT_ID);

    // Held locked, the answering looper serves the question only once the
    // asking one has gone.
    answering->Lock();
    ASSERT_EQ(answering->PostMessage('ask?', answerer, asker), B_OK);
    asking->Lock();
    asking->Quit();
    delete asker;
    answering->Unlock();
    ASSERT_TRUE(kit::WaitLooperIdle(answering, kSafety));
    EXPECT_EQ(answerer->status.load(), B_BAD_PORT_ID);

    answering->Lock();
    answering->Quit();
    delete answerer;
}
