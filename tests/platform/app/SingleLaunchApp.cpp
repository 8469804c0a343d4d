// A single-launch application for SingleLaunchTest: prints "ready" once its
// loop runs and one "argv ..." line per ArgvReceived; an argument "quit"
// makes it quit.
#include "app/Application.h"
#include "app/DisplayHooks.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class SingleApp : public BApplication
{
public:
    SingleApp()
        : BApplication("application/x-vnd.kit-test-single")
    { }
    void ReadyToRun() override
    {
        std::printf("ready\n");
        std::fflush(stdout);
    }
    void ArgvReceived(int32 argc, char** argv) override
    {
        std::string line = "argv";
        for (int32 i = 1; i < argc; i++)
            line += std::string(" ") + argv[i];
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (argc > 1 && std::strcmp(argv[argc - 1], "quit") == 0)
            PostMessage(B_QUIT_REQUESTED);
    }
};

} // namespace

int main()
{
    // No window ever opens: the displays named in $DISPLAY need no server.
    kit::SetDisplayOpener(nullptr);
    kit::SetAppFlags(B_SINGLE_LAUNCH);
    SingleApp app;
    app.Run();
    return 0;
}
