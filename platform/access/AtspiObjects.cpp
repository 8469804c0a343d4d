// The answers to a screen reader's questions: every path under the
// accessible prefix is served here from the node the kit describes.
#include "AtspiAdapter.h"

#include "interface/Window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kit::atspi {

namespace {

// These strings do double duty: they are compared with the interface name of an incoming call and
// handed to InterfaceInfo in Introspect, so a name spelled differently here would lose both.
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kTable = "org.a11y.atspi.Table";
// Coordinate types of Component and Text.
constexpr uint32 kScreenCoords = 0;
// Extents tests for this value alone, so every other coordinate type is answered in screen
// coordinates.
constexpr uint32 kWindowCoords = 1;
// Layers of Component.
constexpr uint32 kLayerWidget = 3;
constexpr uint32 kLayerWindow = 7;
constexpr uint32 kCharBoundary = 0;

// The C library keeps this string for the life of the process, so callers may hold the pointer
// without copying it.
const char* ProgramName()
{
    return program_invocation_short_name;
}

// Returns the part of path after the prefix and its slash, or nullptr when path is not below the
// prefix. The result points into path and lives only as long as it does. Testing path[n] for the
// slash turns away both the bare prefix and a longer name that merely starts with it; reading it
// is in bounds because the first n characters have just matched.
const char* NodeOf(const char* path)
{
    const size_t n = std::strlen(kPathPrefix);
    if (std::strncmp(path, kPathPrefix, n) != 0 || path[n] != '/')
        return nullptr;
    return path + n + 1;
}

// Builds the (bus name, object path) pair that names an object on the bus. An empty path stands
// for the parent of the application, which belongs to the desktop's bus name and not to ours. The
// result is floating, so whoever wraps or returns it takes it over.
GVariant* RefOf(const Adapter* adapter, const std::string& path)
{
    if (path.empty())
        return g_variant_new(
            "(so)", adapter->DesktopName().c_str(), adapter->DesktopPath().c_str());
    return g_variant_new("(so)", adapter->UniqueName().c_str(), path.c_str());
}

// The answer for "no such object": a reference still has to have the type (so), so an empty bus
// name goes with the null path.
GVariant* NullRef()
{
    return g_variant_new("(so)", "", kNullPath);
}

// The facts of the application itself.
void RootFacts(Adapter* adapter, NodeFacts* facts)
{
    facts->node.role = AccessibleRole::Application;
    facts->node.name = ProgramName();
    // The order of ShownWindows becomes the child order, so it also decides which window
    // GetChildAtIndex finds at a given index.
    for (BWindow* window : adapter->ShownWindows())
        facts->childPaths.push_back(Adapter::PathOf(window));
    // RefOf turns an empty parent path into the desktop reference, which is what the Parent
    // property of the root then answers.
    facts->parentPath.clear();
}

// Fills facts for either kind of target. The root has no node to read, so it cannot fail and
// withParent makes no difference to it; for other targets false means there is nothing to answer
// from.
bool Facts(Adapter* adapter, const Target& target, bool withParent, NodeFacts* facts)
{
    if (target.root) {
        RootFacts(adapter, facts);
        return true;
    }
    return adapter->Read(target, withParent, facts);
}

// Offsets on the bus count characters, while std::string counts bytes: "é" has size 2 in UTF-8 but
// counts as 1 here.
int32 CharCount(const std::string& text)
{
    return static_cast<int32>(g_utf8_strlen(text.c_str(), -1));
}

// The characters [start, end) of text; end < 0 is its end.
std::string Slice(const std::string& text, int32 start, int32 end)
{
    const int32 count = CharCount(text);
    // The end is settled before the start, because clamp needs an upper bound that is not below 0.
    // A start beyond the end then yields an empty string instead of a reversed range.
    if (end < 0 || end > count)
        end = count;
    start = std::clamp(start, 0, end);
    // Character offsets become byte positions here. For "héllo" with start 1 and end 3, the
    // pointers stand at bytes 1 and 4, and the slice is "él".
    const char* from = g_utf8_offset_to_pointer(text.c_str(), start);
    const char* to = g_utf8_offset_to_pointer(text.c_str(), end);
    return std::string(from, to);
}

// Gives the node's rectangle as a floating (x, y, width, height). The frame is taken as screen
// coordinates; for window coordinates the window's top left corner is subtracted, except for a
// node with the Frame role, whose rectangle is left as it is.
GVariant* Extents(const NodeFacts& facts, uint32 coords)
{
    BRect r = facts.node.frame;
    if (coords == kWindowCoords && facts.node.role != AccessibleRole::Frame)
        r.OffsetBy(-facts.windowFrame.left, -facts.windowFrame.top);
    // An invalid rectangle is reported as four zeros. Contains then finds no point inside it,
    // since no x is both at least 0 and below 0.
    if (!r.IsValid())
        return g_variant_new("(iiii)", 0, 0, 0, 0);
    // The right and bottom edges of a BRect are part of it, hence the added 1: left 10 and right
    // 19 give Width() 9 but cover 10 pixels.
    return g_variant_new(
        "(iiii)", int32(r.left), int32(r.top), int32(r.Width() + 1), int32(r.Height() + 1));
}

GVariant* States(const AccessibleNode& node)
{
    // The state set travels as two 32-bit words, low word first. State bit 33, for example,
    // arrives as bit 1 of the second word.
    const uint32 words[2] = {uint32(node.states), uint32(node.states >> 32)};
    return g_variant_new(
        "(@au)", g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, words, 2, sizeof(uint32)));
}

// Lists what this particular node supports, so a client knows which interfaces are worth asking.
// The text and table conditions are the same ones MethodCall checks before it serves those
// interfaces; change them together.
GVariant* Interfaces(const Target& target, const AccessibleNode& node)
{
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&b, "s", kAccessible);
    if (target.root) {
        g_variant_builder_add(&b, "s", kApplication);
    } else {
        g_variant_builder_add(&b, "s", kComponent);
        if (node.hasText)
            g_variant_builder_add(&b, "s", kText);
        if (!node.actions.empty())
            g_variant_builder_add(&b, "s", kAction);
        if (node.rows > 0)
            g_variant_builder_add(&b, "s", kTable);
    }
    // Ending the builder releases its own storage and yields a floating array, which the "@" in
    // the format takes over. Nothing is left to free.
    return g_variant_new("(@as)", g_variant_builder_end(&b));
}

GVariant* ChildRef(Adapter* adapter, const NodeFacts& facts, int32 index)
{
    // Indices come straight from clients, and TableCall passes -1 for a cell outside the table;
    // both end in the null reference instead of an access out of range.
    if (index < 0 || index >= int32(facts.childPaths.size()))
        return NullRef();
    return RefOf(adapter, facts.childPaths[size_t(index)]);
}

// Answers from the facts already read and returns a floating tuple, as a method reply must be a
// tuple even for a single value. A nullptr means the method is unknown, and MethodCall turns it
// into an error.
GVariant* AccessibleCall(Adapter* adapter, const Target& target, const NodeFacts& facts,
    const char* method, GVariant* params)
{
    const AccessibleNode& node = facts.node;
    if (std::strcmp(method, "GetChildAtIndex") == 0) {
        int32 index = 0;
        g_variant_get(params, "(i)", &index);
        return g_variant_new("(@(so))", ChildRef(adapter, facts, index));
    }
    if (std::strcmp(method, "GetChildren") == 0) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a(so)"));
        for (const std::string& path : facts.childPaths)
            g_variant_builder_add_value(&b, RefOf(adapter, path));
        return g_variant_new("(@a(so))", g_variant_builder_end(&b));
    }
    if (std::strcmp(method, "GetIndexInParent") == 0)
        return g_variant_new("(i)", facts.indexInParent);
    // The type is spelled out because an empty array literal has no elements to infer it from.
    if (std::strcmp(method, "GetRelationSet") == 0)
        return g_variant_new_parsed("(@a(ua(so)) [],)");
    if (std::strcmp(method, "GetRole") == 0)
        return g_variant_new("(u)", uint32(node.role));
    if (std::strcmp(method, "GetRoleName") == 0 || std::strcmp(method, "GetLocalizedRoleName") == 0)
        return g_variant_new("(s)", RoleName(node.role));
    if (std::strcmp(method, "GetState") == 0)
        return States(node);
    if (std::strcmp(method, "GetAttributes") == 0)
        return g_variant_new_parsed("({'toolkit': 'kit'},)");
    if (std::strcmp(method, "GetApplication") == 0)
        return g_variant_new("(@(so))", RefOf(adapter, kRootPath));
    if (std::strcmp(method, "GetInterfaces") == 0)
        return Interfaces(target, node);
    return nullptr;
}

GVariant* ComponentCall(const NodeFacts& facts, const char* method, GVariant* params)
{
    const AccessibleNode& node = facts.node;
    // Dialogs and alerts count as windows for the layer, while Extents singles out the Frame role
    // alone.
    const bool window = node.role == AccessibleRole::Frame || node.role == AccessibleRole::Dialog
        || node.role == AccessibleRole::Alert;
    if (std::strcmp(method, "GetExtents") == 0) {
        uint32 coords = kScreenCoords;
        g_variant_get(params, "(u)", &coords);
        return g_variant_new("(@(iiii))", Extents(facts, coords));
    }
    if (std::strcmp(method, "GetPosition") == 0 || std::strcmp(method, "GetSize") == 0) {
        uint32 coords = kScreenCoords;
        // GetSize has no parameters, so reading "(u)" from them would be a type mismatch. The
        // default serves it well, as the size is the same in either coordinate type.
        if (std::strcmp(method, "GetPosition") == 0)
            g_variant_get(params, "(u)", &coords);
        int32 x, y, w, h;
        GVariant* e = Extents(facts, coords);
        g_variant_get(e, "(iiii)", &x, &y, &w, &h);
        // Extents returns a floating value that nothing has taken over. Sinking it first makes the
        // reference ours, so that the unref frees it; the numbers have been copied out already.
        g_variant_unref(g_variant_ref_sink(e));
        return std::strcmp(method, "GetSize") == 0 ? g_variant_new("(ii)", w, h)
                                                   : g_variant_new("(ii)", x, y);
    }
    if (std::strcmp(method, "Contains") == 0) {
        int32 x, y;
        uint32 coords;
        g_variant_get(params, "(iiu)", &x, &y, &coords);
        int32 l, t, w, h;
        GVariant* e = Extents(facts, coords);
        g_variant_get(e, "(iiii)", &l, &t, &w, &h);
        g_variant_unref(g_variant_ref_sink(e));
        // The right and bottom bounds are exclusive: with l 10 and w 5, x from 10 to 14 is inside
        // and 15 is not.
        return g_variant_new("(b)", x >= l && y >= t && x < l + w && y < t + h);
    }
    if (std::strcmp(method, "GetAccessibleAtPoint") == 0)
        return g_variant_new("(@(so))", NullRef());
    if (std::strcmp(method, "GetLayer") == 0)
        return g_variant_new("(u)", window ? kLayerWindow : kLayerWidget);
    if (std::strcmp(method, "GetMDIZOrder") == 0)
        return g_variant_new("(n)", gint16(0));
    if (std::strcmp(method, "GrabFocus") == 0)
        return g_variant_new("(b)", FALSE);
    if (std::strcmp(method, "GetAlpha") == 0)
        return g_variant_new("(d)", 1.0);
    return nullptr;
}

// Every offset here, in and out, counts characters, so count is the bound to check against and
// never text.size(). MethodCall comes here only for a node with hasText set.
GVariant* TextCall(const NodeFacts& facts, const char* method, GVariant* params)
{
    const std::string& text = facts.node.text;
    const int32 count = CharCount(text);
    if (std::strcmp(method, "GetText") == 0) {
        int32 start, end;
        g_variant_get(params, "(ii)", &start, &end);
        // The temporary string lives until the end of the full expression, and g_variant_new
        // copies it for "s", so the pointer does not outlast its text.
        return g_variant_new("(s)", Slice(text, start, end).c_str());
    }
    if (std::strcmp(method, "GetTextAtOffset") == 0
        || std::strcmp(method, "GetStringAtOffset") == 0) {
        int32 offset;
        uint32 unit;
        g_variant_get(params, "(iu)", &offset, &unit);
        // One line of text: any unit but a character is all of it.
        if (unit == kCharBoundary && offset >= 0 && offset < count)
            return g_variant_new(
                "(sii)", Slice(text, offset, offset + 1).c_str(), offset, offset + 1);
        // With the text "abc", a character at offset 1 gives ("b", 1, 2). Offset 3 is past the
        // last character and falls through to here, giving ("abc", 0, 3).
        return g_variant_new("(sii)", text.c_str(), 0, count);
    }
    if (std::strcmp(method, "GetCharacterAtOffset") == 0) {
        int32 offset;
        g_variant_get(params, "(i)", &offset);
        // The check comes before the pointer is computed, because g_utf8_offset_to_pointer does
        // not stop at the end of the string.
        if (offset < 0 || offset >= count)
            return g_variant_new("(i)", 0);
        // The reply is the code point, not a byte: 233 for "é".
        return g_variant_new(
            "(i)", int32(g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset))));
    }
    // There is at most one selection, and equal ends mean there is none. GetSelection applies the
    // same test, so the two agree.
    if (std::strcmp(method, "GetNSelections") == 0)
        return g_variant_new("(i)", facts.node.selectionStart != facts.node.selectionEnd ? 1 : 0);
    if (std::strcmp(method, "GetSelection") == 0) {
        int32 index;
        g_variant_get(params, "(i)", &index);
        if (index != 0 || facts.node.selectionStart == facts.node.selectionEnd)
            return g_variant_new("(ii)", 0, 0);
        return g_variant_new("(ii)", facts.node.selectionStart, facts.node.selectionEnd);
    }
    // The text is reported as a single run from 0 to count with an empty set of attributes,
    // whatever offset was asked for.
    if (std::strcmp(method, "GetAttributes") == 0 || std::strcmp(method, "GetAttributeRun") == 0)
        return g_variant_new("(@a{ss}ii)", g_variant_new_parsed("@a{ss} {}"), 0, count);
    if (std::strcmp(method, "GetDefaultAttributes") == 0
        || std::strcmp(method, "GetDefaultAttributeSet") == 0)
        return g_variant_new_parsed("(@a{ss} {},)");
    // Both methods answer with the rectangle of the whole node. The null pointers skip the
    // character offsets in the parameters, whose number differs between the two methods.
    if (std::strcmp(method, "GetCharacterExtents") == 0
        || std::strcmp(method, "GetRangeExtents") == 0) {
        uint32 coords = kScreenCoords;
        if (std::strcmp(method, "GetRangeExtents") == 0)
            g_variant_get(params, "(iiu)", nullptr, nullptr, &coords);
        else
            g_variant_get(params, "(iu)", nullptr, &coords);
        int32 x, y, w, h;
        GVariant* e = Extents(facts, coords);
        g_variant_get(e, "(iiii)", &x, &y, &w, &h);
        g_variant_unref(g_variant_ref_sink(e));
        return g_variant_new("(iiii)", x, y, w, h);
    }
    if (std::strcmp(method, "GetOffsetAtPoint") == 0)
        return g_variant_new("(i)", -1);
    if (std::strcmp(method, "SetCaretOffset") == 0 || std::strcmp(method, "AddSelection") == 0
        || std::strcmp(method, "RemoveSelection") == 0 || std::strcmp(method, "SetSelection") == 0)
        return g_variant_new("(b)", FALSE);
    return nullptr;
}

// Serves the node's actions by index. Only DoAction reaches back to the adapter; the names and the
// shortcut come from the facts read for this call.
GVariant* ActionCall(Adapter* adapter, const Target& target, const NodeFacts& facts,
    const char* method, GVariant* params)
{
    const auto& actions = facts.node.actions;
    // This has to come before the index is read below, since GetActions carries no parameters and
    // "(i)" would not match them. The same goes for any method added without an index.
    if (std::strcmp(method, "GetActions") == 0) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a(sss)"));
        // The node has one shortcut, and it belongs to its first action; GetKeyBinding keeps to
        // the same rule.
        for (size_t i = 0; i < actions.size(); ++i)
            g_variant_builder_add(
                &b, "(sss)", actions[i].c_str(), "", i == 0 ? facts.node.shortcut.c_str() : "");
        return g_variant_new("(@a(sss))", g_variant_builder_end(&b));
    }
    int32 index = 0;
    g_variant_get(params, "(i)", &index);
    const bool valid = index >= 0 && index < int32(actions.size());
    // The index is checked first, so Act is not called for an action the node does not list.
    if (std::strcmp(method, "DoAction") == 0)
        return g_variant_new("(b)", valid && adapter->Act(target, index));
    if (std::strcmp(method, "GetName") == 0 || std::strcmp(method, "GetLocalizedName") == 0)
        return g_variant_new("(s)", valid ? actions[size_t(index)].c_str() : "");
    if (std::strcmp(method, "GetDescription") == 0)
        return g_variant_new("(s)", valid ? facts.node.description.c_str() : "");
    if (std::strcmp(method, "GetKeyBinding") == 0)
        return g_variant_new("(s)", valid && index == 0 ? facts.node.shortcut.c_str() : "");
    return nullptr;
}

// Maps rows and columns to positions in the node's child list and back. The methods are grouped by
// their parameters: two integers first, then none, then one, because each g_variant_get must match
// what the method was sent.
GVariant* TableCall(
    Adapter* adapter, Target target, const NodeFacts& facts, const char* method, GVariant* params)
{
    const int32 rows = facts.node.rows;
    const int32 columns = facts.node.columns;
    // The children: the column headers, then the cells row by row.
    auto cellIndex = [&](int32 row, int32 column) {
        // Headers take the first columns places. With 3 columns, the cell at row 1, column 2 is
        // child 3 + 1 * 3 + 2 = 8. Anything outside the table is -1, which ChildRef answers with
        // the null reference.
        return row >= 0 && row < rows && column >= 0 && column < columns
            ? columns + row * columns + column
            : -1;
    };
    if (std::strcmp(method, "GetAccessibleAt") == 0 || std::strcmp(method, "GetIndexAt") == 0
        || std::strcmp(method, "GetRowExtentAt") == 0
        || std::strcmp(method, "GetColumnExtentAt") == 0
        || std::strcmp(method, "IsSelected") == 0) {
        int32 row, column;
        g_variant_get(params, "(ii)", &row, &column);
        const int32 index = cellIndex(row, column);
        if (std::strcmp(method, "GetAccessibleAt") == 0)
            return g_variant_new("(@(so))", ChildRef(adapter, facts, index));
        if (std::strcmp(method, "GetIndexAt") == 0)
            return g_variant_new("(i)", index);
        if (std::strcmp(method, "IsSelected") == 0)
            return g_variant_new("(b)", FALSE);
        // Both extents are left at this point: a cell inside the table spans one row and one
        // column, and a cell outside it spans 0.
        return g_variant_new("(i)", index >= 0 ? 1 : 0);
    }
    if (std::strcmp(method, "GetSelectedRows") == 0
        || std::strcmp(method, "GetSelectedColumns") == 0)
        return g_variant_new_parsed("(@ai [],)");
    int32 n = 0;
    g_variant_get(params, "(i)", &n);
    // The reverse of cellIndex: with 3 columns, child 8 is in row (8 - 3) / 3 = 1. Child 1 is a
    // header and has no row, so it gives -1.
    if (std::strcmp(method, "GetRowAtIndex") == 0)
        return g_variant_new("(i)", n >= columns ? (n - columns) / columns : -1);
    if (std::strcmp(method, "GetColumnAtIndex") == 0)
        return g_variant_new("(i)", n >= columns ? (n - columns) % columns : n);
    // The headers come first among the children, so a column number is also the child index of its
    // header.
    if (std::strcmp(method, "GetColumnHeader") == 0)
        return g_variant_new(
            "(@(so))", n >= 0 && n < columns ? ChildRef(adapter, facts, n) : NullRef());
    if (std::strcmp(method, "GetRowHeader") == 0)
        return g_variant_new("(@(so))", NullRef());
    if (std::strcmp(method, "IsRowSelected") == 0 || std::strcmp(method, "IsColumnSelected") == 0)
        return g_variant_new("(b)", FALSE);
    if (std::strcmp(method, "GetRowDescription") == 0)
        return g_variant_new("(s)", "");
    if (std::strcmp(method, "GetColumnDescription") == 0) {
        std::string name;
        // The child list is checked as well as the column count, as the two are separate facts and
        // the list may be the shorter one.
        if (n >= 0 && n < columns && size_t(n) < facts.childPaths.size()) {
            Target header;
            NodeFacts headerFacts;
            // The header's name is not among the table's facts, so its path goes through the same
            // steps as the path of an incoming call and the node is read by itself. If either step
            // fails the name stays empty, and the client still gets a reply.
            if (Adapter::Parse(NodeOf(facts.childPaths[size_t(n)].c_str()), &header)
                && adapter->Read(header, false, &headerFacts))
                name = headerFacts.node.name;
        }
        return g_variant_new("(s)", name.c_str());
    }
    (void)target;
    return nullptr;
}

// Entry point for every method call below the prefix. It reads the node afresh for each call, so
// nothing is kept between calls, and picks the handler by interface. Each way out answers the
// invocation exactly once, which GDBus requires.
void MethodCall(GDBusConnection*, const char*, const char* path, const char* iface,
    const char* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer data)
{
    auto* adapter = static_cast<Adapter*>(data);
    Target target;
    NodeFacts facts;
    const bool wantsParent = std::strcmp(method, "GetIndexInParent") == 0
        || (std::strcmp(iface, kComponent) == 0 && std::strcmp(method, "GetExtents") == 0);
    // The order matters: Parse fills target, and Facts reads from it. A path outside the prefix, a
    // name that does not parse and a node that cannot be read all get the same answer.
    if (!Adapter::Parse(NodeOf(path), &target) || !Facts(adapter, target, wantsParent, &facts)) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.a11y.atspi.Error.Defunct", "The object is gone");
        return;
    }
    // Stays null when the target does not serve the interface, such as Component on the root or
    // Text on a node without text; the error below covers this together with unknown methods.
    GVariant* reply = nullptr;
    if (std::strcmp(iface, kAccessible) == 0)
        reply = AccessibleCall(adapter, target, facts, method, params);
    else if (std::strcmp(iface, kApplication) == 0 && target.root)
        reply = g_variant_new("(s)", "");
    else if (target.root)
        reply = nullptr;
    else if (std::strcmp(iface, kComponent) == 0)
        reply = ComponentCall(facts, method, params);
    else if (std::strcmp(iface, kText) == 0 && facts.node.hasText)
        reply = TextCall(facts, method, params);
    else if (std::strcmp(iface, kAction) == 0)
        reply = ActionCall(adapter, target, facts, method, params);
    else if (std::strcmp(iface, kTable) == 0 && facts.node.rows > 0)
        reply = TableCall(adapter, target, facts, method, params);
    if (reply == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
            "%s.%s is not served here", iface, method);
        return;
    }
    // This takes over both the floating reply and the invocation, so neither may be touched
    // afterwards.
    g_dbus_method_invocation_return_value(invocation, reply);
}

// The counterpart of MethodCall for properties. GDBus expects either a value or nullptr with error
// set, so each failing path sets the error before it returns.
GVariant* GetProperty(GDBusConnection*, const char*, const char* path, const char* iface,
    const char* property, GError** error, gpointer data)
{
    auto* adapter = static_cast<Adapter*>(data);
    Target target;
    NodeFacts facts;
    const bool wantsParent = std::strcmp(property, "Parent") == 0;
    if (!Adapter::Parse(NodeOf(path), &target) || !Facts(adapter, target, wantsParent, &facts)) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "The object is gone");
        return nullptr;
    }
    const AccessibleNode& node = facts.node;
    auto is = [property](const char* name) { return std::strcmp(property, name) == 0; };
    if (std::strcmp(iface, kAccessible) == 0) {
        // A property is returned as the bare value, not wrapped in a tuple as a method's reply is.
        if (is("Name"))
            return g_variant_new_string(node.name.c_str());
        if (is("Description"))
            return g_variant_new_string(node.description.c_str());
        if (is("Parent"))
            return RefOf(adapter, facts.parentPath);
        if (is("ChildCount"))
            return g_variant_new_int32(int32(facts.childPaths.size()));
        if (is("Locale") || is("AccessibleId") || is("HelpText"))
            return g_variant_new_string("");
    } else if (std::strcmp(iface, kApplication) == 0) {
        if (is("ToolkitName"))
            return g_variant_new_string("kit");
        if (is("Version"))
            return g_variant_new_string("1.0");
        if (is("AtspiVersion"))
            return g_variant_new_string("2.1");
        // Answers whatever SetProperty stored last; the two share this field of the adapter.
        if (is("Id"))
            return g_variant_new_int32(adapter->appId);
    } else if (std::strcmp(iface, kText) == 0) {
        if (is("CharacterCount"))
            return g_variant_new_int32(CharCount(node.text));
        if (is("CaretOffset"))
            return g_variant_new_int32(node.caret);
    } else if (std::strcmp(iface, kAction) == 0) {
        if (is("NActions"))
            return g_variant_new_int32(int32(node.actions.size()));
    } else if (std::strcmp(iface, kTable) == 0) {
        if (is("NRows"))
            return g_variant_new_int32(node.rows);
        if (is("NColumns"))
            return g_variant_new_int32(node.columns);
        if (is("Caption") || is("Summary"))
            return NullRef();
        if (is("NSelectedRows") || is("NSelectedColumns"))
            return g_variant_new_int32(0);
    }
    // A known interface with an unknown property also ends here, because the branches above simply
    // fall through when no name matches.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return nullptr;
}

gboolean SetProperty(GDBusConnection*, const char*, const char*, const char* iface,
    const char* property, GVariant* value, GError** error, gpointer data)
{
    // The type is checked before the value is read, since g_variant_get_int32 accepts nothing but
    // an int32. A value of another type is refused like a write to any other property.
    if (std::strcmp(iface, kApplication) == 0 && std::strcmp(property, "Id") == 0
        && g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) {
        static_cast<Adapter*>(data)->appId = g_variant_get_int32(value);
        return TRUE;
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read only", property);
    return FALSE;
}

const GDBusInterfaceVTable kInterfaceVTable = {MethodCall, GetProperty, SetProperty, {}};

// Returns a list holding only its null terminator, allocated because GDBus frees it. As no node is
// listed, calls reach the nodes only if the subtree is registered to dispatch to unenumerated
// ones.
char** Enumerate(GDBusConnection*, const char*, const char*, gpointer)
{
    return g_new0(char*, 1);
}

// Decides by the node's name alone and does not read the node, so every name but "root" is given
// all five interfaces. Which of them the node really supports is settled later, by Interfaces and
// MethodCall. A null node, the prefix itself, gets an empty list.
GDBusInterfaceInfo** Introspect(
    GDBusConnection*, const char*, const char*, const char* node, gpointer)
{
    const bool root = node != nullptr && std::strcmp(node, "root") == 0;
    const char* const all[] = {kAccessible, kComponent, kText, kAction, kTable};
    const char* const rootOnes[] = {kAccessible, kApplication};
    GPtrArray* infos = g_ptr_array_new();
    if (root) {
        for (const char* name : rootOnes)
            g_ptr_array_add(infos, g_dbus_interface_info_ref(InterfaceInfo(name)));
    } else if (node != nullptr) {
        for (const char* name : all)
            g_ptr_array_add(infos, g_dbus_interface_info_ref(InterfaceInfo(name)));
    }
    // The array must end with a null pointer. Freeing with FALSE then gives up only the wrapper
    // and hands the array itself to the caller.
    g_ptr_array_add(infos, nullptr);
    return reinterpret_cast<GDBusInterfaceInfo**>(g_ptr_array_free(infos, FALSE));
}

// What is stored in out reaches MethodCall, GetProperty and SetProperty as their data, which they
// cast to Adapter. The subtree must therefore be registered with the adapter as its user data.
const GDBusInterfaceVTable* Dispatch(GDBusConnection*, const char*, const char*, const char*,
    const char*, gpointer* out, gpointer data)
{
    *out = data;
    return &kInterfaceVTable;
}

const GDBusSubtreeVTable kSubtreeVTable = {Enumerate, Introspect, Dispatch, {}};

// Nothing is handed out ahead: a client asks for what it reads.
void CacheCall(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
    GDBusMethodInvocation* invocation, gpointer)
{
    // An empty array still has to carry the full type of a cache entry, so the signature is
    // written out in the literal.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new_parsed("(@a((so)(so)(so)iiassusau) [],)"));
}

const GDBusInterfaceVTable kCacheVTable = {CacheCall, nullptr, nullptr, {}};

} // namespace

// The table has static storage, so the pointer stays valid for the life of the process and is not
// to be freed.
const GDBusInterfaceVTable* CacheVTable()
{
    return &kCacheVTable;
}

const GDBusSubtreeVTable* SubtreeVTable()
{
    return &kSubtreeVTable;
}

} // namespace kit::atspi
