// The kit's reports turned into the events a screen reader listens to.
// Called in window threads with the window locked; they only send.
#include "AtspiAdapter.h"
#include "support/Locking.h"

#include "interface/Menu.h"
#include "interface/MenuItem.h"
#include "interface/View.h"
#include "interface/Window.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace kit::atspi {

namespace {

constexpr const char* kObjectEvents = "org.a11y.atspi.Event.Object";
constexpr const char* kWindowEvents = "org.a11y.atspi.Event.Window";
constexpr const char* kFocusEvents = "org.a11y.atspi.Event.Focus";

// An object reference as AT-SPI passes it: the owner's bus name and a path. The result is
// floating, and Emit takes it over.
GVariant* Ref(const std::string& name, const std::string& path)
{
    return g_variant_new("(so)", name.c_str(), path.c_str());
}

} // namespace

void Adapter::WindowsChanged()
{
    // Fetched before seenLock is taken, so the kit's window list is never walked while holding it.
    const std::vector<BWindow*> now = ShownWindows();
    std::vector<BWindow*> before;
    {
        kit::MutexLock lock(seenLock);
        before = shownWindows;
        shownWindows = now;
    }
    // Backwards, so each index still fits the listener's list after the removals already sent:
    // from A, B, C to B alone, C goes at 2 and then A at 0. The old pointers are only compared and
    // printed, never followed, since those windows may be gone.
    for (size_t i = before.size(); i-- > 0;) {
        if (std::find(now.begin(), now.end(), before[i]) == now.end()) {
            const std::string path = PathOf(before[i]);
            Emit(kRootPath, kObjectEvents, "ChildrenChanged", "remove", int32(i), 0,
                Ref(uniqueName, path));
            Emit(path, kWindowEvents, "Destroy", "", 0, 0, g_variant_new_string(""));
        }
    }
    // Forwards, with indexes in the new list: from B to A, B, D, A is added at 0 and D at 2, each
    // right at the moment it is sent.
    for (size_t i = 0; i < now.size(); ++i) {
        if (std::find(before.begin(), before.end(), now[i]) == before.end()) {
            const std::string path = PathOf(now[i]);
            Emit(kRootPath, kObjectEvents, "ChildrenChanged", "add", int32(i), 0,
                Ref(uniqueName, path));
            Emit(path, kWindowEvents, "Create", "", 0, 0, g_variant_new_string(""));
        }
    }
}

void Adapter::WindowActivated(BWindow* window, bool active)
{
    const std::string path = PathOf(window);
    Emit(path, kWindowEvents, active ? "Activate" : "Deactivate", "", 0, 0,
        g_variant_new_string(window->Title()));
    EmitState(path, "active", active);
    // The focused view did not change inside the window, so its focus is reported again here for a
    // listener arriving from another window.
    if (active) {
        if (BView* focus = window->CurrentFocus())
            FocusChanged(window, {focus});
    }
}

void Adapter::FocusChanged(BWindow* window, AccessibleRef now)
{
    const std::string path = PathOf(window, now);
    std::string before;
    {
        // The old path is swapped out under the lock and the events go out after it. A repeated
        // path gets no focused-off event but is still announced as focused.
        kit::MutexLock lock(seenLock);
        before = focusPath;
        focusPath = path;
    }
    if (!before.empty() && before != path)
        EmitState(before, "focused", false);
    EmitState(path, "focused", true);
    Emit(path, kFocusEvents, "Focus", "", 0, 0, g_variant_new_int32(0));
}

void Adapter::NodeChanged(BWindow* window, AccessibleRef ref, bool announce)
{
    const std::string path = PathOf(window, ref);
    const AccessibleNode node = Host().describeOnScreen(ref);
    std::vector<std::string> children;
    for (const AccessibleRef& child : node.children)
        children.push_back(PathOf(window, child));
    Seen before;
    {
        // Comparing and replacing happen under one hold of the lock, so the next report starts
        // from this state. The entry is replaced even when announce is false, which means a name
        // changed silently is not announced later.
        kit::MutexLock lock(seenLock);
        auto it = seen.find(path);
        // What nobody has read yet has changed for nobody.
        if (it == seen.end())
            return;
        before = it->second;
        it->second
            = {node.name, children, node.text, node.caret, node.selectionStart, node.selectionEnd};
    }
    if (node.hasText)
        EmitText(path, before, node);
    // The same order as in WindowsChanged: removals from the back with old indexes, then additions
    // from the front with new ones. A child that only moved is in both lists and sends nothing.
    for (size_t i = before.children.size(); i-- > 0;) {
        if (std::find(children.begin(), children.end(), before.children[i]) == children.end())
            Emit(path, kObjectEvents, "ChildrenChanged", "remove", int32(i), 0,
                Ref(uniqueName, before.children[i]));
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (std::find(before.children.begin(), before.children.end(), children[i])
            == before.children.end())
            Emit(path, kObjectEvents, "ChildrenChanged", "add", int32(i), 0,
                Ref(uniqueName, children[i]));
    }
    if (announce && node.name != before.name)
        Emit(path, kObjectEvents, "PropertyChange", "accessible-name", 0, 0,
            g_variant_new_string(node.name.c_str()));
}

void Adapter::EmitText(const std::string& path, const Seen& before, const AccessibleNode& now)
{
    // Changing 12 to 15 sends a delete of 12 and an insert of 15, both at offset 0 with length 2.
    // Lengths count characters, not UTF-8 bytes, and an empty side sends nothing.
    if (now.text != before.text) {
        // The whole line out and in again: fields hold a few characters.
        const auto length
            = [](const std::string& t) { return static_cast<int32>(g_utf8_strlen(t.c_str(), -1)); };
        if (!before.text.empty())
            Emit(path, kObjectEvents, "TextChanged", "delete", 0, length(before.text),
                g_variant_new_string(before.text.c_str()));
        if (!now.text.empty())
            Emit(path, kObjectEvents, "TextChanged", "insert", 0, length(now.text),
                g_variant_new_string(now.text.c_str()));
    }
    // A negative caret has no position to report, so losing the caret is silent.
    if (now.caret != before.caret && now.caret >= 0)
        Emit(path, kObjectEvents, "TextCaretMoved", "", now.caret, 0, g_variant_new_int32(0));
    if (now.selectionStart != before.selectionStart || now.selectionEnd != before.selectionEnd)
        Emit(path, kObjectEvents, "TextSelectionChanged", "", 0, 0, g_variant_new_int32(0));
}

void Adapter::MenuChanged(BWindow* window, BView* view, bool open, int32 part)
{
    if (window == nullptr)
        return;
    auto* menu = static_cast<BMenu*>(view);
    // A negative part means the menu itself opened or closed; otherwise part is the index of the
    // item now selected.
    if (part < 0) {
        const std::string path = PathOf(window, {menu});
        EmitState(path, "showing", open);
        EmitState(path, "expanded", open);
        // With Recent inside File on a menu bar, closing Recent finds File above it, which still
        // hangs from the bar, so the focus stays. Closing File finds the bar, which has no
        // supermenu, and the focus returns to the view.
        const BMenu* above = Host().supermenu(menu);
        if (!open && above != nullptr && Host().supermenu(above) == nullptr) {
            // The last menu closed: the focus is back where it was.
            if (BView* focus = window->CurrentFocus())
                FocusChanged(window, {focus});
        }
        return;
    }
    BMenu* sub = Host().submenuAt(menu, part);
    // An item that opens a submenu is named by the submenu's own node, so the item and the opened
    // menu share one path.
    const AccessibleRef item = sub != nullptr ? AccessibleRef{sub} : AccessibleRef{menu, part};
    EmitState(PathOf(window, item), "selected", true);
    FocusChanged(window, item);
}

void Adapter::ViewGone(BView* view)
{
    kit::MutexLock lock(seenLock);
    char key[32];
    // The underscores on both sides make the match exact: _7f20_ is not found in a path holding
    // 17f20, and the window's number follows a slash, so it cannot match. All parts of the view go
    // at once. Without this, a new view at the same address would be compared with the old one's
    // state.
    std::snprintf(key, sizeof key, "_%" PRIxPTR "_", reinterpret_cast<uintptr_t>(view));
    for (auto it = seen.begin(); it != seen.end();) {
        if (it->first.find(key) != std::string::npos)
            it = seen.erase(it);
        else
            ++it;
    }
}

} // namespace kit::atspi
