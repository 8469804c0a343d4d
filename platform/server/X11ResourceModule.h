// The X resources' parser as a module of its own, loaded only where the
// root window has resources (RESOURCE_MANAGER) to read: a display without
// them (Xvfb, many plain sessions) maps none of xcb-xrm's libraries.
#pragma once

#include <string>

namespace kit::x11 {

struct ResourceModule
{
    // The value of name (e.g. "Xft.dpi") in database, the text of a
    // resource database; false when it gives none.
    bool (*lookup)(const char* database, const char* name, std::string* value);
};

// The module beside the kit's own library, loaded at the first call; null
// (said once on stderr) when it cannot be.
const ResourceModule* LoadResourceModule();

} // namespace kit::x11

// The module's one entry point.
extern "C" const kit::x11::ResourceModule* kit_x11_resource_module();
