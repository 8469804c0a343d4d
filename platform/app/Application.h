// BApplication: the one application object of a process. Its loop runs in
// the thread that calls Run (normally main's); windows run their own.
//
// - Construction records be_app and opens the display. InitCheck tells
//   the program what it must not run past: B_LAUNCH_FAILED when the display
//   cannot be opened (the reason is on stderr), and, with single launch
//   (the launch flags; see kit::SetAppFlags), B_ALREADY_RUNNING in a second
//   copy, which has handed its argv to the running copy as
//   B_ARGV_RECEIVED and should end (status 0) without opening a window;
//   Run then returns that status at once. If the running copy cannot be
//   reached, the second copy runs on its own.
// - Run records the image that holds the application's class in the
//   roster under the signature, queues B_ARGV_RECEIVED (when the program
//   got arguments) and B_READY_TO_RUN behind whatever the constructor
//   posted, and serves messages until Quit. Then it quits every other
//   looper still alive (windows; a looper never run is deleted), waits for
//   them, and returns (B_ERROR when the display was lost, which ended the
//   loop). The application object itself stays until deleted.
// - B_QUIT_REQUESTED asks QuitRequested() and quits on true;
//   B_ABOUT_REQUESTED calls AboutRequested(), B_READY_TO_RUN ReadyToRun(),
//   B_ARGV_RECEIVED ArgvReceived() with the message's "argv" strings.
// - Quit from another thread asks the loop to end and does not wait (a
//   window waiting for the application would wait for itself).
#pragma once

#include "app/AppDefs.h"
#include "app/DisplayHooks.h"
#include "app/Looper.h"
#include "app/Messenger.h"

#include <memory>
#include <string>

// For a program's start: the kit's SetAppFlags (below), public.
KIT_EXPORT void SetAppFlags(uint32 flags);

namespace kit {
class SingleLaunch;
// Launch flags of the applications made after this call (the application
// resources' flags). Without it: B_MULTIPLE_LAUNCH.
void SetAppFlags(uint32 flags);
uint32 AppFlags();
} // namespace kit

class KIT_EXPORT BApplication : public BLooper
{
public:
    explicit BApplication(const char* signature);
    BApplication(const char* signature, uint32 flags);
    ~BApplication() override;

    // B_BAD_VALUE when the signature is not a valid one; B_LAUNCH_FAILED
    // and B_ALREADY_RUNNING as above.
    status_t InitCheck() const { return initStatus; }

    thread_id Run() override;
    void Quit() override;
    bool QuitRequested() override;
    virtual void ReadyToRun();
    virtual void ArgvReceived(int32 argc, char** argv);
    virtual void AboutRequested();
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* target) override;

    // The cursor of every window of the application.
    void SetCursor(const void* cursor);
    const char* Signature() const { return signature.c_str(); }

private:
    void RegisterImage();
    void QuitOtherLoopers();

    std::string signature;
    status_t initStatus = B_OK;
    std::unique_ptr<kit::SingleLaunch> singleLaunch;
};

KIT_EXPORT extern BApplication* be_app;
KIT_EXPORT extern BMessenger be_app_messenger;
