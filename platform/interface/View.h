// BView: a rectangle of a window (or of an off-screen bitmap, or of a popup)
// that draws itself and takes the input that falls on it; views form a tree.
// Everything here runs in the window's thread or with the window locked.
#pragma once

#include "app/Handler.h"
#include "interface/Font.h"
#include "support/GraphicsDefs.h"
#include "support/InterfaceDefs.h"
#include "support/Rect.h"

#include <memory>
#include <vector>

class BBitmap;
class BMessage;
class BWindow;

// What a view asks to hear (SetMouseEventMask) beyond its own events.
enum : uint32 {
    B_POINTER_EVENTS = 1 << 0,
    B_KEYBOARD_EVENTS = 1 << 1,
};

// How it asks. B_SUSPEND_VIEW_FOCUS: the view in focus hears no keys
// meanwhile. The others change nothing here: the window keeps the keyboard
// while a button is held anyway, and superseded moves are always dropped.
enum : uint32 {
    B_LOCK_WINDOW_FOCUS = 1 << 0,
    B_SUSPEND_VIEW_FOCUS = 1 << 1,
    B_NO_POINTER_HISTORY = 1 << 2,
    B_FULL_POINTER_HISTORY = 1 << 3,
};

struct escapement_delta
{
    float nonspace;
    float space;
};

struct BAccessibleNode;
namespace kit {
using AccessibleNode = BAccessibleNode;
class Canvas;
class Region;
class SiblingIndex;
} // namespace kit

class KIT_EXPORT BView : public BHandler
{
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    explicit BView(BMessage* archive);
    ~BView() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    // The tree. A child is owned by its parent and deleted with it.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    BView* Parent() const { return parent; }
    BView* ChildAt(int32 index) const;
    int32 CountChildren() const { return static_cast<int32>(children.size()); }
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    BView* FindView(const char* name) const;
    // The window the view is in: its own window, the owner of its popup, or
    // the off-screen window of its bitmap; null when it is in none.
    BWindow* Window() const { return window; }

    // Geometry. Frame is in the parent's coordinates; Bounds in the view's.
    BRect Bounds() const;
    BRect Frame() const { return frame; }
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh);
    BPoint ConvertToParent(BPoint p) const;
    BRect ConvertToParent(BRect r) const;
    BPoint ConvertFromParent(BPoint p) const;
    BRect ConvertFromParent(BRect r) const;
    BPoint ConvertToScreen(BPoint p) const;
    BRect ConvertToScreen(BRect r) const;
    BPoint ConvertFromScreen(BPoint p) const;
    BRect ConvertFromScreen(BRect r) const;
    // In the coordinates of the window (or popup, or bitmap) the view is in.
    BPoint ConvertToWindow(BPoint p) const;
    BRect ConvertToWindow(BRect r) const;
    uint32 ResizingMode() const { return resizingMode; }
    void SetResizingMode(uint32 mode) { resizingMode = mode; }
    uint32 Flags() const { return flags; }
    void SetFlags(uint32 f) { flags = f; }
    void Hide();
    void Show();
    bool IsHidden() const;

    // Hooks, in the window's thread with the window locked.
    virtual void AttachedToWindow();
    virtual void AllAttached();
    virtual void DetachedFromWindow();
    virtual void AllDetached();
    virtual void Draw(BRect updateRect);
    virtual void Pulse();
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void FrameMoved(BPoint newPosition);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    // The default moves the focus on Tab between B_NAVIGABLE views.
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void MakeFocus(bool focus = true);
    virtual void WindowActivated(bool active);
    void MessageReceived(BMessage* message) override;
    bool IsFocus() const;

    // Drawing state; it stays until changed.
    void SetHighColor(rgb_color c) { high = c; }
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { high = {r, g, b, a}; }
    rgb_color HighColor() const { return high; }
    void SetLowColor(rgb_color c) { low = c; }
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { low = {r, g, b, a}; }
    rgb_color LowColor() const { return low; }
    void SetViewColor(rgb_color c) { viewColor = c; }
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { viewColor = {r, g, b, a}; }
    rgb_color ViewColor() const { return viewColor; }
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    void MovePenTo(BPoint p) { pen = p; }
    void MovePenTo(float x, float y) { pen = BPoint(x, y); }
    void MovePenBy(float dx, float dy) { pen += BPoint(dx, dy); }
    BPoint PenLocation() const { return pen; }
    void SetDrawingMode(drawing_mode m) { mode = m; }
    drawing_mode DrawingMode() const { return mode; }
    void SetPenSize(float size) { penSize = size; }
    float PenSize() const { return penSize; }

    // Drawing: at once, into the buffer of the view's window, clipped to
    // the view. With no window it does nothing.
    void FillRect(BRect r, pattern p = B_SOLID_HIGH);
    void StrokeRect(BRect r, pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint to, pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint from, BPoint to, pattern p = B_SOLID_HIGH);
    void FillEllipse(BRect r, pattern p = B_SOLID_HIGH);
    void StrokeEllipse(BRect r, pattern p = B_SOLID_HIGH);
    void FillRoundRect(BRect r, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void StrokeRoundRect(BRect r, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void FillPolygon(const BPoint* points, int32 count, pattern p = B_SOLID_HIGH);
    void FillTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
    // Text starts at the left end of the baseline and moves the pen on.
    void DrawString(const char* text, escapement_delta* delta = nullptr);
    void DrawString(const char* text, BPoint where, escapement_delta* delta = nullptr);
    void DrawString(const char* text, int32 length, escapement_delta* delta = nullptr);
    void DrawString(
        const char* text, int32 length, BPoint where, escapement_delta* delta = nullptr);
    float StringWidth(const char* text) const;
    float StringWidth(const char* text, int32 length) const;
    void GetFontHeight(font_height* height) const;
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap, BRect src, BRect dst);
    void DrawBitmap(const BBitmap* bitmap);

    // Sync returns once the display has taken in what was drawn (a round
    // trip; a bitmap's view: once its pixels are written); Flush hands it to
    // the display without waiting.
    void Sync() const;
    void Flush() const;
    // Marks an area for drawing later (fill with the view colour, then
    // Draw). Deliberately not virtual.
    void Invalidate(BRect r);
    void Invalidate();

    // The pointer in view coordinates and the buttons held.
    void GetMouse(BPoint* where, uint32* buttons, bool checkQueue = true);
    // Mouse events go to the view under the pointer, and to the view that
    // took the button press until it is released. With B_POINTER_EVENTS
    // the view hears every press, move and release of its window and its
    // menus too, wherever the pointer is, until the buttons are all up (the
    // next release, when none is held now); with B_KEYBOARD_EVENTS it hears
    // the window's keys as well as the focus does, as long. One view of a
    // window holds a mask at a time: the last to ask. B_ERROR when the view
    // is in no window.
    status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

    // What the view tells assistive technology (interface/Accessible.h):
    // part -1 is the view itself, other parts what it draws without child
    // views. The default is a panel of the shown children.
    virtual void DescribeAccessible(int32 part, kit::AccessibleNode* node) const;
    // Does the node's action `action`; false when it has none.
    virtual bool DoAccessibleAction(int32 part, int32 action);
    // Says that what DescribeAccessible gives may have changed (a listener
    // is told only what did); announce: a screen reader should say so.
    void AccessibleChanged(bool announce = true);

    // Kit-internal.
    kit::Canvas* Canvas() const { return canvas; }
    // The view's visible area in its canvas's pixels (children and views
    // above it taken out).
    const kit::Region& VisibleRegion() const;
    // The view's origin in its canvas (float, before rounding).
    BPoint CanvasOrigin() const;

private:
    friend class BWindow;
    friend class kit::Canvas;
    KIT_INTERNAL void Attach(kit::Canvas* canvas, BWindow* window);
    void Detach();
    void ResizeChildren(float dw, float dh);
    void FrameChanged(bool moved, bool resized);
    bool Prepare() const; // sets the painter's clip; false when nothing can draw
    void DrawText(const char* text, int32 length, escapement_delta* delta);

    BRect frame;
    uint32 resizingMode;
    uint32 flags;
    BView* parent = nullptr;
    std::vector<BView*> children;
    kit::Canvas* canvas = nullptr;
    BWindow* window = nullptr;
    rgb_color high = {0, 0, 0, 255};
    rgb_color low = {255, 255, 255, 255};
    rgb_color viewColor = {255, 255, 255, 255};
    BFont font;
    BPoint pen = B_ORIGIN;
    drawing_mode mode = B_OP_COPY;
    float penSize = 1;
    int32 hideLevel = 0;
    mutable std::unique_ptr<kit::Region> visible; // cached
    mutable uint32 visibleGeneration = 0;
    // The shown children's rectangles, cached per tree generation, owned;
    // building it sets each child's place among its siblings.
    const kit::SiblingIndex& Children() const;
    mutable std::unique_ptr<kit::SiblingIndex> childIndex;
    mutable uint32 childIndexGeneration = 0;
    mutable int32 order = 0;
};

namespace kit {
// The next (or previous) B_NAVIGABLE view after from in its window's tree,
// wrapping around; null when there is none.
BView* NextNavigable(BView* from, bool backward);
} // namespace kit
