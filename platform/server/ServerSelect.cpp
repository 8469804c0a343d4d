// Picks the process's display server and connects the application side's
// display hooks to it.
#include "app/DisplayHooks.h"
#include "app/StartUp.h"
#include "server/Fonts.h"
#include "server/HeadlessServer.h"
#include "server/X11Server.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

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

// Why the display could not be opened, once Make has failed.
std::string gFailure;

Server* Make()
{
    const char* choice = std::getenv("KIT_SERVER");
    if (choice && std::strcmp(choice, "headless") == 0)
        return new HeadlessServer;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        gFailure = "cannot open display (DISPLAY is not set)";
        return nullptr;
    }
    std::string error;
    if (auto s = CreateX11Server(display, &error))
        return s.release();
    gFailure = error;
    return nullptr;
}

// Never an invisible run: a program without its display says so, once;
// the application tells the program, which ends.
void SayFailure()
{
    static std::once_flag said;
    std::call_once(said, [] {
        const char* program = program_invocation_short_name;
        std::fprintf(stderr, "%s: %s\n", program && *program ? program : "kit", gFailure.c_str());
        std::fflush(stderr);
    });
}

// Makes the server on the first call; null when the display cannot be
// opened.
Server* Open()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Lives for the whole process: window threads may still present
        // while static objects are destroyed at exit.
        Server* s = Make();
        if (!s)
            return;
        gServer = s;
        static Hooks hooks;
        SetDisplayHooks(&hooks);
        if (const void* c = CurrentCursor())
            s->SetCursor(ShapeOf(c));
    });
    return gServer.load();
}

status_t OpenDisplay()
{
    // A program that opens a display draws text next: fontconfig loads
    // beside the connection and the windows' making.
    StartFontLoading();
    if (Open())
        return B_OK;
    SayFailure();
    return B_ERROR;
}

// The application side asks for the display before it counts itself as
// running (single launch), so that a failed start blocks no later one.
const bool gOpenerSet = (SetDisplayOpener(&OpenDisplay), true);

} // namespace

Server& Server::Get()
{
    Server* s = Open();
    if (!s) {
        // Only a program that went on making windows after its application
        // said the display could not be opened (InitCheck) gets here.
        SayFailure();
        std::abort();
    }
    return *s;
}

void Server::Warm()
{
    // Once; with the step off, the first show opens the display itself.
    static const bool started = RunAheadJoined(StartTuning::Server, [] { Get(); });
    (void)started;
}

Server* Server::Current()
{
    return gServer.load();
}

} // namespace kit
