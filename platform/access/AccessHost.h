// What the bridge to assistive technology (the module libkit-access.so)
// may ask of the kit: the table the kit hands it when it loads. The module
// reaches the kit through this table and through the views' and windows'
// virtual functions only, so the kit can keep its own symbols hidden.
#pragma once

#include "support/SupportDefs.h"

#include "interface/Accessible.h"

#include <vector>

class BMenu;
class BWindow;

namespace kit {

struct AccessHost
{
    // The running windows that are shown (neither hidden nor off screen).
    std::vector<BWindow*> (*shownWindows)();
    // Locks the window if it still runs, waiting at most timeout; false
    // when it is gone or stays busy. unlockWindow undoes a true one.
    bool (*lockWindow)(BWindow* window, bigtime_t timeout);
    void (*unlockWindow)(BWindow* window);
    // Interface/Accessible.h's functions of the same names.
    AccessibleNode (*describeOnScreen)(AccessibleRef ref);
    bool (*findAccessible)(
        const BWindow* window, AccessibleRef ref, AccessibleRef* parent, int32* index);
    void (*setAccessibleSink)(AccessibleSink* sink);
    // Asks the window to do the node's action in its own thread; false when
    // the window is gone.
    bool (*postAction)(BWindow* window, AccessibleRef ref, int32 action);
    // The menu a menu hangs from (null for a menu bar), and the submenu of
    // its item at index (null for a plain item).
    BMenu* (*supermenu)(const BMenu* menu);
    BMenu* (*submenuAt)(const BMenu* menu, int32 index);
};

// The module's entry point, by this name: asks the session's bus whether
// assistive technology listens, and starts the bridge when it does (or
// when it is turned on later). Called once, in a window's thread, after
// the first window has painted; host lives for the process.
using AccessModuleStart = void (*)(const AccessHost* host);
inline constexpr const char* kAccessModuleFile = "libkit-access.so";
inline constexpr const char* kAccessModuleEntry = "kit_access_start";

} // namespace kit
