// ShelfStore: where the Shelf program keeps what it holds between runs, a
// flattened message of replicant archives in $XDG_STATE_HOME/kit/Shelf/
// (~/.local/state by default). Saving writes a new file and renames it over
// the old one, so a crash leaves either the old or the new contents. One
// Shelf at a time uses a store: it holds a lock on <store>.lock.
#pragma once

#include "support/SupportDefs.h"

#include <cstddef>
#include <string>

class BMessage;

class ShelfStore
{
public:
    // The largest store read back, and so the largest saved.
    static constexpr size_t kMaxFileSize = 64u << 20;

    // The state file of the default place, or of an explicit path (its
    // folder is then the caller's), with another size limit for tests.
    ShelfStore();
    explicit ShelfStore(std::string path, size_t maxSize = kMaxFileSize);
    ShelfStore(ShelfStore&& other) noexcept;
    ShelfStore& operator=(ShelfStore&&) = delete;
    ~ShelfStore();

    const std::string& Path() const { return path; }
    size_t MaxSize() const { return maxSize; }

    // Takes the store for this process until it ends or the store goes:
    // B_BUSY when another one holds it, B_ERROR when the lock cannot be
    // made. Then removes what saves of processes killed meanwhile left.
    status_t Lock();

    // B_ENTRY_NOT_FOUND when there is no file yet, B_BAD_DATA when it is
    // damaged or larger than MaxSize, B_BAD_TYPE when it is no regular file
    // (contents then stays empty), B_NOT_ALLOWED when it is a symbolic
    // link, B_PERMISSION_DENIED or B_ERROR when it cannot be read.
    status_t Load(BMessage* contents) const;
    // Load at the start of a run, with what follows on stderr: a store
    // that is damaged or no regular file is set aside under a name of its
    // own (path.damaged-<n>) and the run starts empty; one that cannot be
    // read is left as it is, and Save refuses to write over it from then on.
    status_t Open(BMessage* contents);
    // False once Open found a store it must not write over.
    bool Saving() const { return saving; }

    // B_NOT_ALLOWED when Open found a store it must not write over;
    // B_NO_MEMORY, writing nothing, when the flattened contents would be
    // larger than MaxSize (Load would not read them back); B_ERROR when
    // they cannot be written.
    status_t Save(const BMessage& contents) const;

private:
    // The store's folder, made and checked (the default place's kit
    // folders must be private folders of this user).
    status_t Folder() const;

    std::string path;
    size_t maxSize;
    bool defaultPlace;
    bool saving = true;
    int lockFd = -1;
};
