// The parts of the AT-SPI interfaces the kit serves, as D-Bus
// introspection data (the names and signatures of org.a11y.atspi.*).
#include "AtspiAdapter.h"

#include <cstring>
#include <mutex>

namespace kit::atspi {

namespace {

// GDBus checks calls against these signatures: arguments of another type are refused before a
// handler runs, and a reply must match the out arguments. Several out arguments differ from one
// struct: GetPosition replies with (ii), two plain integers, while GetExtents has a single struct
// argument and so replies with ((iiii)). A handler and its line here must therefore change
// together. Id is the one property a client may write. The text is parsed at run time, so a slip
// in the XML does not stop the build but leaves InterfaceInfo returning null.
constexpr const char* kXml = R"xml(<node>
<interface name="org.a11y.atspi.Accessible">
  <property name="Name" type="s" access="read"/>
  <property name="Description" type="s" access="read"/>
  <property name="Parent" type="(so)" access="read"/>
  <property name="ChildCount" type="i" access="read"/>
  <property name="Locale" type="s" access="read"/>
  <property name="AccessibleId" type="s" access="read"/>
  <property name="HelpText" type="s" access="read"/>
  <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
  <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
  <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
  <method name="GetRole"><arg direction="out" type="u"/></method>
  <method name="GetRoleName"><arg direction="out" type="s"/></method>
  <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
  <method name="GetState"><arg direction="out" type="au"/></method>
  <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetApplication"><arg direction="out" type="(so)"/></method>
  <method name="GetInterfaces"><arg direction="out" type="as"/></method>
</interface>
<interface name="org.a11y.atspi.Application">
  <property name="ToolkitName" type="s" access="read"/>
  <property name="Version" type="s" access="read"/>
  <property name="AtspiVersion" type="s" access="read"/>
  <property name="Id" type="i" access="readwrite"/>
  <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
</interface>
<interface name="org.a11y.atspi.Component">
  <method name="Contains"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="GetAccessibleAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="(so)"/></method>
  <method name="GetExtents"><arg direction="in" type="u"/><arg direction="out" type="(iiii)"/></method>
  <method name="GetPosition"><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetSize"><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetLayer"><arg direction="out" type="u"/></method>
  <method name="GetMDIZOrder"><arg direction="out" type="n"/></method>
  <method name="GrabFocus"><arg direction="out" type="b"/></method>
  <method name="GetAlpha"><arg direction="out" type="d"/></method>
</interface>
<interface name="org.a11y.atspi.Text">
  <property name="CharacterCount" type="i" access="read"/>
  <property name="CaretOffset" type="i" access="read"/>
  <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetTextAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetStringAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetCharacterAtOffset"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributes"><arg direction="in" type="i"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributeRun"><arg direction="in" type="i"/><arg direction="in" type="b"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetDefaultAttributeSet"><arg direction="out" type="a{ss}"/></method>
  <method name="GetCharacterExtents"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetRangeExtents"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetOffsetAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/></method>
  <method name="GetNSelections"><arg direction="out" type="i"/></method>
  <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="AddSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="RemoveSelection"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="SetSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Action">
  <property name="NActions" type="i" access="read"/>
  <method name="GetDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetLocalizedName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
  <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Table">
  <property name="NRows" type="i" access="read"/>
  <property name="NColumns" type="i" access="read"/>
  <property name="Caption" type="(so)" access="read"/>
  <property name="Summary" type="(so)" access="read"/>
  <property name="NSelectedRows" type="i" access="read"/>
  <property name="NSelectedColumns" type="i" access="read"/>
  <method name="GetAccessibleAt"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetIndexAt"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetRowAtIndex"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetColumnAtIndex"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetRowDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetColumnDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetRowExtentAt"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetColumnExtentAt"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetRowHeader"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetColumnHeader"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetSelectedRows"><arg direction="out" type="ai"/></method>
  <method name="GetSelectedColumns"><arg direction="out" type="ai"/></method>
  <method name="IsRowSelected"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="IsColumnSelected"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="IsSelected"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Cache">
  <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
</interface>
</node>)xml";

// Parses kXml on first use and keeps the result for the life of the process. It is never released,
// because the interface descriptions handed out by InterfaceInfo are parts of it and registrations
// go on using them. Callers get a borrowed pointer and must not unref it.
GDBusNodeInfo* Parsed()
{
    // Threads that arrive during the first parse wait for it and then see the finished pointer.
    static std::once_flag once;
    // Being static, it can be assigned in the lambda without a capture, and it still holds the
    // result on later calls.
    static GDBusNodeInfo* info = nullptr;
    // A failed parse returns null and its error is dropped, since no GError is passed. It still
    // counts as the one run, so it is not tried again and later calls return null too.
    std::call_once(once, [] { info = g_dbus_node_info_new_for_xml(kXml, nullptr); });
    return info;
}

// Pairs a kit role with its AT-SPI spelling. The name points to a string literal, so the pointer
// RoleName returns stays valid for good and nobody frees it.
struct RoleNameEntry
{
    AccessibleRole role;
    const char* name;
};

// Looked up by role and not by position, so the order here is free and reordering the
// AccessibleRole enum cannot shift the names. The spellings are protocol words in lower case with
// spaces, such as check menu item, and are not meant for translation. A role added to the enum but
// not here still compiles; RoleName then answers invalid for it.
constexpr RoleNameEntry kRoleNames[] = {
    {AccessibleRole::Alert, "alert"},
    {AccessibleRole::Calendar, "calendar"},
    {AccessibleRole::CheckMenuItem, "check menu item"},
    {AccessibleRole::ColumnHeader, "column header"},
    {AccessibleRole::Dialog, "dialog"},
    {AccessibleRole::Filler, "filler"},
    {AccessibleRole::Frame, "frame"},
    {AccessibleRole::Label, "label"},
    {AccessibleRole::Menu, "menu"},
    {AccessibleRole::MenuBar, "menu bar"},
    {AccessibleRole::MenuItem, "menu item"},
    {AccessibleRole::Panel, "panel"},
    {AccessibleRole::PushButton, "push button"},
    {AccessibleRole::Separator, "separator"},
    {AccessibleRole::Table, "table"},
    {AccessibleRole::TableCell, "table cell"},
    {AccessibleRole::Text, "text"},
    {AccessibleRole::Window, "window"},
    {AccessibleRole::Application, "application"},
};

} // namespace

// Finds a description by its full, case-sensitive name, such as org.a11y.atspi.Cache, which
// Connect uses to register the cache object. A name that kXml does not hold gives null, so an
// interface has to be described there before it can be registered. The result belongs to the
// parsed node and lives as long as the process; callers neither free nor change it.
GDBusInterfaceInfo* InterfaceInfo(const char* name)
{
    GDBusNodeInfo* info = Parsed();
    // The lookup needs a real node, so a failed parse is answered here with null, the same answer
    // as for an unknown name.
    return info != nullptr ? g_dbus_node_info_lookup_interface(info, name) : nullptr;
}

// Never returns null, so the result can go straight into a string reply. The table is short enough
// that a linear search will do.
const char* RoleName(AccessibleRole role)
{
    for (const RoleNameEntry& entry : kRoleNames) {
        // The first match wins, so a second entry for the same role would have no effect. MenuBar,
        // for example, passes over the entries from Alert to Menu and returns menu bar.
        if (entry.role == role)
            return entry.name;
    }
    // Reached by a role without an entry, and also by a value outside the enum; the caller gets a
    // readable word instead of a failure.
    return "invalid";
}

} // namespace kit::atspi
