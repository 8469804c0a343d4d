// What a view tells assistive technology about what it draws: each view
// describes itself (and any parts it draws without child views, such as the
// cells of a grid or the items of a menu) as BAccessibleNodes, and the kit
// reports changes to an AccessibleSink. The sink is installed only while a
// screen reader may listen; with none, every report is one atomic load.
// Describe and act in the window's thread or with the window locked.
#pragma once

#include "support/Rect.h"
#include "support/SupportDefs.h"

#include <string>
#include <vector>

class BMessage;
class BView;
class BWindow;

// The roles assistive technology knows, numbered as AT-SPI numbers them.
enum class BAccessibleRole : uint32 {
    Invalid = 0,
    Alert = 2,
    Calendar = 5,
    CheckMenuItem = 8,
    ColumnHeader = 10,
    Dialog = 16,
    Filler = 20,
    Frame = 23,
    Label = 29,
    Menu = 33,
    MenuBar = 34,
    MenuItem = 35,
    Panel = 39,
    PushButton = 43,
    Separator = 50,
    Table = 55,
    TableCell = 56,
    Text = 61,
    Window = 69,
    Application = 75,
};

// States, numbered as AT-SPI numbers them; a node holds them as bits.
enum class BAccessibleState : uint32 {
    Active = 1,
    Checked = 4,
    Defunct = 6,
    Editable = 7,
    Enabled = 8,
    Focusable = 11,
    Focused = 12,
    Modal = 16,
    Selectable = 22,
    Selected = 23,
    Sensitive = 24,
    Showing = 25,
    SingleLine = 26,
    Visible = 30,
    IsDefault = 39,
    Checkable = 41,
    HasPopup = 42,
    ReadOnly = 43,
};

// A node of the tree: a view itself (part kWhole) or a part the view draws.
struct BAccessibleRef
{
    static constexpr int32 kWhole = -1;
    BView* view = nullptr;
    int32 part = kWhole;
    bool operator==(const BAccessibleRef& o) const = default;
};

struct BAccessibleNode
{
    BAccessibleRole role = BAccessibleRole::Panel;
    std::string name;
    std::string description;
    // What the Text interface reads; empty for a node that shows none.
    std::string text;
    bool hasText = false;
    // In characters of text; -1 when the node has no caret.
    int32 caret = -1;
    int32 selectionStart = 0;
    int32 selectionEnd = 0;
    uint64 states = 0;
    // In the coordinates of frameView, or of the view the node belongs to
    // when that is null.
    BRect frame;
    const BView* frameView = nullptr;
    // Names of what DoAccessibleAction can do, in order.
    std::vector<std::string> actions;
    // The key that does the node's action, as shown ("Ctrl+N"), or empty.
    std::string shortcut;
    // A table's size; its cells are the children after the column headers.
    int32 rows = 0;
    int32 columns = 0;
    std::vector<BAccessibleRef> children;

    void Set(BAccessibleState s, bool on = true)
    {
        const uint64 bit = uint64(1) << static_cast<uint32>(s);
        states = on ? states | bit : states & ~bit;
    }
    bool Has(BAccessibleState s) const { return (states >> static_cast<uint32>(s)) & 1; }
};

namespace kit {

// The kit's own code says these without the prefix.
using AccessibleRole = BAccessibleRole;
using AccessibleState = BAccessibleState;
using AccessibleRef = BAccessibleRef;
using AccessibleNode = BAccessibleNode;

// What the kit reports; called in the thread that made the change, with the
// window locked. Implementations queue and return.
class AccessibleSink
{
public:
    virtual ~AccessibleSink() = default;
    // A window started, went away, was shown or hidden.
    virtual void WindowsChanged() = 0;
    virtual void WindowActivated(BWindow* window, bool active) = 0;
    virtual void FocusChanged(BWindow* window, AccessibleRef now) = 0;
    // What a node describes (its name, states or children) may have changed;
    // announce: a screen reader should say so.
    virtual void NodeChanged(BWindow* window, AccessibleRef node, bool announce) = 0;
    // A menu opened or closed, or its highlighted item moved to `part`.
    virtual void MenuChanged(BWindow* window, BView* menu, bool open, int32 part) = 0;
    // The view is going away: forget it.
    virtual void ViewGone(BView* view) = 0;
};

// The sink installed now, or null when nobody listens.
AccessibleSink* CurrentAccessibleSink();
void SetAccessibleSink(AccessibleSink* sink);

// Asks, once and off the first paint, whether assistive technology listens
// and starts the bridge when it does (or later, when it is turned on). The
// bridge installs the starter when it loads.
void StartAccessibility();
void SetAccessibilityStarter(void (*start)());

// The view's node (or its part's) with screen coordinates in frame.
AccessibleNode DescribeOnScreen(AccessibleRef ref);

// Whether ref is in the window's tree now (a walk through its views, and
// one level into the parts of ref's view); its parent (a null view: the
// window) and its place there. With the window locked.
bool FindAccessible(const BWindow* window, AccessibleRef ref, AccessibleRef* parent, int32* index);

// Asks a window to do an action of one of its nodes (its payload: a
// kit::AccessibleAction, interface/InternalEvents.h).
inline constexpr uint32 kMsgAccessibleAction = '_kAA';
void DoAccessibleAction(BWindow* window, const BMessage* message);

} // namespace kit
