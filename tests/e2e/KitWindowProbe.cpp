// Opens one window with a known drawing, for the end-to-end cases:
//   KitWindowProbe TITLE LEFT TOP RIGHT BOTTOM [pulse]
// The content is blue with a red 10 x 10 square at its top-left corner and a
// green one at its bottom-right corner; clicks and the key k mark it (see
// the view). With "pulse" it redraws a square ten times a second (so that it
// keeps sending requests to the X server). Prints "ready" once it is on
// screen; ends when the window is closed.
#include "interface/Headless.h"
#include "interface/View.h"
#include "interface/Window.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex gMutex;
std::condition_variable gCond;
bool gClosed = false;

class ProbeView : public BView
{
public:
    explicit ProbeView(BRect frame, uint32 extraFlags)
        : BView(
            frame, "probe", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE | extraFlags)
    {
        SetViewColor(0, 0, 255);
    }
    void Draw(BRect) override
    {
        BRect b = Bounds();
        SetHighColor(255, 0, 0);
        FillRect(BRect(0, 0, 9, 9));
        SetHighColor(0, 255, 0);
        FillRect(BRect(b.right - 9, b.bottom - 9, b.right, b.bottom));
    }
    void Pulse() override
    {
        lit = !lit;
        SetHighColor(lit ? 255 : 0, 255, 255);
        FillRect(BRect(40, 0, 49, 9));
        Sync();
    }
    // A click leaves a yellow 5 x 5 square around the pointer.
    void MouseDown(BPoint p) override
    {
        SetHighColor(255, 255, 0);
        FillRect(BRect(p.x - 2, p.y - 2, p.x + 2, p.y + 2));
    }
    // The key k paints a magenta square right of the red one.
    void KeyDown(const char* bytes, int32 n) override
    {
        if (n == 1 && bytes[0] == 'k') {
            SetHighColor(255, 0, 255);
            FillRect(BRect(20, 0, 29, 9));
        }
    }

private:
    bool lit = false;
};

class ProbeWindow : public BWindow
{
public:
    ProbeWindow(BRect frame, const char* title)
        : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE)
    { }
    bool QuitRequested() override
    {
        std::lock_guard lock(gMutex);
        gClosed = true;
        gCond.notify_all();
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const bool pulse = argc == 7 && std::strcmp(argv[6], "pulse") == 0;
    if (argc != 6 && !pulse) {
        std::fprintf(stderr, "usage: %s TITLE LEFT TOP RIGHT BOTTOM [pulse]\n", argv[0]);
        return 2;
    }
    BRect frame(std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]));
    auto* w = new ProbeWindow(frame, argv[1]);
    w->Lock();
    auto* view = new ProbeView(w->Bounds(), pulse ? uint32(B_PULSE_NEEDED) : 0u);
    w->AddChild(view);
    view->MakeFocus(true); // keys go to the focus view
    w->Unlock();
    w->Show();
    if (pulse)
        w->SetPulseRate(100000);
    kit::headless::WaitIdle();
    std::printf("ready\n");
    std::fflush(stdout);
    std::unique_lock lock(gMutex);
    gCond.wait(lock, [] { return gClosed; });
    return 0;
}
