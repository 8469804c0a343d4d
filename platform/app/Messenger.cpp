/*
 * Aims at a looper through the shared state it hands out rather than through a bare pointer, so a
 * messenger can outlive the looper and still be asked about it. Posting, locking and looking up
 * the target all go through that state. A message stores the same pair, state and handler, as its
 * return address: SendMessage sets it on the copy it posts, and SendReply builds a messenger from
 * it again.
 */
#include "app/Messenger.h"
#include "support/Locking.h"

#include "app/Application.h"
#include "app/Looper.h"
#include "app/LooperState.h"
#include "app/Message.h"

BMessenger::BMessenger() = default;

BMessenger::BMessenger(const BHandler* target, const BLooper* looper, status_t* result)
{
    status_t status = B_OK;
    if (target) {
        BLooper* owner = target->Looper();
        if (!owner)
            status = B_BAD_HANDLER;
        else if (looper && looper != owner)
            status = B_MISMATCHED_VALUES;
        else
            looper = owner;
    } else if (!looper) {
        status = B_BAD_VALUE;
    }
    if (status == B_OK) {
        // Both members are set only after all checks pass, so a failed construction leaves them
        // null and IsValid answers false.
        state = looper->state;
        // A looper aimed at as a handler is the looper itself, not its
        // preferred handler.
        handler = const_cast<BHandler*>(target);
    }
    if (result)
        *result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;
BMessenger& BMessenger::operator=(const BMessenger& other) = default;
BMessenger::~BMessenger() = default;

bool BMessenger::IsValid() const
{
    return state && !state->IsDead();
}

status_t BMessenger::SendMessage(uint32 what, BHandler* replyTo) const
{
    // A local message will do, since the other overload posts a copy.
    BMessage message(what);
    return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo) const
{
    if (!message)
        return B_BAD_VALUE;
    if (!state)
        return B_BAD_PORT_ID;
    // The caller keeps its own message unchanged; the copy carries the return address and passes
    // to Post.
    auto copy = std::make_unique<BMessage>(*message);
    copy->SetReturnAddress(kit::ReturnAddressFor(replyTo));
    return state->Post(std::move(copy), handler);
}

BHandler* BMessenger::Target(BLooper** looper) const
{
    BLooper* target = nullptr;
    if (state) {
        // The dead flag and the looper pointer are read under one lock, so they belong together.
        kit::MutexLock lock(state->mutex);
        if (!state->dead)
            target = state->looper;
    }
    if (looper)
        *looper = target;
    return target ? handler : nullptr;
}

bool BMessenger::LockTarget() const
{
    return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
    if (!state)
        return B_BAD_VALUE;
    return state->Lock(timeout);
}

bool BMessenger::operator==(const BMessenger& other) const
{
    // Two empty messengers are equal, but one aimed at the preferred handler differs from one
    // naming a handler in the same looper.
    return state == other.state && handler == other.handler;
}

BMessenger kit::MessengerFor(const void* looper)
{
    for (const std::shared_ptr<LooperState>& state : LooperRegistry::All()) {
        // ~BLooper clears state->looper under this mutex before the looper's
        // members go, so while it still matches the looper can be read.
        kit::MutexLock lock(state->mutex);
        // Without the null test, a null argument would match a state whose looper was already
        // cleared.
        if (state->looper != nullptr && state->looper == looper)
            return BMessenger(nullptr, state->looper);
    }
    return BMessenger();
}

// BMessage's return address lives here, beside the messenger it needs, so
// that the message itself (and its fuzzer) stands alone.
BMessenger BMessage::ReturnAddress() const
{
    BMessenger address;
    address.state = replyState;
    address.handler = replyHandler;
    return address;
}

void BMessage::SetReturnAddress(const BMessenger& address)
{
    replyState = address.state;
    replyHandler = address.handler;
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
    BMessage reply(command);
    return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo)
{
    if (!reply)
        return B_BAD_VALUE;
    const BMessenger address = ReturnAddress();
    // The looper can still go away after this check, so the result of SendMessage counts too.
    if (!address.IsValid())
        return B_BAD_PORT_ID;
    return address.SendMessage(reply, replyTo);
}

BMessenger kit::ReturnAddressFor(const BHandler* replyTo)
{
    if (replyTo)
        return BMessenger(replyTo);
    return be_app ? BMessenger(be_app) : BMessenger();
}
