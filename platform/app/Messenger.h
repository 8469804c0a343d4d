// BMessenger: an address of a handler in a looper that knows whether the
// looper still exists. Code that keeps a window across dispatches keeps a
// messenger to it and checks (IsValid) or locks (LockTarget) before use.
#pragma once

#include "support/SupportDefs.h"

#include <memory>

class BHandler;
class BLooper;
class BMessage;

namespace kit {
class LooperState;
}

class KIT_EXPORT BMessenger
{
public:
    BMessenger();
    // handler null: the looper's preferred handler. A handler must belong to
    // a looper, and to `looper` when both are given (else B_MISMATCHED_VALUES
    // or B_BAD_HANDLER in *result and an invalid messenger).
    BMessenger(
        const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
    BMessenger(const BMessenger& other);
    BMessenger& operator=(const BMessenger& other);
    ~BMessenger();

    bool IsValid() const;
    bool IsTargetLocal() const { return true; }

    // B_BAD_PORT_ID once the target looper is gone. The message's replies
    // go to replyTo (BMessage::SendReply), or to be_app without one.
    status_t SendMessage(uint32 what, BHandler* replyTo = nullptr) const;
    status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr) const;

    // The handler (null when aimed at the preferred handler) and, in
    // *looper, the looper; both null when the looper is gone. The pointers
    // are safe to use only while the looper is locked.
    BHandler* Target(BLooper** looper) const;

    // Locks the target looper if it is still alive; while locked it cannot
    // go away. Safe against a looper being deleted at the same moment.
    bool LockTarget() const;
    status_t LockTargetWithTimeout(bigtime_t timeout) const;

    bool operator==(const BMessenger& other) const;
    bool operator!=(const BMessenger& other) const { return !(*this == other); }

private:
    friend class BMessage; // keeps a return address as these two
    std::shared_ptr<kit::LooperState> state;
    BHandler* handler = nullptr;
};

// The kit's MessengerFor (below), public.
KIT_EXPORT BMessenger MessengerFor(const void* looper);

namespace kit {

// A messenger to the live looper at address `looper` (its preferred
// handler), or an invalid one when no looper of the process lives there
// any more: for a plain pointer that may have outlived its looper.
BMessenger MessengerFor(const void* looper);

// Where replies to a message posted with replyTo go: to replyTo (invalid
// when it is in no looper), or to be_app when it is null.
BMessenger ReturnAddressFor(const BHandler* replyTo);

} // namespace kit
