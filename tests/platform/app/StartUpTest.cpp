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
        int cpus;
        bool kept[4]; // fontconfig, server, fonts, faces
    };
    const Case cases[] = {
        // Unset and "on": the steps that pay, all but the font thread, and
        // none on one CPU.
        {nullptr, 4, {true, true, false, true}},
        {"", 2, {true, true, false, true}},
        {"on", 4, {true, true, false, true}},
        {nullptr, 1, {false, false, false, false}},
        {"on", 1, {false, false, false, false}},
        // Named steps are kept on any number of CPUs.
        {"all", 4, {true, true, true, true}},
        {"all", 1, {true, true, true, true}},
        {"server,fonts", 1, {false, true, true, false}},
        {"off", 4, {false, false, false, false}},
        {"none", 4, {false, false, false, false}},
        {"faces", 4, {false, false, false, true}},
        // Only whole names count; stray commas and unknown names keep nothing.
        {"fontconfigs,serve,,font", 4, {false, false, false, false}},
        {",,,", 4, {false, false, false, false}},
        {"fonts,", 4, {false, false, true, false}},
        {"ON", 4, {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < std::size(steps); ++i)
            EXPECT_EQ(kit::StartTuningKeeps(c.value, steps[i], c.cpus), c.kept[i])
                << (c.value ? c.value : "(unset)") << " on " << c.cpus << " CPUs, step " << i;
}

TEST(StartUpTest, WorkRunsAheadOrAtOnce)
{
    // The test's environment sets no switch: the step is on where the test
    // may use two CPUs, and its work then runs on a thread of its own.
    const bool ahead = kit::StartTuningOn(StartTuning::Faces);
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
    EXPECT_EQ(ranOn != std::this_thread::get_id(), ahead);
}

} // namespace
