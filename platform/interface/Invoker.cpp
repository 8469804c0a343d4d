/*
 * Holds an owned message and an optional explicit target, and sends stamped copies of the message.
 * Both SetTarget() forms keep `target` and `targetSet` in step, and Messenger() turns them, or
 * else DefaultTarget(), into the destination that Invoke() uses.
 */
#include "interface/Invoker.h"

#include "app/Clock.h"
#include "app/Handler.h"
#include "app/Looper.h"
#include "app/Message.h"

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : message(message)
{
    SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
    : message(message)
{
    SetTarget(target);
}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage* newMessage)
{
    // Resetting to the pointer already held would delete the message and keep a dangling pointer.
    if (newMessage != message.get())
        message.reset(newMessage);
    return B_OK;
}

uint32 BInvoker::Command() const
{
    return message ? message->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
    if (handler == nullptr && looper == nullptr) {
        target = BMessenger();
        targetSet = false;
        return B_OK;
    }
    status_t result = B_OK;
    BMessenger messenger(handler, looper, &result);
    if (result != B_OK) {
        // A handler that belongs to no looper (yet) cannot be reached.
        target = BMessenger();
        targetSet = false;
        return result;
    }
    target = messenger;
    targetSet = true;
    return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
    // An invalid messenger is stored but not counted as set, so messages go to the default target.
    target = messenger;
    targetSet = messenger.IsValid();
    return targetSet ? B_OK : B_BAD_VALUE;
}

bool BInvoker::IsTargetLocal() const
{
    return Messenger().IsValid();
}

BHandler* BInvoker::Target(BLooper** looper) const
{
    return Messenger().Target(looper);
}

BMessenger BInvoker::Messenger() const
{
    // An explicit target wins even if it has since become invalid; there is no fallback to the
    // default then.
    if (targetSet)
        return target;
    if (BHandler* handler = DefaultTarget())
        return BMessenger(handler);
    return BMessenger();
}

status_t BInvoker::Invoke(BMessage* with)
{
    const BMessage* source = with != nullptr ? with : message.get();
    if (source == nullptr)
        return B_BAD_VALUE;
    BMessenger messenger = Messenger();
    if (!messenger.IsValid())
        return B_BAD_PORT_ID;
    // The stamps go on a copy, so the held message can be sent repeatedly without collecting
    // "when" and "source" fields.
    BMessage copy(*source);
    copy.AddInt64("when", kit::MonotonicNow());
    // The most-derived object, so that a receiver can cast it back to the
    // button or menu item that sent it.
    copy.AddPointer("source", dynamic_cast<const void*>(this));
    return messenger.SendMessage(&copy);
}
