#include "interface/Alert.h"
#include "support/Locking.h"

#include "app/Looper.h"
#include "app/Message.h"
#include "interface/AlertView.h"
#include "interface/Button.h"
#include "interface/EventFilter.h"
#include "interface/Invoker.h"
#include "interface/Screen.h"
#include "interface/WindowList.h"
#include "server/Server.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

constexpr uint32 kButtonPressed = '_ALB';

} // namespace

struct BAlert::Waiter
{
    kit::Mutex lock;
    std::condition_variable changed;
    std::function<void()> wake; // the waiting window's nested loop, if any
    int32 result KIT_GUARDED_BY(lock) = -1;
    bool gone KIT_GUARDED_BY(lock) = false;
};

// Escape answers as the first button: the cancelling one, or the only one.
class BAlert::EscapeFilter : public kit::EventFilter
{
public:
    explicit EscapeFilter(BAlert* alert)
        : alert(alert)
    { }
    bool Filter(BMessage* event, kit::Popup*) override
    {
        const char* bytes = nullptr;
        if (event->what != B_KEY_DOWN || event->FindString("bytes", &bytes) != B_OK
            || bytes == nullptr || bytes[0] != B_ESCAPE || bytes[1] != 0
            || alert->CountButtons() == 0)
            return false;
        alert->Finish(0);
        return true;
    }

private:
    BAlert* alert;
};

BAlert::BAlert(const char* title, const char* message, const char* button0, const char* button1,
    const char* button2, button_width widthStyle, alert_type type)
    : BWindow(BRect(0, 0, kit::AlertView::kWidth - 1, 99), title != nullptr ? title : "",
        B_MODAL_WINDOW, B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE)
    , escape(std::make_unique<EscapeFilter>(this))
    , type(type)
    , text(message != nullptr ? message : "")
{
    AddEventFilter(escape.get());
    view = new kit::AlertView(message, type);
    const char* labels[] = {button0, button1, button2};
    for (const char* label : labels) {
        // The buttons are the leading labels given; a null ends them.
        if (label == nullptr)
            break;
        auto* msg = new BMessage(kButtonPressed);
        msg->AddInt32("which", buttonCount);
        auto* button = new BButton(BRect(0, 0, 74, 25), label, label, msg,
            B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
        button->SetTarget(this);
        buttons[buttonCount++] = button;
        view->AddChild(button);
    }
    view->Layout(buttons, buttonCount, widthStyle);
    if (buttonCount > 0)
        buttons[buttonCount - 1]->MakeDefault(true);
    // The window takes the contents' size before it holds them, so that the
    // resize does not stretch them again.
    float width = view->PreferredWidth(), height = view->PreferredHeight();
    ResizeTo(width - 1, height - 1);
    AddChild(view);
    // A little above the middle of the screen, where the eye looks first.
    BRect screen = BScreen().Frame();
    MoveTo(std::floor(screen.left + (screen.Width() - width) / 2),
        std::floor(screen.top + (screen.Height() - height) / 3));
}

BAlert::~BAlert()
{
    RemoveEventFilter(escape.get());
    if (waiter) {
        std::function<void()> wake;
        {
            kit::MutexLock guard(waiter->lock);
            waiter->gone = true;
            waiter->changed.notify_all();
            wake = waiter->wake;
        }
        if (wake)
            wake();
    }
}

BButton* BAlert::ButtonAt(int32 index) const
{
    return index >= 0 && index < buttonCount ? buttons[index] : nullptr;
}

int32 BAlert::Go()
{
    auto state = std::make_shared<Waiter>();
    waiter = state;
    // A window that waits here goes on drawing and pulsing (its clock
    // ticks, what a closed menu covered is painted again) in a loop of its
    // own, and takes no input until the alert is answered.
    auto* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(kit::CurrentThreadId()));
    if (caller != nullptr && !caller->IsLocked())
        caller = nullptr;
    if (caller != nullptr) {
        state->wake = caller->NestedWaker();
        SetTransientFor(caller);
    }
    Show();
    if (caller != nullptr) {
        caller->UpdateIfNeeded();
        caller->Flush();
        // Left out of the windows that kit::headless::WaitIdle waits for:
        // what it keeps queued waits for the answer.
        kit::UnregisterWindow(caller);
        caller->ServeUpdatesUntil([&] {
            kit::MutexLock guard(state->lock);
            return state->gone;
        });
        kit::RegisterWindow(caller);
    } else {
        kit::UniqueLock guard(state->lock);
        state->changed.wait(guard, [&]() KIT_REQUIRES(state->lock) { return state->gone; });
    }
    kit::MutexLock guard(state->lock);
    return state->result;
}

status_t BAlert::Go(BInvoker* target)
{
    invoker = target;
    Show();
    return B_OK;
}

void BAlert::MessageReceived(BMessage* message)
{
    if (message->what == kit::kMsgSurfaceCloseRequested) {
        // A window manager's close answers as the last button, the one
        // Enter presses.
        Finish(buttonCount - 1);
        return;
    }
    if (message->what != kButtonPressed) {
        BWindow::MessageReceived(message);
        return;
    }
    int32 which = -1;
    message->FindInt32("which", &which);
    Finish(which);
}

void BAlert::Finish(int32 index)
{
    if (waiter) {
        kit::MutexLock guard(waiter->lock);
        waiter->result = index;
    }
    if (invoker != nullptr) {
        BMessage copy(invoker->Message() != nullptr ? *invoker->Message() : BMessage());
        copy.AddInt32("which", index);
        invoker->Invoke(&copy);
        delete invoker;
        invoker = nullptr;
    }
    // Deleting itself wakes a waiting Go() (the destructor signals it).
    Quit();
}
