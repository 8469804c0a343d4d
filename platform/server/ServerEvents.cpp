/*
 * Builds the messages that tell a surface's client about input and about changes to the surface.
 * Input messages get named fields and the time they are built, not a time passed in, so a delay
 * before the call shows up in "when". Surface changes instead pass a typed payload through one
 * shared template. Each function returns a new message that the caller owns, and no state is kept
 * between calls.
 */
#include "server/ServerEvents.h"

#include "app/AppDefs.h"
#include "app/Clock.h"
#include "app/Message.h"
#include "server/Server.h"
#include "support/InterfaceDefs.h"

namespace kit::events {

std::unique_ptr<BMessage> Mouse(
    uint32 what, BPoint where, BPoint screenWhere, uint32 buttons, uint32 modifiers, int32 clicks)
{
    auto m = std::make_unique<BMessage>(what);
    m->AddInt64("when", MonotonicNow());
    m->AddPoint("where", where);
    m->AddPoint("screen_where", screenWhere);
    // Fields are signed, so the mask is cast with its bits kept: 0x3 is stored as 3.
    m->AddInt32("buttons", int32(buttons));
    m->AddInt32("modifiers", int32(modifiers));
    // For a release or a move the clicks argument is dropped and the field is absent, not zero.
    if (what == B_MOUSE_DOWN)
        m->AddInt32("clicks", clicks);
    return m;
}

std::unique_ptr<BMessage> Wheel(
    BPoint where, BPoint screenWhere, float dx, float dy, uint32 modifiers)
{
    auto m = std::make_unique<BMessage>(B_MOUSE_WHEEL_CHANGED);
    m->AddInt64("when", MonotonicNow());
    m->AddPoint("where", where);
    m->AddPoint("screen_where", screenWhere);
    m->AddFloat("be:wheel_delta_x", dx);
    m->AddFloat("be:wheel_delta_y", dy);
    m->AddInt32("modifiers", int32(modifiers));
    return m;
}

std::unique_ptr<BMessage> Key(
    uint32 what, const std::string& bytes, int32 rawChar, int32 key, uint32 modifiers)
{
    auto m = std::make_unique<BMessage>(what);
    m->AddInt64("when", MonotonicNow());
    m->AddString("bytes", bytes.c_str());
    m->AddInt32("raw_char", rawChar);
    m->AddInt32("key", key);
    m->AddInt32("modifiers", int32(modifiers));
    return m;
}

namespace {

// Nothing here checks that what fits the Payload type; the wrappers below keep each pair together.
template <typename Payload> std::unique_ptr<BMessage> Surface(uint32 what, Payload payload)
{
    return std::make_unique<BMessage>(MakeInternal(what, std::move(payload)));
}

} // namespace

std::unique_ptr<BMessage> Resized(int width, int height)
{
    return Surface(kMsgSurfaceResized, SurfaceResized(width, height));
}

std::unique_ptr<BMessage> Moved(BPoint where)
{
    return Surface(kMsgSurfaceMoved, SurfaceMoved(where));
}

std::unique_ptr<BMessage> Activated(bool active)
{
    return Surface(kMsgSurfaceActivated, SurfaceActivated(active));
}

std::unique_ptr<BMessage> Exposed(bool beforeFirstFrame)
{
    return Surface(kMsgSurfaceExposed, SurfaceExposed(beforeFirstFrame));
}

std::unique_ptr<BMessage> CloseRequested()
{
    // With no payload to carry, the message code alone is enough, so this bypasses Surface().
    return std::make_unique<BMessage>(kMsgSurfaceCloseRequested);
}

} // namespace kit::events
