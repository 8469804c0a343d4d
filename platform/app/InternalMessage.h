// The kit's own messages between its threads: a BMessage with a kit code
// and a typed payload in place of fields. The payload is not a field: it is
// never stored (Flatten), archived or seen by a program that reads the
// message's fields, and it is shared, unchanged, by copies of the message.
#pragma once

#include "app/Message.h"

#include <memory>

namespace kit {

class InternalMessage
{
public:
    virtual ~InternalMessage() = default;
};

// A message of code what carrying payload, for PostMessage or SendMessage.
template <typename Payload> BMessage MakeInternal(uint32 what, Payload payload)
{
    BMessage message(what);
    message.SetInternal(std::make_shared<const Payload>(std::move(payload)));
    return message;
}

// The message's payload when it is a Payload; null for any other message.
template <typename Payload> const Payload* InternalOf(const BMessage* message)
{
    return message ? dynamic_cast<const Payload*>(message->Internal()) : nullptr;
}

} // namespace kit
