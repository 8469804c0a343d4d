// What the kit's threads tell a window, and a window its own parts, beyond
// the display's events: typed payloads (app/InternalMessage.h) of the kit's
// codes, never fields of the message.
#pragma once

#include "app/InternalMessage.h"
#include "interface/Accessible.h"
#include "support/Point.h"

namespace kit {

// On a popup's input events (any code): the popup's surface, by id, not by
// pointer, so that an event that outlives its popup finds no other popup
// made since at the same address.
struct PopupSource : InternalMessage
{
    explicit PopupSource(int32 surface)
        : surface(surface)
    { }
    int32 surface;
};

// kMsgAccessibleAction: do action of the node ref, once the window finds
// the node still in its tree (the view may have gone since it was asked).
struct AccessibleAction : InternalMessage
{
    AccessibleAction(AccessibleRef ref, int32 action)
        : ref(ref)
        , action(action)
    { }
    AccessibleRef ref;
    int32 action;
};

// kMsgIdle: the window notes token once it has served everything before.
struct IdleToken : InternalMessage
{
    explicit IdleToken(uint64 token)
        : token(token)
    { }
    uint64 token;
};

// MenuTracker::kMsgCloseMenus: the opening it was meant for, so that a late
// one closes nothing new.
struct CloseMenus : InternalMessage
{
    explicit CloseMenus(int64 serial)
        : serial(serial)
    { }
    int64 serial;
};

// BShelf::kMsgDrop: a replicant's archive dropped at screenWhere, the
// pointer at offset in it; token answers the dropping thread.
struct ShelfDrop : InternalMessage
{
    ShelfDrop(const BMessage& archive, BPoint screenWhere, BPoint offset, int64 token)
        : archive(archive)
        , screenWhere(screenWhere)
        , offset(offset)
        , token(token)
    { }
    BMessage archive;
    BPoint screenWhere;
    BPoint offset;
    int64 token;
};

// BShelf::kMsgRemoveReplicant: the replicant, by the shelf's id for it.
struct RemoveReplicant : InternalMessage
{
    explicit RemoveReplicant(int64 id)
        : id(id)
    { }
    int64 id;
};

} // namespace kit
