// The roster: which shared library holds the code of an application
// signature. One file per signature under $XDG_DATA_HOME/kit/signatures/
// (default ~/.local/share). An archive names its code only by signature;
// the roster turns that into a library, which is loaded only when it is
// still the very file that was registered and nobody but this user or root
// could have changed it. An entry reads
//
//   /absolute/path/of/the/library.so
//   file <device> <inode> <size> <mtime seconds> <mtime nanoseconds>
//   runtime none | address,undefined | ...   (sanitizer runtimes it needs)
//   class CalendarView                      (one line per archive class
//                                            whose Instantiate it defines)
#pragma once

#include "app/FileUtil.h"
#include "support/SupportDefs.h"

#include <string>
#include <vector>

inline constexpr int32 B_MIME_TYPE_LENGTH = 240;

namespace kit {

// "type/subtype": one slash, each part starting with a letter or digit and
// holding only letters, digits and ". + - _", B_MIME_TYPE_LENGTH at most.
bool IsValidSignature(const char* signature);
// A C++ class name, possibly qualified ("CalendarView", "kit::Foo").
bool IsValidClassName(const char* name);

struct RosterEntry
{
    std::string path;
    FileIdentity file;
    uint32 runtimes = 0;
    std::vector<std::string> classes;

    bool Provides(const char* className) const;
};

// Records the library at imagePath (absolute) under signature, with what
// identifies its file and what it provides. B_BAD_VALUE for an invalid
// signature or path, B_ENTRY_NOT_FOUND when there is no such file,
// B_NOT_ALLOWED (with the reason on stderr) when it could not be trusted
// later (see CheckImage), B_BAD_DATA when it is no shared library.
status_t RegisterSignature(const char* signature, const char* imagePath);
// B_BAD_VALUE for an invalid signature, B_NAME_NOT_FOUND when unknown,
// B_BAD_DATA when the roster's file does not hold an entry as above (one
// that is no regular file is set aside, with a word on stderr).
status_t ReadRosterEntry(const char* signature, RosterEntry* entry);
// The entry's library path, with ReadRosterEntry's answers.
status_t ResolveSignature(const char* signature, std::string* path);
// Whether the entry's library may be loaded into this process: a regular
// file, still the registered one, it and every folder above it up to a
// root-owned one owned by this user or root and writable by nobody else,
// and needing no sanitizer runtime this process lacks. B_NOT_ALLOWED with
// the reason in why otherwise.
status_t CheckImage(const RosterEntry& entry, std::string* why);

// The roster's folder, and the file name a valid signature gets in it and
// in the single-launch socket folder ('/' written as "%2F").
std::string RosterDirectory();
std::string SignatureFileName(const char* signature);

} // namespace kit
