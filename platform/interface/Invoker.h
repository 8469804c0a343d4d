// Something that sends a message when it is used (a menu item, a button):
// the message, where it goes, and Invoke, which sends a stamped copy.
#pragma once

#include "app/Messenger.h"
#include "support/SupportDefs.h"

#include <memory>

class BHandler;
class BLooper;
class BMessage;

class KIT_EXPORT BInvoker
{
public:
    BInvoker();
    BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
    BInvoker(BMessage* message, BMessenger target);
    virtual ~BInvoker();
    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Takes ownership of `message` (null clears it).
    virtual status_t SetMessage(BMessage* message);
    BMessage* Message() const { return message.get(); }
    uint32 Command() const;

    // handler null with a looper: the looper's preferred handler; a handler
    // with no looper: the looper the handler belongs to. Both null goes back
    // to the default target (the invoker's window).
    virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    virtual status_t SetTarget(BMessenger messenger);
    bool IsTargetLocal() const;
    BHandler* Target(BLooper** looper = nullptr) const;
    BMessenger Messenger() const;

    // Sends a copy of `message` (or of Message()) with "when" (int64,
    // microseconds) and "source" (this object) added.
    virtual status_t Invoke(BMessage* message = nullptr);

protected:
    // Where a message goes while no target is set; the window, for controls.
    virtual BHandler* DefaultTarget() const { return nullptr; }

private:
    std::unique_ptr<BMessage> message;
    BMessenger target;
    bool targetSet = false;
};
