// A small modal window with an icon, a message and up to three buttons.
// Go() shows it, waits until a button is pressed and returns its index.
#pragma once

#include "interface/Window.h"

#include <memory>
#include <string>

class BButton;
class BInvoker;

enum alert_type {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT,
    B_IDEA_ALERT,
    B_WARNING_ALERT,
    B_STOP_ALERT,
};

enum button_width {
    B_WIDTH_AS_USUAL,
    B_WIDTH_FROM_WIDEST,
    B_WIDTH_FROM_LABEL,
};

namespace kit {
class AlertView;
}

class KIT_EXPORT BAlert : public BWindow
{
public:
    // The last button given is the default one (Enter presses it).
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
        const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
        alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    // Blocks the calling thread (other windows keep running) until a button
    // is pressed; returns its index (-1 when the alert went away some other
    // way) and deletes the alert. Called in a window's thread, that window
    // keeps drawing and pulsing meanwhile. Escape answers as button 0.
    int32 Go();
    // Returns at once; the pressed button's index goes to `invoker` as the
    // int32 "which" of a copy of its message. The alert deletes itself.
    status_t Go(BInvoker* invoker);

    BButton* ButtonAt(int32 index) const;
    int32 CountButtons() const { return buttonCount; }
    alert_type Type() const { return type; }
    const char* Text() const { return text.c_str(); }

    void MessageReceived(BMessage* message) override;
    void DescribeAccessible(kit::AccessibleNode* node) const override;

    // Kit-internal: the shared state a waiting Go() sleeps on.
    struct Waiter;

private:
    class EscapeFilter;
    void Finish(int32 index);

    std::shared_ptr<Waiter> waiter;
    std::unique_ptr<EscapeFilter> escape;
    BInvoker* invoker = nullptr;
    kit::AlertView* view = nullptr;
    BButton* buttons[3] = {};
    int32 buttonCount = 0;
    alert_type type;
    std::string text;
};
