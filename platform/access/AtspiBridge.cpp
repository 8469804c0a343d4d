// The module's entry point. Whether assistive technology listens: one
// question to the session bus (org.a11y.Status IsEnabled), asked after the
// first window has painted, and a filter on that connection's own worker
// thread that hears the answer change. Nothing else is connected or started
// while it is off.
#include "AtspiAdapter.h"
#include "support/Locking.h"

#include <gio/gio.h>

#include <mutex>
#include <string>

namespace kit::atspi {

namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr int kQuestionTimeoutMs = 1000;

const AccessHost* host = nullptr;
kit::Mutex stateLock;
GDBusConnection* session KIT_GUARDED_BY(stateLock) = nullptr; // kept to hear changes
bool running KIT_GUARDED_BY(stateLock) = false;

std::string AccessibilityBusAddress(GDBusConnection* connection)
{
    GVariant* reply = g_dbus_connection_call_sync(connection, kBusName, kBusPath, kBusName,
        "GetAddress", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kQuestionTimeoutMs,
        nullptr, nullptr);
    if (reply == nullptr)
        return {};
    const char* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    std::string result = address != nullptr ? address : "";
    g_variant_unref(reply);
    return result;
}

void TurnedOn(bool on)
{
    GDBusConnection* connection = nullptr;
    {
        kit::MutexLock lock(stateLock);
        if (on && !running)
            connection = session;
        if (Adapter* adapter = Adapter::Get())
            adapter->SetSending(on);
    }
    if (connection == nullptr)
        return;
    std::string address = AccessibilityBusAddress(connection);
    if (address.empty())
        return;
    kit::MutexLock lock(stateLock);
    if (!running) {
        running = true;
        Adapter::Start(std::move(address));
    }
}

// On the connection's worker thread: PropertiesChanged of org.a11y.Status.
GDBusMessage* HearChange(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
{
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL
        || g_strcmp0(g_dbus_message_get_member(message), "PropertiesChanged") != 0
        || g_strcmp0(g_dbus_message_get_path(message), kBusPath) != 0)
        return message;
    GVariant* body = g_dbus_message_get_body(message);
    if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(sa{sv}as)")))
        return message;
    const char* iface = nullptr;
    GVariant* changed = nullptr;
    g_variant_get(body, "(&s@a{sv}@as)", &iface, &changed, nullptr);
    gboolean enabled = FALSE;
    const bool about = g_strcmp0(iface, kStatusInterface) == 0
        && g_variant_lookup(changed, "IsEnabled", "b", &enabled);
    g_variant_unref(changed);
    if (about) {
        // Connecting to the other bus waits on this very thread's work.
        std::thread([on = enabled != FALSE] { TurnedOn(on); }).detach();
    }
    return message;
}

void Ask()
{
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (connection == nullptr)
        return;
    {
        kit::MutexLock lock(stateLock);
        session = connection;
    }
    g_dbus_connection_add_filter(connection, HearChange, nullptr, nullptr);
    GVariant* match = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus",
        "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
        g_variant_new("(s)",
            "type='signal',interface='org.freedesktop.DBus.Properties',"
            "member='PropertiesChanged',path='/org/a11y/bus'"),
        nullptr, G_DBUS_CALL_FLAGS_NONE, kQuestionTimeoutMs, nullptr, nullptr);
    if (match != nullptr)
        g_variant_unref(match);
    // Not started for the question: a desktop that runs no launcher has no
    // accessibility on.
    GVariant* reply = g_dbus_connection_call_sync(connection, kBusName, kBusPath,
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kStatusInterface, "IsEnabled"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kQuestionTimeoutMs, nullptr, nullptr);
    if (reply == nullptr)
        return;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool on
        = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    if (on)
        TurnedOn(true);
}

} // namespace

const AccessHost& Host()
{
    return *host;
}

} // namespace kit::atspi

// The kit loads the module only where the session has a bus, and calls
// this once.
extern "C" __attribute__((visibility("default"))) void kit_access_start(const kit::AccessHost* host)
{
    kit::atspi::host = host;
    kit::atspi::Ask();
}
