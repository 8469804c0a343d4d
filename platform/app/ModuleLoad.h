// Loads one of the kit's modules: a library installed beside libkit (the
// build tree and every install keep them together) whose code is mapped
// only when first needed.
#pragma once

namespace kit {

// The address of entryName in the module file (a bare file name, looked for
// beside the kit's own library), loaded RTLD_NOW | RTLD_LOCAL; null, with
// "kit: <lacking>: <why>" said on stderr, when it cannot be had.
void* LoadModuleEntry(const char* file, const char* entryName, const char* lacking);

} // namespace kit
