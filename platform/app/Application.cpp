#include "app/Application.h"
#include "support/Locking.h"

#include "app/DisplayHooks.h"
#include "app/LooperState.h"
#include "app/Message.h"
#include "app/Roster.h"
#include "app/SingleLaunch.h"
#include "app/StartWatch.h"
#include "support/UniqueFd.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace kit {

namespace {
std::atomic<uint32> appFlags{B_MULTIPLE_LAUNCH};
}

void SetAppFlags(uint32 flags)
{
    appFlags = flags;
}

uint32 AppFlags()
{
    return appFlags;
}

namespace {
std::atomic<bool> displayLost{false};
}

void DisplayLost()
{
    displayLost = true;
    be_app_messenger.SendMessage(B_QUIT_REQUESTED);
}

bool IsDisplayLost()
{
    return displayLost;
}

} // namespace kit

namespace {

// The process's own arguments, as the kernel keeps them.
std::vector<std::string> ProcessArguments()
{
    std::vector<std::string> args;
    const kit::UniqueFd fd(open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
    if (!fd)
        return args;
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd.get(), buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

BMessage ArgvMessage(const std::vector<std::string>& args)
{
    BMessage message(B_ARGV_RECEIVED);
    message.AddInt32("argc", int32(args.size()));
    for (const auto& arg : args)
        message.AddString("argv", arg.c_str());
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd))
        message.AddString("cwd", cwd);
    return message;
}

} // namespace

BApplication::BApplication(const char* signature)
    : BApplication(signature, kit::AppFlags())
{ }

BApplication::BApplication(const char* sig, uint32 flags)
    : BLooper("application")
    , signature(sig ? sig : "")
{
    // Every window is a thread, and glibc gives each thread its own malloc
    // arena: resident pages for heaps that mostly wait. Threads keep their
    // small-object caches, so one arena costs no measurable speed here.
    // MALLOC_ARENA_MAX in the environment still wins.
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr)
        mallopt(M_ARENA_MAX, 1);
    be_app = this;
    be_app_messenger = BMessenger(this);
    if (!kit::IsValidSignature(sig)) {
        initStatus = B_BAD_VALUE;
        return;
    }
    // A program without its display does not run (it has been said why),
    // and a copy that cannot reach its display must not count as the
    // running one.
    status_t display;
    {
        kit::StartStepScope step(kit::StartStep::Display);
        display = kit::OpenDisplay();
    }
    if (display != B_OK) {
        initStatus = B_LAUNCH_FAILED;
        return;
    }
    uint32 launch = flags & B_LAUNCH_MASK;
    if (launch != B_SINGLE_LAUNCH && launch != B_EXCLUSIVE_LAUNCH)
        return;
    singleLaunch = std::make_unique<kit::SingleLaunch>(sig);
    BMessenger self(this);
    // A second start brings this copy forward, as a launcher's user expects;
    // it opens nothing.
    // A watched start listens once it has shown its window.
    const bool later = kit::StartPending();
    auto outcome = singleLaunch->Start(
        ArgvMessage(ProcessArguments()),
        [self](BMessage&& message) {
            kit::ActivateFrontWindow();
            self.SendMessage(&message);
        },
        !later);
    if (outcome == kit::SingleLaunch::Outcome::Serving && later) {
        kit::SingleLaunch* launch = singleLaunch.get();
        kit::WhenShown([launch] { launch->Listen(); });
    }
    if (outcome == kit::SingleLaunch::Outcome::Forwarded) {
        // The running copy has our arguments; this copy has nothing to do.
        be_app = nullptr;
        be_app_messenger = BMessenger();
        initStatus = B_ALREADY_RUNNING;
        return;
    }
    if (outcome == kit::SingleLaunch::Outcome::Alone)
        singleLaunch.reset();
}

BApplication::~BApplication()
{
    kit::ForgetWhenShown();
    singleLaunch.reset();
    if (be_app == this) {
        be_app = nullptr;
        be_app_messenger = BMessenger();
    }
}

void BApplication::RegisterImage()
{
    if (initStatus != B_OK)
        return;
    // typeid of the most-derived class lives in the image that defines the
    // application's class: the edition library, not the kit.
    Dl_info info;
    if (!dladdr(&typeid(*this), &info) || !info.dli_fname || !info.dli_fname[0])
        return;
    char path[PATH_MAX];
    const char* image = info.dli_fname;
    if (!realpath(image, path)) {
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0)
            return;
        path[n] = 0;
    }
    kit::RegisterSignature(signature.c_str(), path);
}

thread_id BApplication::Run()
{
    if (initStatus == B_ALREADY_RUNNING || initStatus == B_LAUNCH_FAILED)
        return initStatus;
    thread_id me = kit::CurrentThreadId();
    {
        kit::MutexLock lock(state->mutex);
        if (state->started || state->dead)
            return B_BAD_VALUE;
        state->started = true;
        state->thread = me;
    }
    RegisterImage();
    std::vector<std::string> args = ProcessArguments();
    if (args.size() > 1) {
        BMessage argv = ArgvMessage(args);
        PostMessage(&argv);
    }
    PostMessage(B_READY_TO_RUN);

    ServeMessages();

    {
        kit::MutexLock lock(state->mutex);
        state->closed = true;
        state->queue.clear();
        state->standing = 0;
    }
    QuitOtherLoopers();
    return kit::IsDisplayLost() ? B_ERROR : me;
}

void BApplication::QuitOtherLoopers()
{
    // A quitting window may still make or quit another looper; go round
    // until only the application is left.
    for (int pass = 0; pass < 8; pass++) {
        bool any = false;
        for (auto& other : kit::LooperRegistry::All()) {
            if (other == state)
                continue;
            any = true;
            if (other->Lock(B_INFINITE_TIMEOUT) == B_OK) {
                BLooper* looper;
                {
                    kit::MutexLock lock(other->mutex);
                    looper = other->looper;
                }
                looper->Quit(); // gives up our hold and waits for it
            }
            // Quitting by itself already: wait until its thread is done.
            kit::UniqueLock lock(other->mutex);
            if (other->started)
                other->threadChanged.wait(lock, [&] { return other->finished; });
        }
        if (!any) {
            // Loopers that quit by themselves have left the registry but
            // may still be deleting themselves.
            kit::WaitForLooperThreads();
            return;
        }
    }
}

void BApplication::Quit()
{
    kit::UniqueLock lock(state->mutex);
    if (state->dead)
        return;
    state->quitRequested = true;
    state->queueChanged.notify_all();
    if (state->started && state->thread.load() != kit::CurrentThreadId()) {
        lock.Unlock();
        state->ReleaseAll();
    }
}

bool BApplication::QuitRequested()
{
    return true;
}

void BApplication::ReadyToRun()
{ }

void BApplication::ArgvReceived(int32 argc, char** argv)
{ }

void BApplication::AboutRequested()
{ }

void BApplication::MessageReceived(BMessage* message)
{
    if (message->what == B_ABOUT_REQUESTED)
        AboutRequested();
    else
        BLooper::MessageReceived(message);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* target)
{
    if (target != this) {
        BLooper::DispatchMessage(message, target);
        return;
    }
    switch (message->what) {
    case B_ABOUT_REQUESTED:
        AboutRequested();
        break;
    case B_READY_TO_RUN:
        ReadyToRun();
        break;
    case B_ARGV_RECEIVED: {
        // Copies, so the hook may keep or change them as C strings.
        std::vector<std::string> args;
        const char* arg;
        for (int32 i = 0; message->FindString("argv", i, &arg) == B_OK; i++)
            args.push_back(arg);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!args.empty())
            ArgvReceived(int32(args.size()), argv.data());
        break;
    }
    default:
        BLooper::DispatchMessage(message, target);
        break;
    }
}

void BApplication::SetCursor(const void* cursor)
{
    kit::NoteCursor(cursor);
    if (kit::DisplayHooks* hooks = kit::GetDisplayHooks())
        hooks->SetCursor(cursor);
}
