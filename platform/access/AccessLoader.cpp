// The kit's side of the bridge to assistive technology: after the first
// paint, where the session has a bus a screen reader could be on, it loads
// the bridge (libkit-access.so, with GLib's D-Bus client) and hands it the
// table it reaches the kit through. A session without one maps nothing.
#include "AccessHost.h"

#include "app/Message.h"
#include "app/Messenger.h"
#include "app/ModuleLoad.h"
#include "interface/InternalEvents.h"
#include "interface/Menu.h"
#include "interface/Window.h"
#include "interface/WindowList.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace kit {

namespace {

std::vector<BWindow*> ShownWindows()
{
    std::vector<BWindow*> windows;
    ForEachWindow([&windows](BWindow* w) {
        if (!w->IsHidden() && !w->IsOffscreen())
            windows.push_back(w);
    });
    return windows;
}

bool LockWindow(BWindow* window, bigtime_t timeout)
{
    // Through a messenger: a window that went away meanwhile is refused,
    // not touched.
    const BMessenger messenger = kit::MessengerFor(window);
    return messenger.IsValid() && messenger.LockTargetWithTimeout(timeout) == B_OK;
}

void UnlockWindow(BWindow* window)
{
    window->Unlock();
}

bool PostAction(BWindow* window, AccessibleRef ref, int32 action)
{
    BMessage message = MakeInternal(kMsgAccessibleAction, AccessibleAction(ref, action));
    const BMessenger messenger = kit::MessengerFor(window);
    return messenger.IsValid() && messenger.SendMessage(&message) == B_OK;
}

const AccessHost host = {
    ShownWindows,
    LockWindow,
    UnlockWindow,
    DescribeOnScreen,
    FindAccessible,
    SetAccessibleSink,
    PostAction,
    [](const BMenu* menu) { return menu->Supermenu(); },
    [](const BMenu* menu, int32 index) { return menu->SubmenuAt(index); },
};

// GLib would start a bus of its own (dbus-launch) when the session has
// none; a program that nobody asked to must never do that.
bool SessionBusExists()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return false;
    struct stat st;
    return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void Start()
{
    static std::once_flag started;
    std::call_once(started, [] {
        const char* off = std::getenv("NO_AT_BRIDGE");
        if ((off != nullptr && std::strcmp(off, "1") == 0) || !SessionBusExists())
            return;
        if (auto start = reinterpret_cast<AccessModuleStart>(
                LoadModuleEntry(kAccessModuleFile, kAccessModuleEntry, "no accessibility")))
            start(&host);
    });
}

// Installed when the kit loads.
const bool installed = [] {
    SetAccessibilityStarter(&Start);
    return true;
}();

} // namespace

} // namespace kit
