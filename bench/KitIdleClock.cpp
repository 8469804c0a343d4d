// A 200 x 180 window whose view redraws a 200 x 22 strip with one line of
// text once a second: the idle cost of a calendar-like program
// (bench/idle-clock measures it). To take the cost apart: IDLE_NODRAW=1
// pulses without drawing, IDLE_NOTEXT=1 fills the strip only, IDLE_OVER=1
// draws the text in B_OP_OVER instead of B_OP_COPY, IDLE_SAME=1 draws the
// same text each time (shaped once, then from the cache).
#include "interface/View.h"
#include "interface/Window.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

class ClockView : public BView
{
public:
    explicit ClockView(BRect frame)
        : BView(frame, "clock", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED)
    {
        SetViewColor(128, 255, 128);
    }
    void Draw(BRect) override { Strip(); }
    void Pulse() override
    {
        if (getenv("IDLE_NODRAW"))
            return;
        Strip();
        Sync();
    }
    void Strip()
    {
        SetHighColor(128, 255, 128);
        FillRect(BRect(0, 0, 199, 21));
        SetHighColor(0, 0, 0);
        SetDrawingMode(getenv("IDLE_OVER") ? B_OP_OVER : B_OP_COPY);
        time_t now = time(nullptr);
        char buf[64];
        if (getenv("IDLE_SAME"))
            now = 0;
        ctime_r(&now, buf);
        buf[24] = '\0';
        if (!getenv("IDLE_NOTEXT"))
            DrawString(buf, BPoint(4, 16));
    }
};

} // namespace

int main()
{
    auto* w = new BWindow(BRect(100, 100, 299, 279), "idle clock", B_TITLED_WINDOW, 0);
    w->Lock();
    w->AddChild(new ClockView(w->Bounds()));
    w->Unlock();
    w->Show();
    w->SetPulseRate(1000000);
    std::printf("ready\n");
    std::fflush(stdout);
    std::mutex m;
    std::condition_variable never;
    std::unique_lock lock(m);
    never.wait(lock, [] { return false; });
}
