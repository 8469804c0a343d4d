// The clipboard between two X11 connections: one server offers a text,
// the other reads it through the X server, small and in INCR pieces. Runs
// where a display is set (tests/e2e runs it under Xvfb).
#include "server/Server.h"
#include "server/X11Server.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

std::unique_ptr<kit::Server> Open()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    std::string error;
    return kit::CreateX11Server(display, &error);
}

TEST(X11ClipboardTest, TextCrossesConnections)
{
    auto owner = Open(), reader = Open();
    if (!owner || !reader)
        GTEST_SKIP() << "needs an X server ($DISPLAY)";
    struct Case
    {
        const char* name;
        std::string text;
    };
    // The large text is far past one request: it travels in INCR pieces.
    const Case cases[] = {
        {"plain", "hello"},
        {"UTF-8", "2026年12月 — ç"},
        {"large", std::string(3 * 1024 * 1024, 'x') + "end"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        owner->SetClipboard(k.text);
        owner->Sync();
        std::string got;
        EXPECT_TRUE(reader->GetClipboard(&got));
        // Sizes and a comparison: a failure must not print megabytes.
        EXPECT_EQ(got.size(), k.text.size());
        EXPECT_TRUE(got == k.text);
        // The owner answers from what it holds, without the X server.
        std::string own;
        EXPECT_TRUE(owner->GetClipboard(&own));
        EXPECT_TRUE(own == k.text);
    }
    // Past the limit nothing comes, however the owner sends it: in one
    // property (a reader that asks for one) or in INCR pieces.
    owner->SetClipboard(std::string(kit::kMaxClipboardBytes + 1, 'y'));
    owner->Sync();
    std::string past = "unchanged";
    EXPECT_FALSE(reader->GetClipboard(&past));
    EXPECT_TRUE(past.empty());
    // A text at the limit still crosses, and the reader reads again after
    // a dropped one.
    owner->SetClipboard(std::string(kit::kMaxClipboardBytes, 'z'));
    owner->Sync();
    EXPECT_TRUE(reader->GetClipboard(&past));
    EXPECT_EQ(past.size(), kit::kMaxClipboardBytes);
    // Another owner takes the clipboard over: the first one reads it back.
    reader->SetClipboard("taken");
    reader->Sync();
    std::string back;
    EXPECT_TRUE(owner->GetClipboard(&back));
    EXPECT_EQ(back.size(), 5u);
    EXPECT_TRUE(back == "taken");
}

} // namespace
