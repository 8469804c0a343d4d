// Helpers for the kit's own small files (the roster, a host's saved shelf):
// private folders, whole reads with a size limit, and replacements that a
// reader never sees half written.
//
// Another user must not be able to hand the kit a file: the kit's folders
// are real folders of this user that nobody else may enter, the files it
// reads are regular files of this user, and opening one never follows a
// symbolic link and never waits (a FIFO put in a file's place).
#pragma once

#include "support/SupportDefs.h"
#include "support/UniqueFd.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

struct stat;

namespace kit {

// $variable when it holds an absolute path, else <home>/fallback, where the
// home is $HOME when absolute, else the user's home in the password
// database: XdgDir("XDG_DATA_HOME", ".local/share"). Empty when the user
// has no home at all; never a shared folder.
std::string XdgDir(const char* variable, const char* fallback);

// base/sub (sub relative, "kit/signatures"): each folder of sub a real
// folder (no symbolic link) owned by this user and made private (0700) if
// it is not. With create, missing folders of base and sub are made (0700).
// B_ENTRY_NOT_FOUND when one is missing and create is false,
// B_PERMISSION_DENIED when one belongs to another user or is no folder
// (with the reason on stderr), B_ERROR when one cannot be made.
status_t KitDirectory(
    const std::string& base, const std::string& sub, bool create, std::string* path);

// The whole of the file at path. B_ENTRY_NOT_FOUND when there is none,
// B_NOT_ALLOWED when it is a symbolic link, B_BAD_TYPE when it is no
// regular file, B_PERMISSION_DENIED when it cannot be opened or belongs to
// another user or others may write it, B_BAD_DATA when it holds more than
// max bytes, B_ERROR when it cannot be read.
status_t ReadWholeFile(const std::string& path, size_t max, std::string* bytes);

// Opens path for reading without following a final symbolic link and
// without waiting on a FIFO; none with errno set on failure.
UniqueFd OpenForReading(const std::string& path);

// What tells one file from the one later put in its place.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64 modifiedSeconds = 0;
    int64 modifiedNanoseconds = 0;

    static FileIdentity Of(const struct stat& info);
    bool operator==(const FileIdentity&) const = default;
};

// Writes bytes (mode 0600) beside path (path.new-<pid>) and renames the
// file over it, so a reader finds the old contents or the new. With sync
// the data is on disk before the name points at it.
status_t WriteFileAtomically(const std::string& path, const std::string& bytes, bool sync);

// Removes the path.new-<pid> files WriteFileAtomically left behind in
// processes killed while saving: those of processes that no longer run,
// or, with onlyDead false (the caller alone writes path), all but this
// process's.
void RemoveStaleTemporaries(const std::string& path, bool onlyDead);

// Renames path to path.<tag>-<n>, the first n that names no file, so that
// nothing set aside earlier is replaced. The new name, or empty on failure.
std::string SetAside(const std::string& path, const char* tag);

} // namespace kit
