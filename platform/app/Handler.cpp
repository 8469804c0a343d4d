/*
 * Keeps a handler's optional name, carries it through archives, and passes unhandled messages
 * along the chain of next handlers, with a flag beside the string so that no name and an empty
 * name stay distinct.
 */
#include "app/Handler.h"

#include "app/Looper.h"
#include "app/Message.h"

BHandler::BHandler(const char* name)
{
    SetName(name);
}

BHandler::BHandler(BMessage* archive)
    : BArchivable(archive)
{
    const char* archived = nullptr;
    if (archive && archive->FindString("_name", &archived) == B_OK)
        SetName(archived);
}

BHandler::~BHandler()
{
    // Leaving takes the handler out of the looper's list and its preferred slot, so the loop
    // cannot dispatch to freed memory.
    if (looper)
        looper->RemoveHandler(this);
}

status_t BHandler::Archive(BMessage* into, bool deep) const
{
    status_t status = BArchivable::Archive(into, deep);
    if (status == B_OK && hasName)
        status = into->AddString("_name", name.c_str());
    return status;
}

BArchivable* BHandler::Instantiate(BMessage* archive)
{
    if (!validate_instantiation(archive, "BHandler"))
        return nullptr;
    return new BHandler(archive);
}

void BHandler::MessageReceived(BMessage* message)
{
    // A handler set as its own next would otherwise call itself without end.
    if (nextHandler && nextHandler != this)
        nextHandler->MessageReceived(message);
}

const char* BHandler::Name() const
{
    return hasName ? name.c_str() : nullptr;
}

void BHandler::SetName(const char* newName)
{
    hasName = newName != nullptr;
    name = newName ? newName : "";
}
