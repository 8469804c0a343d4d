// KIT_SNAPSHOT: the headless screen is written to a PNG file after changes.
// A program of its own, since the server reads the variable when it starts.
#include "interface/Headless.h"
#include "interface/View.h"
#include "interface/Window.h"

#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

bool IsPng(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, sizeof magic);
    return in && std::string(magic + 1, 3) == "PNG";
}

TEST(SnapshotTest, TheScreenIsWrittenAfterItChanges)
{
    std::string path = testing::TempDir() + "kit-snapshot-test.png";
    std::remove(path.c_str());
    setenv("KIT_SNAPSHOT", path.c_str(), 1);
    auto* w = new BWindow(BRect(10, 10, 109, 109), "snap", B_TITLED_WINDOW, 0);
    w->Show();
    ASSERT_TRUE(kit::headless::WaitIdle());
    // The file is written from the server's own thread shortly after: wait
    // for it, with a generous limit.
    EXPECT_TRUE(WaitUntil([&] { return IsPng(path); }));
    w->Lock();
    w->Quit();
    std::remove(path.c_str());
}

} // namespace
