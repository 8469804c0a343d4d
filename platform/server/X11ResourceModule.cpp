// The resource module itself: xcb-xrm reads the database.
#include "server/X11ResourceModule.h"

#include <cstdlib>
#include <xcb/xcb_xrm.h>

namespace kit::x11 {

namespace {

// Parses the text anew on each call; value is written only on success.
bool Lookup(const char* database, const char* name, std::string* value)
{
    xcb_xrm_database_t* db = xcb_xrm_database_from_string(database);
    if (!db)
        return false;
    char* found = nullptr;
    const bool ok = xcb_xrm_resource_get_string(db, name, nullptr, &found) == 0 && found;
    if (ok)
        *value = found;
    // The string is the caller's to free, and free accepts null when nothing was found.
    std::free(found);
    xcb_xrm_database_free(db);
    return ok;
}

} // namespace

} // namespace kit::x11

extern "C" const kit::x11::ResourceModule* kit_x11_resource_module()
{
    // Static, so the returned pointer stays valid after the call.
    static const kit::x11::ResourceModule module{kit::x11::Lookup};
    return &module;
}
