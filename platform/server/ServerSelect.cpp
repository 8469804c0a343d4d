// Picks the process's display server and connects the application side's
// display hooks to it.
#include "app/DisplayHooks.h"
#include "server/HeadlessServer.h"
#include "server/SdlServer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace kit {

namespace {

std::atomic<Server*> gServer{nullptr};

CursorShape ShapeOf(const void* cursor)
{
    return StandardCursorOf(cursor) == StandardCursor::Hand ? CursorShape::Hand
                                                            : CursorShape::Default;
}

class Hooks : public DisplayHooks
{
public:
    void SetCursor(const void* cursor) override { Server::Get().SetCursor(ShapeOf(cursor)); }
};

bool Set(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

Server* Make()
{
    const char* choice = std::getenv("KIT_SERVER");
    bool wantSdl = choice && std::strcmp(choice, "sdl") == 0;
    bool wantHeadless = choice && std::strcmp(choice, "headless") == 0;
    if (!wantHeadless && (wantSdl || Set("DISPLAY") || Set("WAYLAND_DISPLAY"))) {
        std::string error;
        if (auto s = CreateSdlServer(&error))
            return s.release();
        std::fprintf(
            stderr, "kit: cannot open the display (%s); running headless.\n", error.c_str());
    } else if (!wantHeadless) {
        std::fprintf(stderr,
            "kit: no display ($DISPLAY and $WAYLAND_DISPLAY are unset): running headless; "
            "set KIT_SNAPSHOT=file.png to see the screen in that file.\n");
    }
    return new HeadlessServer;
}

} // namespace

Server& Server::Get()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Lives for the whole process: window threads may still present
        // while static objects are destroyed at exit.
        Server* s = Make();
        gServer = s;
        static Hooks hooks;
        SetDisplayHooks(&hooks);
        if (const void* c = CurrentCursor())
            s->SetCursor(ShapeOf(c));
    });
    return *gServer.load();
}

void Server::Warm()
{
    // Joined at exit, before the statics the server uses are destroyed.
    static std::jthread warmer([] { Get(); });
}

Server* Server::Current()
{
    return gServer.load();
}

} // namespace kit
