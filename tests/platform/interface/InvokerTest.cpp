/*
 * Sends messages through BInvoker to handlers in a running looper and checks who receives them and
 * what was added on the way. The fixture's looper has two Sink handlers, one of them preferred,
 * and the looper keeps its own messages in a third Sink. Delivery crosses threads: the looper's
 * thread stores a copy under the sink's mutex and signals, while the test thread blocks in Wait
 * until a message is there. Each successful Wait removes what it returns, so later checks in a
 * test start from an empty sink.
 */
#include "interface/Invoker.h"

#include "app/Looper.h"
#include "app/Message.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// A handler that keeps what it receives, and who received it.
class Sink : public BHandler
{
public:
    explicit Sink(const char* name)
        : BHandler(name)
    { }
    void MessageReceived(BMessage* message) override
    {
        std::lock_guard<std::mutex> guard(lock);
        got.push_back(*message);
        changed.notify_all();
    }
    // Hands over the oldest message. The predicate is tested before sleeping, so a message that
    // came before the call is found at once. After five seconds without one it returns false and
    // leaves *out untouched.
    bool Wait(BMessage* out)
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!changed.wait_for(guard, std::chrono::seconds(5), [&] { return !got.empty(); }))
            return false;
        *out = got.front();
        got.erase(got.begin());
        return true;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return got.size();
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<BMessage> got;
};

class SinkLooper : public BLooper
{
public:
    SinkLooper()
        : BLooper("sink")
    { }
    // The looper's own messages go into self by a direct call; self is never added as a handler
    // and serves only as locked storage.
    void MessageReceived(BMessage* message) override { self.MessageReceived(message); }
    Sink self{"looper"};
};

// An invoker that is one of two bases, as a control is: "source" must be
// the whole object.
class Control : public BHandler, public BInvoker
{
public:
    explicit Control(BHandler* fallback)
        : fallback(fallback)
    { }

protected:
    // Asked for when no target was set, which is how the derived control test reaches the
    // fixture's handler.
    BHandler* DefaultTarget() const override { return fallback; }

private:
    BHandler* fallback;
};

class InvokerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        looper = new SinkLooper();
        // Both handlers join before Run, so the looper never processes messages without them, and
        // preferred is a member of the looper before it is named as the preferred handler.
        looper->Lock();
        looper->AddHandler(&handler);
        looper->AddHandler(&preferred);
        looper->SetPreferredHandler(&preferred);
        looper->Unlock();
        looper->Run();
    }
    void TearDown() override
    {
        // The sinks are members of the fixture, so they are detached before it is destroyed. Quit
        // is called with the lock held and no Unlock follows it.
        looper->Lock();
        looper->RemoveHandler(&handler);
        looper->RemoveHandler(&preferred);
        looper->Quit();
    }
    SinkLooper* looper = nullptr;
    Sink handler{"handler"};
    Sink preferred{"preferred"};
};

TEST_F(InvokerTest, TargetsReceiveAStampedCopy)
{
    struct Row
    {
        const char* name;
        bool setHandler, setLooper;
        Sink* expected; // null: the looper itself
    };
    const Row rows[] = {
        {"handler and its looper", true, true, &handler},
        {"handler alone finds its looper", true, false, &handler},
        {"looper alone: its preferred handler", false, true, &preferred},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BInvoker invoker(new BMessage('cmd1'), nullptr);
        ASSERT_EQ(invoker.SetTarget(
                      row.setHandler ? &handler : nullptr, row.setLooper ? looper : nullptr),
            B_OK);
        ASSERT_EQ(invoker.Invoke(), B_OK);
        BMessage got;
        ASSERT_TRUE(row.expected->Wait(&got));
        EXPECT_EQ(got.what, 'cmd1');
        int64 when = 0;
        void* source = nullptr;
        EXPECT_EQ(got.FindInt64("when", &when), B_OK);
        EXPECT_GT(when, 0);
        EXPECT_EQ(got.FindPointer("source", &source), B_OK);
        EXPECT_EQ(source, &invoker);
        // The "when" field is added to the copy that is sent, so the stored message can be invoked
        // again without collecting old stamps.
        EXPECT_EQ(invoker.Message()->HasInt64("when"), false) << "the original stays clean";
    }
}

TEST_F(InvokerTest, ALooperAsHandlerNeedsNoLooperArgument)
{
    // As SetTarget(be_app) does: the application is a handler of itself.
    BInvoker invoker(new BMessage('app '), looper);
    ASSERT_EQ(invoker.Invoke(), B_OK);
    BMessage got;
    ASSERT_TRUE(looper->self.Wait(&got));
    EXPECT_EQ(got.what, 'app ');
}

TEST_F(InvokerTest, DefaultTargetAndSourceOfADerivedControl)
{
    Control control(&handler);
    control.SetMessage(new BMessage('ctl '));
    ASSERT_EQ(control.Invoke(), B_OK);
    BMessage got;
    ASSERT_TRUE(handler.Wait(&got));
    void* source = nullptr;
    got.FindPointer("source", &source);
    EXPECT_EQ(source, static_cast<void*>(&control));
    // The BInvoker base sits at a different address from the whole object, so a receiver casting
    // "source" to the control's type would go wrong if the base's address were sent.
    EXPECT_NE(source, static_cast<void*>(static_cast<BInvoker*>(&control)));

    // An explicit message to Invoke is sent instead of the stored one.
    BMessage other('oth ');
    // The message here lives on the stack, so Invoke must neither keep nor delete it.
    ASSERT_EQ(control.Invoke(&other), B_OK);
    ASSERT_TRUE(handler.Wait(&got));
    EXPECT_EQ(got.what, 'oth ');
}

TEST_F(InvokerTest, NothingToSendOrNowhereToSendIt)
{
    BInvoker empty;
    EXPECT_EQ(empty.Invoke(), B_BAD_VALUE);
    BInvoker aimless(new BMessage('lost'), nullptr);
    EXPECT_NE(aimless.Invoke(), B_OK);
    // A handler in no looper cannot be a target: the invoker says so and
    // stays without one.
    Sink loose("loose");
    BInvoker invoker(new BMessage('x   '), nullptr);
    EXPECT_NE(invoker.SetTarget(&loose), B_OK);
    EXPECT_NE(invoker.Invoke(), B_OK);
    // A looper that has quit: the send fails, nothing crashes.
    auto* gone = new SinkLooper();
    gone->Run();
    // The target is set while the looper still runs, so the failure has to be detected at Invoke
    // and not at construction. After Quit, gone is not used again.
    BInvoker late(new BMessage('late'), gone);
    gone->Lock();
    gone->Quit();
    EXPECT_NE(late.Invoke(), B_OK);
    EXPECT_EQ(handler.Count(), 0u);
}

} // namespace
