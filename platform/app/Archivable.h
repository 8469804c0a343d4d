// BArchivable: an object that can write itself into a message (an archive)
// and be rebuilt from one, here or in another process (replicants).
//
// Archive() writes "class", the most-derived class's name as the compiler
// spells it ("CalendarView", "kit::Foo"). A class that can be rebuilt has
// `static BArchivable* Instantiate(BMessage* archive)`, which checks the
// archive with validate_instantiation() and returns a new object or null.
#pragma once

#include "support/SupportDefs.h"

#include <string>

class BMessage;

class KIT_EXPORT BArchivable
{
public:
    BArchivable();
    explicit BArchivable(BMessage* archive);
    virtual ~BArchivable();

    virtual status_t Archive(BMessage* into, bool deep = true) const;
    static BArchivable* Instantiate(BMessage* archive);
};

using instantiation_func = BArchivable* (*)(BMessage*);

// True when any "class" entry of the archive is className.
KIT_EXPORT bool validate_instantiation(BMessage* archive, const char* className);

// Finds className::Instantiate: in the image the roster names for
// `signature`, or in the images already loaded when signature is null or
// empty. A name or signature with characters a C++ class name or an
// application signature cannot hold is refused before any file is opened;
// a library is opened only when its roster entry says it has the class and
// the roster trusts it (kit::CheckImage). *id gets the image the function
// came from. The archive form tries each "class" entry in turn; why, when
// given, gets the reason it found nothing (else a library the roster would
// not trust is reported on stderr).
KIT_EXPORT instantiation_func find_instantiation_func(
    const char* className, const char* signature, image_id* id = nullptr);
KIT_EXPORT instantiation_func find_instantiation_func(
    BMessage* archive, image_id* id = nullptr, std::string* why = nullptr);

// Rebuilds the object an archive describes: its "add_on" signature (if any)
// gives the image, each "class" entry in turn the class. Null when nothing
// fits or the class's Instantiate refuses.
KIT_EXPORT BArchivable* instantiate_object(BMessage* archive, image_id* id = nullptr);
