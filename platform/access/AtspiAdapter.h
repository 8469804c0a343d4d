// The one place that speaks AT-SPI 2: it puts the application on the
// accessibility bus, answers a screen reader's questions about windows and
// views from their AccessibleNodes, and turns the kit's reports into the
// bus's events. Its own thread runs a GLib main context that serves the
// questions; each answer locks the window it reads (through a messenger,
// so a window going away at the same moment is safe). Reports arrive in
// window threads and only send signals.
#pragma once

#include "AccessHost.h"
#include "support/Locking.h"

#include "interface/Accessible.h"

#include <gio/gio.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kit::atspi {

// The kit's table, given when the module was started.
const AccessHost& Host();

inline constexpr const char* kPathPrefix = "/org/a11y/atspi/accessible";
inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";

// What a path names: the application, a window, or a view's node.
struct Target
{
    bool root = false;
    BWindow* window = nullptr;
    AccessibleRef ref;
};

// A window locked for reading, unlocked when this goes.
class LockedWindow
{
public:
    explicit LockedWindow(BWindow* window);
    ~LockedWindow();
    LockedWindow(const LockedWindow&) = delete;
    LockedWindow& operator=(const LockedWindow&) = delete;
    bool Ok() const { return locked; }

private:
    BWindow* window;
    bool locked = false;
};

// Everything one answer needs to know about a node, read under its
// window's lock.
struct NodeFacts
{
    AccessibleNode node;
    std::vector<std::string> childPaths;
    std::string parentPath; // empty: the registry's desktop
    int32 indexInParent = -1;
    BRect windowFrame;
};

class Adapter : public AccessibleSink
{
public:
    // Starts the thread that connects to the accessibility bus at
    // `address` and registers the application there.
    static void Start(std::string address);
    static Adapter* Get();

    // The object path of a node.
    static std::string PathOf(BWindow* window, AccessibleRef ref);
    static std::string PathOf(BWindow* window);
    // Parses a node name under kPathPrefix; false for no such form.
    static bool Parse(const char* node, Target* target);

    // Reads what path names; false when it is gone. withParent also finds
    // its parent and its place there (a walk of the window's tree).
    bool Read(const Target& target, bool withParent, NodeFacts* facts);
    // Runs the node's action.
    bool Act(const Target& target, int32 action);
    // The shown windows, as the application's children.
    std::vector<BWindow*> ShownWindows();

    GDBusConnection* Bus() const { return bus; }
    const std::string& UniqueName() const { return uniqueName; }
    const std::string& DesktopName() const { return desktopName; }
    const std::string& DesktopPath() const { return desktopPath; }
    int32 appId = 0;

    // Events are sent only while accessibility stays on.
    void SetSending(bool on);

    // AccessibleSink (AtspiEvents.cpp).
    void WindowsChanged() override;
    void WindowActivated(BWindow* window, bool active) override;
    void FocusChanged(BWindow* window, AccessibleRef now) override;
    void NodeChanged(BWindow* window, AccessibleRef node, bool announce) override;
    void MenuChanged(BWindow* window, BView* menu, bool open, int32 part) override;
    void ViewGone(BView* view) override;

    // What a listener last saw of a node, to report only what changed.
    void Remember(const std::string& path, const NodeFacts& facts);

private:
    explicit Adapter(std::string address);
    void Run();
    bool Connect();
    void Emit(const std::string& path, const char* iface, const char* member, const char* detail,
        int32 detail1, int32 detail2, GVariant* data);
    void EmitState(const std::string& path, const char* state, bool on);

    std::string address;
    GMainContext* context = nullptr;
    GDBusConnection* bus = nullptr;
    std::string uniqueName;
    std::string desktopName;
    std::string desktopPath = kNullPath;
    std::thread thread;
    std::atomic<bool> sending{true};

    struct Seen
    {
        std::string name;
        std::vector<std::string> children;
        std::string text;
        int32 caret = -1;
        int32 selectionStart = 0;
        int32 selectionEnd = 0;
    };
    // The text events for a node whose text, caret or selection moved.
    void EmitText(const std::string& path, const Seen& before, const AccessibleNode& now);
    kit::Mutex seenLock;
    std::map<std::string, Seen> seen KIT_GUARDED_BY(seenLock);
    std::vector<BWindow*> shownWindows KIT_GUARDED_BY(seenLock);
    std::string focusPath KIT_GUARDED_BY(seenLock);
};

// The subtree vtable that serves every path under kPathPrefix.
const GDBusSubtreeVTable* SubtreeVTable();
// The empty cache a client asks for first.
const GDBusInterfaceVTable* CacheVTable();
inline constexpr const char* kCachePath = "/org/a11y/atspi/cache";
// The interface descriptions (AtspiInterfaces.cpp).
GDBusInterfaceInfo* InterfaceInfo(const char* name);
// The role's name as AT-SPI spells it.
const char* RoleName(AccessibleRole role);

} // namespace kit::atspi
