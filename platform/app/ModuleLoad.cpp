/*
 * Builds a path beside the library that contains this function, opens it and looks up one symbol,
 * reporting failure on stderr.
 */
#include "app/ModuleLoad.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>

namespace kit {

void* LoadModuleEntry(const char* file, const char* entryName, const char* lacking)
{
    Dl_info self{};
    // The bare name stays when the kit's own path is unknown or has no slash; dlopen then searches
    // as usual.
    std::string path = file;
    if (dladdr(reinterpret_cast<void*>(&LoadModuleEntry), &self) && self.dli_fname) {
        const std::string kit = self.dli_fname;
        const size_t slash = kit.rfind('/');
        if (slash != std::string::npos)
            path = kit.substr(0, slash + 1) + path;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = handle ? dlsym(handle, entryName) : nullptr;
    if (!entry) {
        const char* why = dlerror();
        std::fprintf(stderr, "kit: %s: %s\n", lacking, why ? why : path.c_str());
    }
    return entry;
}

} // namespace kit
