// Helpers for the kit's own small files (the roster, a host's saved shelf):
// private folders, whole reads with a size limit, and replacements that a
// reader never sees half written.
#pragma once

#include "app/SupportDefs.h"

#include <cstddef>
#include <string>

namespace kit {

// $variable when it holds an absolute path, else $HOME/fallback
// (/tmp/fallback without a home): XdgDir("XDG_DATA_HOME", ".local/share").
std::string XdgDir(const char* variable, const char* fallback);

// mkdir -p, each folder it makes private to the user (0700). True when path
// is a folder afterwards.
bool MakeDirectories(const std::string& path);

// The whole of the regular file at path, which must not be a symbolic
// link. B_ENTRY_NOT_FOUND when there is none, B_BAD_DATA when it is no
// regular file or holds more than max bytes, B_ERROR when it cannot be read.
status_t ReadWholeFile(const std::string& path, size_t max, std::string* bytes);

// Writes bytes (mode 0600) beside path and renames the file over it, so a
// reader finds the old contents or the new. With sync the data is on disk
// before the name points at it.
status_t WriteFileAtomically(const std::string& path, const std::string& bytes, bool sync);

} // namespace kit
