#include "app/StartUp.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using kit::StartTuning;

TEST(StartUpTest, SwitchKeepsTheStepsNamed)
{
    constexpr StartTuning steps[]
        = {StartTuning::Fontconfig, StartTuning::Server, StartTuning::Fonts, StartTuning::Faces};
    struct Case
    {
        const char* value;
        bool kept[4]; // fontconfig, server, fonts, faces
    };
    const Case cases[] = {
        // Unset and "on": the steps that pay, all but the font thread.
        {nullptr, {true, true, false, true}},
        {"", {true, true, false, true}},
        {"on", {true, true, false, true}},
        {"all", {true, true, true, true}},
        {"off", {false, false, false, false}},
        {"none", {false, false, false, false}},
        {"server,fonts", {false, true, true, false}},
        {"faces", {false, false, false, true}},
        // Only whole names count; stray commas and unknown names keep nothing.
        {"fontconfigs,serve,,font", {false, false, false, false}},
        {",,,", {false, false, false, false}},
        {"fonts,", {false, false, true, false}},
        {"ON", {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < std::size(steps); ++i)
            EXPECT_EQ(kit::StartTuningKeeps(c.value, steps[i]), c.kept[i])
                << (c.value ? c.value : "(unset)") << " step " << i;
}

TEST(StartUpTest, WorkRunsAheadOrAtOnce)
{
    // The test's environment sets no switch: the default steps are on.
    ASSERT_TRUE(kit::StartTuningOn(StartTuning::Faces));
    std::thread::id ranOn;
    bool done = false;
    std::mutex lock;
    std::condition_variable finished;
    kit::RunAhead(StartTuning::Faces, [&] {
        std::lock_guard hold(lock);
        ranOn = std::this_thread::get_id();
        done = true;
        finished.notify_all();
    });
    std::unique_lock hold(lock);
    finished.wait(hold, [&] { return done; });
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

} // namespace
