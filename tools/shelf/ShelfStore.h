// ShelfStore: where the Shelf program keeps what it holds between runs, a
// flattened message of replicant archives in $XDG_STATE_HOME/kit/Shelf/
// (~/.local/state by default). Saving writes a new file and renames it over
// the old one, so a crash leaves either the old or the new contents.
#pragma once

#include "app/SupportDefs.h"

#include <string>

class BMessage;

class ShelfStore
{
public:
    // The state file of the default place, or of an explicit path.
    ShelfStore();
    explicit ShelfStore(std::string path);

    const std::string& Path() const { return path; }
    // B_ENTRY_NOT_FOUND when there is no file yet, B_BAD_DATA when it is
    // damaged (contents then stays empty).
    status_t Load(BMessage* contents) const;
    status_t Save(const BMessage& contents) const;

    // The largest file Load reads.
    static constexpr size_t kMaxFileSize = 64u << 20;

private:
    std::string path;
};
