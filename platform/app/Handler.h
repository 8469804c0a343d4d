// BHandler: an object that receives messages in a looper's thread. A
// handler belongs to at most one looper (AddHandler); messages it does not
// handle go on to its next handler.
#pragma once

#include "app/Archivable.h"

#include <string>

class BLooper;
class BMessage;

class KIT_EXPORT BHandler : public BArchivable
{
public:
    explicit BHandler(const char* name = nullptr);
    // Restores "_name".
    explicit BHandler(BMessage* archive);
    // A handler still in a looper leaves it first.
    ~BHandler() override;

    status_t Archive(BMessage* into, bool deep = true) const override;
    static BArchivable* Instantiate(BMessage* archive);

    // Default: hand the message to NextHandler(), or drop it when there is none.
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const { return looper; }
    // Null when the handler has no name.
    const char* Name() const;
    void SetName(const char* name);
    BHandler* NextHandler() const { return nextHandler; }
    void SetNextHandler(BHandler* handler) { nextHandler = handler; }

private:
    friend class BLooper;

    std::string name;
    bool hasName = false;
    BLooper* looper = nullptr;
    BHandler* nextHandler = nullptr;
};
