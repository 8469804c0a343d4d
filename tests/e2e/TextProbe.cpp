// One window with a text field that has the keyboard, for the end-to-end
// cases of typing: TextProbe TITLE. Prints "ready" once it has the keyboard, then
// "text " and the field's contents after each key.
#include "interface/TextView.h"
#include "interface/Window.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

std::mutex gMutex;
std::condition_variable gCond;
bool gClosed = false;

class EchoField : public BTextView
{
public:
    EchoField(BRect frame)
        : BTextView(frame, "field", frame.OffsetToCopy(B_ORIGIN).InsetByCopy(2, 2),
            B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE)
    { }
    // Ready once the field has the keyboard: its window is active.
    void WindowActivated(bool active) override
    {
        BTextView::WindowActivated(active);
        if (active && !told) {
            told = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        BTextView::KeyDown(bytes, numBytes);
        std::printf("text %s\n", Text());
        std::fflush(stdout);
    }

private:
    bool told = false;
};

class ProbeWindow : public BWindow
{
public:
    ProbeWindow(const char* title)
        : BWindow(BRect(100, 100, 299, 139), title, B_TITLED_WINDOW, 0)
    {
        auto* field = new EchoField(Bounds());
        AddChild(field);
        field->MakeFocus(true);
    }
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
    auto* window = new ProbeWindow(argc > 1 ? argv[1] : "text probe");
    window->Show();
    std::unique_lock lock(gMutex);
    gCond.wait(lock, [] { return gClosed; });
    return 0;
}
