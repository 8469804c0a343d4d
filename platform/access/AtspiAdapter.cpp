/*
 * Puts the application on the accessibility bus from a thread of its own and translates between
 * object paths and live windows or views. Start makes the adapter; Run connects, notes the shown
 * windows, then publishes the adapter and installs it as the kit's sink before entering the main
 * loop. A node name goes through Parse to a Target, and Read turns that into NodeFacts under the
 * window's lock, storing them in the map that the event code compares against. That map is shared
 * between the adapter's thread and window threads, so seenLock guards it.
 */
#include "AtspiAdapter.h"
#include "support/Locking.h"

#include "interface/View.h"
#include "interface/Window.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>

namespace kit::atspi {

namespace {

// In microseconds, as bigtime_t counts: a quarter of a second, after which a busy window makes the
// read fail instead of stalling the bus thread.
constexpr bigtime_t kLockTimeout = 250000;
constexpr size_t kSeenLimit = 4096;
// Null until Run has connected, and it stays null when Connect fails, so users of Get must test
// it.
std::atomic<Adapter*> running{nullptr};

} // namespace

LockedWindow::LockedWindow(BWindow* window)
    : window(window)
    , locked(Host().lockWindow(window, kLockTimeout))
{ }

LockedWindow::~LockedWindow()
{
    // Only a lock that was really taken may be given back.
    if (locked)
        Host().unlockWindow(window);
}

Adapter::Adapter(std::string address)
    : address(std::move(address))
{ }

void Adapter::Start(std::string address)
{
    // Lives as long as the process: windows may report to it until the end.
    auto* adapter = new Adapter(std::move(address));
    adapter->thread = std::thread([adapter] { adapter->Run(); });
    adapter->thread.detach();
}

Adapter* Adapter::Get()
{
    return running.load();
}

std::string Adapter::PathOf(BWindow* window)
{
    // Zeros stand for view and part: a window at 0x5a10 ends in /5a10_0_0.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s/%" PRIxPTR "_0_0", kPathPrefix,
        reinterpret_cast<uintptr_t>(window));
    return buffer;
}

std::string Adapter::PathOf(BWindow* window, AccessibleRef ref)
{
    if (ref.view == nullptr)
        return PathOf(window);
    char buffer[96];
    // The part is shifted up by one, so part 3 ends in _4 and -1 in _0; a minus sign is not
    // allowed in a D-Bus object path. The longest result with 64-bit pointers is 72 characters,
    // which fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%s/%" PRIxPTR "_%" PRIxPTR "_%" PRId32, kPathPrefix,
        reinterpret_cast<uintptr_t>(window), reinterpret_cast<uintptr_t>(ref.view), ref.part + 1);
    return buffer;
}

bool Adapter::Parse(const char* node, Target* target)
{
    if (node == nullptr)
        return false;
    if (std::strcmp(node, "root") == 0) {
        target->root = true;
        return true;
    }
    uintptr_t window = 0, view = 0;
    int32 part = 0;
    int consumed = 0;
    // %n is not counted among the three conversions. Comparing the count first matters, since
    // consumed is only set once all three matched; it must then reach the end, so 5a10_0_0x is
    // refused.
    if (std::sscanf(
            node, "%" SCNxPTR "_%" SCNxPTR "_%" SCNd32 "%n", &window, &view, &part, &consumed)
            != 3
        || node[consumed] != '\0' || window == 0)
        return false;
    // Still only numbers from a client: nothing may follow these pointers until Read has locked
    // the window and found the view in its tree.
    target->window = reinterpret_cast<BWindow*>(window);
    target->ref = {reinterpret_cast<BView*>(view), view != 0 ? part - 1 : AccessibleRef::kWhole};
    return true;
}

std::vector<BWindow*> Adapter::ShownWindows()
{
    return Host().shownWindows();
}

bool Adapter::Read(const Target& target, bool withParent, NodeFacts* facts)
{
    if (target.root)
        return false;
    // Held until return, so the node, its parent and its children describe one moment.
    LockedWindow lock(target.window);
    if (!lock.Ok())
        return false;
    BWindow* window = target.window;
    AccessibleNode top;
    window->DescribeAccessible(&top);
    facts->windowFrame = top.frame;
    if (target.ref.view == nullptr) {
        facts->node = std::move(top);
        if (withParent) {
            facts->parentPath = kRootPath;
            const auto windows = ShownWindows();
            auto it = std::find(windows.begin(), windows.end(), window);
            facts->indexInParent = it == windows.end() ? -1 : int32(it - windows.begin());
        }
    } else {
        // The node must still be in this window's tree.
        AccessibleRef parent;
        int32 index = -1;
        // Runs even without withParent, because it also proves the view still exists;
        // describeOnScreen must come after it.
        if (!Host().findAccessible(window, target.ref, &parent, &index))
            return false;
        facts->node = Host().describeOnScreen(target.ref);
        facts->parentPath = PathOf(window, parent);
        facts->indexInParent = index;
    }
    for (const AccessibleRef& child : facts->node.children)
        facts->childPaths.push_back(PathOf(window, child));
    // Needs childPaths filled first, or the next NodeChanged would report every child as added.
    Remember(PathOf(window, target.ref), *facts);
    return true;
}

bool Adapter::Act(const Target& target, int32 action)
{
    // The root and whole windows have no action. A true result below means the request was posted,
    // not that the action has run.
    if (target.root || target.ref.view == nullptr)
        return false;
    // Done in the window's own thread, where what it opens must be made.
    return Host().postAction(target.window, target.ref, action);
}

void Adapter::Remember(const std::string& path, const NodeFacts& facts)
{
    kit::MutexLock lock(seenLock);
    // Every month read leaves its cells here: start again past a bound
    // (a change then goes unannounced once).
    if (seen.size() >= kSeenLimit && seen.find(path) == seen.end())
        seen.clear();
    const AccessibleNode& node = facts.node;
    seen[path] = {
        node.name, facts.childPaths, node.text, node.caret, node.selectionStart, node.selectionEnd};
}

void Adapter::SetSending(bool on)
{
    sending = on;
}

bool Adapter::Connect()
{
    GError* error = nullptr;
    bus = g_dbus_connection_new_for_address_sync(address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
            | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    uniqueName = g_dbus_connection_get_unique_name(bus);
    // Object calls are dispatched in the context that is thread-default at registration, so Run
    // pushes its own before Connect.
    if (g_dbus_connection_register_subtree(bus, kPathPrefix, SubtreeVTable(),
            G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, this, nullptr, &error)
        == 0) {
        g_clear_error(&error);
        return false;
    }
    g_dbus_connection_register_object(bus, kCachePath, InterfaceInfo("org.a11y.atspi.Cache"),
        CacheVTable(), nullptr, nullptr, nullptr);
    // Embed hands over our name and root path and gets back the desktop's, which become the
    // application's parent. The objects are registered by then, so the registry can ask about
    // them.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.atspi.Registry", kRootPath,
        "org.a11y.atspi.Socket", "Embed", g_variant_new("((so))", uniqueName.c_str(), kRootPath),
        G_VARIANT_TYPE("((so))"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
        g_clear_error(&error);
        return false;
    }
    const char* name = nullptr;
    const char* path = nullptr;
    // The & forms borrow from reply, so both strings are copied before it is released.
    g_variant_get(reply, "((&s&o))", &name, &path);
    desktopName = name;
    desktopPath = path;
    g_variant_unref(reply);
    return true;
}

void Adapter::Run()
{
    context = g_main_context_new();
    g_main_context_push_thread_default(context);
    if (!Connect()) {
        g_main_context_pop_thread_default(context);
        return;
    }
    {
        kit::MutexLock lock(seenLock);
        // The starting point for WindowsChanged, set before the sink is installed: windows already
        // shown are not announced as new.
        shownWindows = ShownWindows();
    }
    running = this;
    Host().setAccessibleSink(this);
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    g_main_loop_run(loop);
}

void Adapter::Emit(const std::string& path, const char* iface, const char* member,
    const char* detail, int32 detail1, int32 detail2, GVariant* data)
{
    if (!sending || bus == nullptr) {
        // data arrives floating; sinking and then dropping it frees it. On the sending path
        // g_variant_new takes it over, so callers never release it.
        g_variant_unref(g_variant_ref_sink(data));
        return;
    }
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_dbus_connection_emit_signal(bus, nullptr, path.c_str(), iface, member,
        g_variant_new(
            "(siiv@a{sv})", detail, detail1, detail2, data, g_variant_builder_end(&props)),
        nullptr);
}

void Adapter::EmitState(const std::string& path, const char* state, bool on)
{
    Emit(path, "org.a11y.atspi.Event.Object", "StateChanged", state, on ? 1 : 0, 0,
        g_variant_new_int32(0));
}

} // namespace kit::atspi
