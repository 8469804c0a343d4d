// Loads the X11 server's modules (X11InputModule.h, X11ResourceModule.h,
// X11ScreenModule.h)
// from beside the kit's own library: the build tree and every install keep
// them together.
#include "app/ModuleLoad.h"
#include "server/X11InputModule.h"
#include "server/X11ResourceModule.h"
#include "server/X11ScreenModule.h"

namespace kit::x11 {

namespace {

// The module file's table, from its entry point; null, with what goes
// without it said on stderr, when it cannot be had.
template <class Module>
const Module* LoadModule(const char* file, const char* entryName, const char* lacking)
{
    using Entry = const Module* (*)();
    auto entry = reinterpret_cast<Entry>(LoadModuleEntry(file, entryName, lacking));
    return entry ? entry() : nullptr;
}

} // namespace

// Each loaded once, whichever thread asks first (the others wait for it).
const InputModule* LoadInputModule()
{
    static const InputModule* const module = LoadModule<InputModule>(
        "libkit-x11input.so", "kit_x11_input_module", "no keyboard, input method or cursors");
    return module;
}

const ResourceModule* LoadResourceModule()
{
    static const ResourceModule* const module = LoadModule<ResourceModule>(
        "libkit-x11resources.so", "kit_x11_resource_module", "X resources (Xft.dpi) unread");
    return module;
}

const ScreenModule* LoadScreenModule()
{
    static const ScreenModule* const module = LoadModule<ScreenModule>(
        "libkit-x11screens.so", "kit_x11_screen_module", "monitors and screen changes unknown");
    return module;
}

} // namespace kit::x11
