// Loads the input module (X11InputModule.h) from beside the kit's own
// library: the build tree and every install keep the two together.
#include "server/X11InputModule.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace kit::x11 {

// One attempt serves the whole process: call_once also counts a run that ends in failure, so later
// calls return the same table or null without trying again. The handle is never closed, because
// the table and the code it points to live in the loaded library.
const InputModule* LoadInputModule()
{
    static const InputModule* module = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info self{};
        std::string path = "libkit-x11input.so";
        // Asking for this function's own address yields the path of the library that holds it, so
        // /opt/kit/lib/libkit.so leads to /opt/kit/lib/libkit-x11input.so. Without a slash the
        // bare name stays, and dlopen searches its usual places.
        if (dladdr(reinterpret_cast<void*>(&LoadInputModule), &self) && self.dli_fname) {
            const std::string kit = self.dli_fname;
            const size_t slash = kit.rfind('/');
            if (slash != std::string::npos)
                path = kit.substr(0, slash + 1) + path;
        }
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        using Entry = const InputModule* (*)();
        auto entry
            = handle ? reinterpret_cast<Entry>(dlsym(handle, "kit_x11_input_module")) : nullptr;
        if (!entry) {
            const char* why = dlerror();
            std::fprintf(stderr, "kit: no keyboard, input method or cursors: %s\n",
                why ? why : path.c_str());
            return;
        }
        module = entry();
    });
    return module;
}

} // namespace kit::x11
