// What a shared library's file says about itself, read from its dynamic
// symbol table without loading it: the archive classes it can rebuild
// (those whose Instantiate it defines) and the sanitizer runtimes it needs
// (those whose entry points it calls).
#pragma once

#include "support/SupportDefs.h"

#include <string>
#include <vector>

namespace kit {

// Sanitizer runtimes, as bits.
enum : uint32 {
    kRuntimeAddress = 1,
    kRuntimeThread = 2,
    kRuntimeUndefined = 4,
};

struct ImageInfo
{
    std::vector<std::string> classes;
    uint32 runtimes = 0;
};

// Reads the ELF file open at fd (of this machine's class and byte order).
// B_BAD_DATA when it is none or its tables do not fit inside it.
status_t ReadImageInfo(int fd, ImageInfo* info);

// The runtimes this process has loaded.
uint32 LoadedRuntimes();
// "address,undefined", or "none"; and back (false for an unknown name).
std::string RuntimeNames(uint32 runtimes);
bool ParseRuntimeNames(const std::string& names, uint32* runtimes);

} // namespace kit
