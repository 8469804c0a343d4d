// The roster: which shared library holds the code of an application
// signature. One file per signature under $XDG_DATA_HOME/kit/signatures/
// (default ~/.local/share), holding the library's absolute path. An archive
// names its code only by signature; the roster turns that into a path.
#pragma once

#include "app/SupportDefs.h"

#include <string>

inline constexpr int32 B_MIME_TYPE_LENGTH = 240;

namespace kit {

// "type/subtype": one slash, each part starting with a letter or digit and
// holding only letters, digits and ". + - _", B_MIME_TYPE_LENGTH at most.
bool IsValidSignature(const char* signature);
// A C++ class name, possibly qualified ("CalendarView", "kit::Foo").
bool IsValidClassName(const char* name);

// Records imagePath (absolute) under signature.
status_t RegisterSignature(const char* signature, const char* imagePath);
// B_BAD_VALUE for an invalid signature, B_NAME_NOT_FOUND when unknown,
// B_BAD_DATA when the roster's file does not hold an absolute path.
status_t ResolveSignature(const char* signature, std::string* path);

// The roster's folder, and the file name a valid signature gets in it and
// in the single-launch socket folder ('/' written as "%2F").
std::string RosterDirectory();
std::string SignatureFileName(const char* signature);

} // namespace kit
