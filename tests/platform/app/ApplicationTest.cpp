#include "app/Application.h"
#include "app/Message.h"
#include "app/Roster.h"

#include "TempEnv.h"

#include <gtest/gtest.h>

#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kSignature = "application/x-vnd.kit-test-app";

struct TestApp : BApplication
{
    TestApp()
        : BApplication(kSignature)
    {
        PostMessage('ctor'); // posted before Run: served before ReadyToRun
    }
    void ReadyToRun() override
    {
        log.push_back("ready");
        for (uint32 what : toPost)
            PostMessage(what);
        if (onReady)
            onReady();
    }
    // The test program's own arguments (gtest flags) arrive here as well:
    // they are kept apart from the log.
    void ArgvReceived(int32 argc, char** argv) override
    {
        std::string line = "argv";
        for (int32 i = 0; i < argc; i++)
            line += std::string(" ") + argv[i];
        argvLines.push_back(line);
    }
    void AboutRequested() override { log.push_back("about"); }
    bool QuitRequested() override
    {
        log.push_back("quit?");
        // Answers are used up from the front, one per request; once none are left the request is
        // granted, so a test that sets no answers still ends.
        return quitAnswers.empty() ? true : Pop();
    }
    void MessageReceived(BMessage* message) override
    {
        std::string code;
        // Turns the 32-bit code back into its four characters, highest byte first: 0x63746f72
        // gives 'c' at shift 24, then 't', 'o' and 'r' at shift 0.
        for (int shift = 24; shift >= 0; shift -= 8)
            code += char((message->what >> shift) & 0xff);
        log.push_back(code);
    }
    bool Pop()
    {
        // The value is copied out before the erase, as front() of a vector<bool> is a proxy into
        // the vector and not a bool.
        bool answer = quitAnswers.front();
        quitAnswers.erase(quitAnswers.begin());
        return answer;
    }
    std::vector<std::string> log;
    std::vector<std::string> argvLines;
    std::vector<uint32> toPost;
    std::vector<bool> quitAnswers;
    std::function<void()> onReady;
};

class ApplicationTest : public ::testing::Test
{
protected:
    TempEnv env;
};

TEST_F(ApplicationTest, RunServesHooksInOrderAndQuitsOnRequest)
{
    TestApp app;
    EXPECT_EQ(be_app, &app);
    EXPECT_EQ(app.InitCheck(), B_OK);
    EXPECT_STREQ(app.Signature(), kSignature);
    // Two quit requests meet two answers: the first pops false and serving goes on, the second
    // pops true and 'gone' stays in the queue unserved.
    app.toPost = {B_ABOUT_REQUESTED, 'zzzz', B_QUIT_REQUESTED, 'more', B_QUIT_REQUESTED, 'gone'};
    app.quitAnswers = {false, true};
    thread_id thread = app.Run();
    EXPECT_EQ(thread, kit::CurrentThreadId()); // the calling thread served the loop
    // The refused quit request lets 'more' through; the granted one ends
    // the loop before 'gone'.
    std::vector<std::string> expected
        = {"ctor", "ready", "about", "zzzz", "quit?", "more", "quit?"};
    EXPECT_EQ(app.log, expected);
    EXPECT_EQ(app.Run(), B_BAD_VALUE); // one run per application
}

TEST_F(ApplicationTest, ArgvMessageReachesArgvReceived)
{
    TestApp app;
    BMessage argv(B_ARGV_RECEIVED);
    argv.AddInt32("argc", 3);
    argv.AddString("argv", "Calendar");
    argv.AddString("argv", "1999");
    argv.AddString("argv", "12");
    app.PostMessage(&argv);
    // The quit request is posted only from ReadyToRun, so the argv message, queued before Run, is
    // served ahead of it.
    app.toPost = {B_QUIT_REQUESTED};
    app.Run();
    ASSERT_FALSE(app.argvLines.empty());
    EXPECT_EQ(app.argvLines.front(), "argv Calendar 1999 12"); // posted before Run: first
}

// Deletion counter for the loopers left running when the application ends.
struct Tracked : BLooper
{
    // Both references must outlive the looper, which uses them in its destructor; the tests
    // declare the mutex and the counter ahead of the application for that reason.
    Tracked(std::mutex& m, int& deleted)
        : BLooper("tracked")
        , m(m)
        , deleted(deleted)
    { }
    ~Tracked() override
    {
        // Loopers that run may be deleted in different threads at the same time, so the count
        // needs the mutex.
        std::lock_guard lock(m);
        deleted++;
    }
    std::mutex& m;
    int& deleted;
};

TEST_F(ApplicationTest, EndOfRunQuitsEveryOtherLooper)
{
    std::mutex m;
    int deleted = 0;
    TestApp app;
    auto* running1 = new Tracked(m, deleted);
    auto* running2 = new Tracked(m, deleted);
    // Without a thread of its own, this one cannot end itself; the end of the application's run
    // has to delete it too.
    auto* neverRun = new Tracked(m, deleted);
    running1->Run();
    running2->Run();
    // Messengers are made while the loopers live, because the raw pointers may not be touched
    // after Run returns.
    BMessenger to1(running1), to2(running2), to3(neverRun);
    app.toPost = {B_QUIT_REQUESTED};
    app.Run();
    EXPECT_EQ(deleted, 3);
    EXPECT_FALSE(to1.IsValid());
    EXPECT_FALSE(to2.IsValid());
    EXPECT_FALSE(to3.IsValid());
    EXPECT_TRUE(be_app_messenger.IsValid()); // the application stays until deleted
    EXPECT_EQ(app.PostMessage('late'), B_BAD_PORT_ID);
}

// Loopers that quit by themselves while the application ends are deleted
// once each, by whichever side gets there first.
struct SelfQuitting : Tracked
{
    using Tracked::Tracked;
    void MessageReceived(BMessage* message) override
    {
        if (message->what == 'quit')
            Quit();
    }
};

TEST_F(ApplicationTest, LoopersQuittingThemselvesAsTheApplicationEnds)
{
    std::mutex m;
    int deleted = 0;
    TestApp app;
    std::vector<BMessenger> loopers;
    for (int i = 0; i < 8; i++) {
        auto* looper = new SelfQuitting(m, deleted);
        looper->Run();
        loopers.emplace_back(looper);
    }
    // Both sides now race: each looper has its own quit queued while the application starts ending
    // all loopers. A count of 7 would mean one was left over, 9 that one was deleted twice.
    app.onReady = [&] {
        for (auto& looper : loopers)
            looper.SendMessage('quit');
        app.PostMessage(B_QUIT_REQUESTED);
    };
    app.Run();
    EXPECT_EQ(deleted, 8);
    for (auto& looper : loopers)
        EXPECT_FALSE(looper.IsValid());
}

TEST_F(ApplicationTest, RepliesToAMessagePostedWithNoReplyHandlerReachTheApplication)
{
    // Answers, then asks the application to quit: the reply comes first.
    struct Answerer : BLooper
    {
        void MessageReceived(BMessage* message) override
        {
            EXPECT_TRUE(message->ReturnAddress().IsValid());
            EXPECT_EQ(message->SendReply('rply'), B_OK);
            be_app->PostMessage(B_QUIT_REQUESTED);
        }
    };
    TestApp app;
    auto* answerer = new Answerer; // quit by the application's end of Run
    answerer->Run();
    app.onReady = [&] { answerer->PostMessage('ask?'); };
    app.Run();
    EXPECT_EQ(app.log, (std::vector<std::string>{"ctor", "ready", "rply", "quit?"}));
}

TEST_F(ApplicationTest, QuitFromAnotherThreadEndsRun)
{
    TestApp app;
    // Declared outside the hook so that the test can join it; the thread still uses app after
    // Quit, so the join must come before app goes out of scope.
    std::thread other;
    // Once the loop runs, another thread locks the application and quits it.
    app.onReady = [&] {
        other = std::thread([&] {
            ASSERT_TRUE(be_app_messenger.LockTarget());
            app.Quit(); // gives up the lock and does not wait
            EXPECT_FALSE(app.IsLocked());
        });
    };
    app.Run();
    other.join();
    // Quit ends the loop without asking: QuitRequested would have logged "quit?" after "ready".
    EXPECT_EQ(app.log.back(), "ready");
}

struct FakeHooks : kit::DisplayHooks
{
    void SetCursor(const void* cursor) override { cursors.push_back(cursor); }
    std::vector<const void*> cursors;
};

TEST_F(ApplicationTest, CursorReachesTheDisplayHooks)
{
    TestApp app;
    app.SetCursor(B_HAND_CURSOR); // no hooks yet: only remembered
    EXPECT_EQ(kit::CurrentCursor(), B_HAND_CURSOR);
    FakeHooks hooks;
    kit::SetDisplayHooks(&hooks);
    app.SetCursor(B_CURSOR_SYSTEM_DEFAULT);
    app.SetCursor(B_HAND_CURSOR);
    app.toPost = {B_QUIT_REQUESTED};
    app.Run();
    // The hooks object is a local, so the kit must let go of its address before the test returns.
    kit::SetDisplayHooks(nullptr);
    // Two calls, not three: the cursor set before the hooks were installed is not passed on to
    // them later.
    ASSERT_EQ(hooks.cursors.size(), 2u);
    EXPECT_EQ(kit::StandardCursorOf(hooks.cursors[0]), kit::StandardCursor::Default);
    EXPECT_EQ(kit::StandardCursorOf(hooks.cursors[1]), kit::StandardCursor::Hand);
    // A pointer that is not one of the standard cursors maps to None.
    EXPECT_EQ(kit::StandardCursorOf("bytes"), kit::StandardCursor::None);
}

TEST_F(ApplicationTest, RunRecordsTheImageOfTheApplicationClass)
{
    TestApp app;
    app.toPost = {B_QUIT_REQUESTED};
    app.Run();
    std::string path;
    ASSERT_EQ(kit::ResolveSignature(kSignature, &path), B_OK);
    char self[PATH_MAX];
    // Resolves the link to the running program, giving a full path to compare with the recorded
    // one.
    ASSERT_NE(realpath("/proc/self/exe", self), nullptr);
    EXPECT_EQ(path, self); // TestApp is defined in this test program
}

TEST_F(ApplicationTest, InvalidSignatureIsReported)
{
    BApplication app("no slash");
    EXPECT_EQ(app.InitCheck(), B_BAD_VALUE);
}

} // namespace
