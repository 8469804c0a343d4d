// A push button: invokes its message on a mouse-up inside after a
// mouse-down inside; the window's default button also answers Enter.
#pragma once

#include "interface/ButtonBehavior.h"
#include "interface/Invoker.h"
#include "interface/View.h"

#include <string>

class KIT_EXPORT BButton : public BView, public BInvoker
{
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return label.c_str(); }
    // Makes this the window's default button (Enter invokes it). Before the
    // button is in a window the wish is kept until it gets one.
    virtual void MakeDefault(bool flag);
    bool IsDefault() const;
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled; }
    bool IsPressed() const { return behavior.IsPressed(); }
    void GetPreferredSize(float* width, float* height);

    void Draw(BRect updateRect) override;
    void DescribeAccessible(int32 part, kit::AccessibleNode* node) const override;
    bool DoAccessibleAction(int32 part, int32 action) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    status_t Invoke(BMessage* message = nullptr) override;

protected:
    BHandler* DefaultTarget() const override;

private:
    void Update(bool wasPressed);

    kit::ButtonBehavior behavior;
    std::string label;
    bool enabled = true;
    bool wantsDefault = false;
};
