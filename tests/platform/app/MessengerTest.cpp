/*
 * Checks which handler and looper a messenger aims at, and what happens to it when that looper
 * quits. Counter is the target: it counts what it receives until 'quit' makes it end itself. The
 * loopers are made with new and not deleted here, since Quit() disposes of them. After a 'quit'
 * has been sent, a looper may be used only between a successful LockTarget() and the Unlock() that
 * follows.
 */
#include "app/Messenger.h"
#include "app/Looper.h"
#include "app/Message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct Counter : BLooper
{
    Counter()
        : BLooper("counter")
    { }
    void MessageReceived(BMessage* message) override
    {
        // The object may be gone once Quit() returns, so nothing after it may touch a member; the
        // else keeps the count out of that path.
        if (message->what == 'quit')
            Quit();
        else
            served++;
    }
    int served = 0; // touched with the looper locked
};

TEST(Messenger, AimsAtHandlerOrLooper)
{
    auto* looper = new Counter;
    BHandler handler("h");
    BHandler loose("loose");
    looper->AddHandler(&handler);

    struct Case
    {
        const char* what;
        const BHandler* handler;
        const BLooper* looper;
        status_t status;
        // Null with B_OK stands for the looper's preferred handler, so a null target alone does
        // not mean an invalid messenger.
        BHandler* target;
    } cases[] = {
        {"looper only: preferred handler", nullptr, looper, B_OK, nullptr},
        {"handler", &handler, nullptr, B_OK, &handler},
        {"handler with its looper", &handler, looper, B_OK, &handler},
        {"looper as handler", looper, nullptr, B_OK, looper},
        {"handler without looper", &loose, nullptr, B_BAD_HANDLER, nullptr},
        {"nothing", nullptr, nullptr, B_BAD_VALUE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an error shows that the constructor really writes B_OK on success.
        status_t status = B_ERROR;
        BMessenger m(c.handler, c.looper, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(m.IsValid(), c.status == B_OK);
        BLooper* targetLooper = nullptr;
        EXPECT_EQ(m.Target(&targetLooper), c.target);
        EXPECT_EQ(targetLooper, c.status == B_OK ? looper : nullptr);
    }
    auto* other = new Counter;
    status_t status;
    // The handler belongs to the first looper, so naming another one with it contradicts itself.
    BMessenger mismatched(&handler, other, &status);
    EXPECT_EQ(status, B_MISMATCHED_VALUES);
    EXPECT_FALSE(mismatched.IsValid());
    EXPECT_EQ(BMessenger(looper), BMessenger(looper, looper));
    EXPECT_NE(BMessenger(looper), BMessenger(nullptr, looper)); // the looper, not its preferred
    EXPECT_NE(BMessenger(looper), BMessenger(other));
    other->Quit();
    looper->Quit();
}

TEST(Messenger, SendsAndLocksWhileTheLooperLives)
{
    auto* looper = new Counter;
    BMessenger messenger(looper);
    looper->Run();
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(messenger.SendMessage('tick'), B_OK);
    // SendMessage() returns before the message is handled, so the count is certain only once the
    // looper is idle.
    ASSERT_TRUE(kit::WaitLooperIdle(looper, 10'000'000));
    // The looper's thread writes the count, so it is read under the lock. On failure the test must
    // stop here, as there would be nothing to unlock.
    ASSERT_TRUE(messenger.LockTarget());
    EXPECT_EQ(looper->served, 10);
    looper->Unlock();
    EXPECT_EQ(messenger.SendMessage('quit'), B_OK);
    // Locking now either wins before the quit (the looper stays alive while
    // held) or fails once it is gone; it never touches freed memory.
    while (messenger.LockTarget()) {
        // The looper cannot finish quitting while it is held, so let go at once.
        looper->Unlock();
        std::this_thread::yield();
    }
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage('tick'), B_BAD_PORT_ID);
    // Preset to a non-null value to show that Target() clears it.
    BLooper* gone = looper;
    EXPECT_EQ(messenger.Target(&gone), nullptr);
    EXPECT_EQ(gone, nullptr);
}

// Many threads hold messengers to loopers that quit at random moments; run
// under the sanitizers this shows LockTarget is safe against deletion.
TEST(Messenger, LockTargetRacesWithDeletion)
{
    for (int round = 0; round < 50; round++) {
        auto* looper = new Counter;
        BMessenger messenger(looper);
        looper->Run();
        // The first thread that finds the looper gone ends the loops of the others too.
        std::atomic<bool> stop{false};
        std::vector<std::thread> lockers;
        for (int t = 0; t < 3; t++) {
            lockers.emplace_back([&] {
                while (!stop) {
                    if (!messenger.LockTarget()) {
                        stop = true;
                        return;
                    }
                    // The looper cannot be deleted while locked, so the pointer is good until
                    // Unlock().
                    BLooper* target = nullptr;
                    messenger.Target(&target);
                    static_cast<Counter*>(target)->served++;
                    target->Unlock();
                    // The looper may be gone by now, so an error from sending is expected and
                    // ignored.
                    messenger.SendMessage('tick');
                }
            });
        }
        messenger.SendMessage('quit');
        // The threads use this round's messenger and flag by reference, so they must end before
        // those do.
        for (auto& t : lockers)
            t.join();
        EXPECT_FALSE(messenger.IsValid());
    }
}

} // namespace
