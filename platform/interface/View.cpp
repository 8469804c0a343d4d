#include "interface/View.h"

#include "app/KeyInfo.h"
#include "app/Message.h"
#include "interface/Accessible.h"
#include "interface/Bitmap.h"
#include "interface/Canvas.h"
#include "interface/SiblingIndex.h"
#include "interface/Window.h"
#include "server/Region.h"
#include "support/Pixels.h"

#include <cmath>
#include <cstring>

namespace {

using kit::PixelRect;

uint32 PackColor(rgb_color c)
{
    return (uint32(c.red) << 24) | (uint32(c.green) << 16) | (uint32(c.blue) << 8) | c.alpha;
}

rgb_color UnpackColor(uint32 v)
{
    return {uint8(v >> 24), uint8(v >> 16), uint8(v >> 8), uint8(v)};
}

// How far an edge moves when its parent grows by delta, by its rule.
float EdgeDelta(uint32 rule, float delta)
{
    switch (rule) {
    case kit::kFollowFar:
        return delta;
    case kit::kFollowCenter:
        return delta / 2;
    default:
        return 0;
    }
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name)
    , frame(kit::IsFinite(frame) ? frame : BRect())
    , resizingMode(resizingMode)
    , flags(flags)
{ }

BView::BView(BMessage* archive)
    : BHandler(archive)
    , resizingMode(B_FOLLOW_NONE)
    , flags(0)
{
    if (!archive)
        return;
    BRect f;
    if (archive->FindRect("_frame", &f) == B_OK && kit::IsFinite(f))
        frame = f;
    int32 v;
    if (archive->FindInt32("_resize_mode", &v) == B_OK)
        resizingMode = uint32(v);
    if (archive->FindInt32("_flags", &v) == B_OK)
        flags = uint32(v);
    if (archive->FindInt32("_view_color", &v) == B_OK)
        viewColor = UnpackColor(uint32(v));
    BMessage child;
    for (int32 i = 0; archive->FindMessage("_views", i, &child) == B_OK; ++i) {
        BArchivable* object = instantiate_object(&child);
        if (BView* view = dynamic_cast<BView*>(object))
            AddChild(view);
        else
            delete object;
    }
}

BView::~BView()
{
    if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink())
        sink->ViewGone(this);
    if (parent)
        parent->RemoveChild(this);
    else if (canvas)
        Detach();
    for (BView* child : children) {
        child->parent = nullptr;
        delete child;
    }
    children.clear();
}

BArchivable* BView::Instantiate(BMessage* archive)
{
    if (!validate_instantiation(archive, "BView"))
        return nullptr;
    return new BView(archive);
}

status_t BView::Archive(BMessage* archive, bool deep) const
{
    status_t status = BHandler::Archive(archive, deep);
    if (status != B_OK)
        return status;
    archive->AddRect("_frame", frame);
    if (!archive->HasString("_name") && Name())
        archive->AddString("_name", Name());
    archive->AddInt32("_resize_mode", int32(resizingMode));
    archive->AddInt32("_flags", int32(flags));
    archive->AddInt32("_view_color", int32(PackColor(viewColor)));
    if (deep) {
        for (BView* child : children) {
            BMessage sub;
            if (child->Archive(&sub, true) == B_OK)
                archive->AddMessage("_views", &sub);
        }
    }
    return B_OK;
}

// The tree --------------------------------------------------------------

void BView::AddChild(BView* child, BView* before)
{
    if (!child || child == this || child->parent || child->canvas)
        return;
    for (BView* p = this; p; p = p->parent)
        if (p == child)
            return; // a view cannot hold its own ancestor
    // Most views go on top: no search for them.
    auto at = before ? std::find(children.begin(), children.end(), before) : children.end();
    children.insert(at, child);
    child->parent = this;
    if (canvas) {
        canvas->TreeChanged();
        child->Attach(canvas, window);
        child->Invalidate();
    }
}

bool BView::RemoveChild(BView* child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (!child || it == children.end())
        return false;
    if (canvas) {
        child->Invalidate(); // what it covered shows its parent again
        child->Detach();
        canvas->TreeChanged();
    }
    children.erase(it);
    child->parent = nullptr;
    return true;
}

bool BView::RemoveSelf()
{
    return parent && parent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
    return index >= 0 && index < CountChildren() ? children[index] : nullptr;
}

BView* BView::NextSibling() const
{
    if (!parent)
        return nullptr;
    auto& s = parent->children;
    auto it = std::find(s.begin(), s.end(), this);
    return it != s.end() && it + 1 != s.end() ? *(it + 1) : nullptr;
}

BView* BView::PreviousSibling() const
{
    if (!parent)
        return nullptr;
    auto& s = parent->children;
    auto it = std::find(s.begin(), s.end(), this);
    return it != s.end() && it != s.begin() ? *(it - 1) : nullptr;
}

BView* BView::FindView(const char* name) const
{
    if (!name)
        return nullptr;
    for (BView* child : children) {
        if (child->Name() && std::strcmp(child->Name(), name) == 0)
            return child;
        if (BView* v = child->FindView(name))
            return v;
    }
    return nullptr;
}

void BView::Attach(kit::Canvas* c, BWindow* w)
{
    // Set the whole subtree first, so that every hook sees a complete tree.
    struct Walk
    {
        static void Set(BView* v, kit::Canvas* c, BWindow* w)
        {
            v->canvas = c;
            v->window = w;
            if (w)
                w->AddHandler(v);
            for (BView* child : v->children)
                Set(child, c, w);
        }
        static void Attached(BView* v)
        {
            v->AttachedToWindow();
            for (size_t i = 0; i < v->children.size(); ++i)
                Attached(v->children[i]);
        }
        static void All(BView* v)
        {
            for (size_t i = 0; i < v->children.size(); ++i)
                All(v->children[i]);
            v->AllAttached();
        }
    };
    Walk::Set(this, c, w);
    if (w && c->Root() != this) {
        Walk::Attached(this);
        Walk::All(this);
    }
}

void BView::Detach()
{
    struct Walk
    {
        static void Detached(BView* v)
        {
            v->DetachedFromWindow();
            for (size_t i = 0; i < v->children.size(); ++i)
                Detached(v->children[i]);
        }
        static void All(BView* v)
        {
            for (size_t i = 0; i < v->children.size(); ++i)
                All(v->children[i]);
            v->AllDetached();
        }
        static void Clear(BView* v)
        {
            for (BView* child : v->children)
                Clear(child);
            if (v->window) {
                v->window->ViewDetached(v);
                v->window->RemoveHandler(v);
            }
            v->canvas = nullptr;
            v->window = nullptr;
        }
    };
    if (window && canvas && canvas->Root() != this) {
        Walk::Detached(this);
        Walk::All(this);
    }
    Walk::Clear(this);
}

// Geometry --------------------------------------------------------------

BRect BView::Bounds() const
{
    return BRect(0, 0, frame.Width(), frame.Height());
}

BPoint BView::CanvasOrigin() const
{
    BPoint o;
    for (const BView* v = this; v; v = v->parent)
        o += v->frame.LeftTop();
    return o;
}

void BView::MoveTo(BPoint where)
{
    if (!kit::IsFinite(where) || where == frame.LeftTop())
        return;
    if (canvas)
        Invalidate();
    frame.OffsetTo(where);
    FrameChanged(true, false);
}

void BView::MoveBy(float dx, float dy)
{
    MoveTo(frame.LeftTop() + BPoint(dx, dy));
}

void BView::ResizeTo(float width, float height)
{
    ResizeBy(width - frame.Width(), height - frame.Height());
}

void BView::ResizeBy(float dw, float dh)
{
    if (!std::isfinite(dw) || !std::isfinite(dh) || (dw == 0 && dh == 0))
        return;
    if (canvas)
        Invalidate();
    frame.right += dw;
    frame.bottom += dh;
    ResizeChildren(dw, dh);
    FrameChanged(false, true);
}

void BView::ResizeChildren(float dw, float dh)
{
    for (size_t i = 0; i < children.size(); ++i) {
        BView* c = children[i];
        uint32 m = c->resizingMode;
        BRect f = c->frame;
        BRect n(f.left + EdgeDelta((m >> 12) & 0xf, dw), f.top + EdgeDelta((m >> 8) & 0xf, dh),
            f.right + EdgeDelta((m >> 4) & 0xf, dw), f.bottom + EdgeDelta(m & 0xf, dh));
        if (n == f)
            continue;
        bool moved = n.LeftTop() != f.LeftTop();
        float cdw = n.Width() - f.Width(), cdh = n.Height() - f.Height();
        c->frame = n;
        if (cdw != 0 || cdh != 0)
            c->ResizeChildren(cdw, cdh);
        c->FrameChanged(moved, cdw != 0 || cdh != 0);
    }
}

void BView::FrameChanged(bool moved, bool resized)
{
    if (canvas) {
        canvas->TreeChanged();
        Invalidate();
    }
    if (!window || !(flags & B_FRAME_EVENTS))
        return;
    if (moved)
        FrameMoved(frame.LeftTop());
    if (resized)
        FrameResized(frame.Width(), frame.Height());
}

BPoint BView::ConvertToParent(BPoint p) const
{
    return p + frame.LeftTop();
}
BRect BView::ConvertToParent(BRect r) const
{
    return r.OffsetByCopy(frame.left, frame.top);
}
BPoint BView::ConvertFromParent(BPoint p) const
{
    return p - frame.LeftTop();
}
BRect BView::ConvertFromParent(BRect r) const
{
    return r.OffsetByCopy(-frame.left, -frame.top);
}
BPoint BView::ConvertToWindow(BPoint p) const
{
    return p + CanvasOrigin();
}
BRect BView::ConvertToWindow(BRect r) const
{
    BPoint o = CanvasOrigin();
    return r.OffsetByCopy(o.x, o.y);
}

BPoint BView::ConvertToScreen(BPoint p) const
{
    BPoint s = canvas ? canvas->ScreenOrigin() : B_ORIGIN;
    return p + CanvasOrigin() + s;
}

BRect BView::ConvertToScreen(BRect r) const
{
    BPoint o = ConvertToScreen(B_ORIGIN);
    return r.OffsetByCopy(o.x, o.y);
}

BPoint BView::ConvertFromScreen(BPoint p) const
{
    return p - ConvertToScreen(B_ORIGIN);
}

BRect BView::ConvertFromScreen(BRect r) const
{
    BPoint o = ConvertToScreen(B_ORIGIN);
    return r.OffsetByCopy(-o.x, -o.y);
}

void BView::Hide()
{
    if (hideLevel++ == 0 && canvas) {
        Invalidate();
        canvas->TreeChanged();
    }
}

void BView::Show()
{
    if (hideLevel == 0)
        return;
    if (--hideLevel == 0 && canvas) {
        canvas->TreeChanged();
        Invalidate();
    }
}

bool BView::IsHidden() const
{
    for (const BView* v = this; v; v = v->parent)
        if (v->hideLevel > 0)
            return true;
    return false;
}

const kit::SiblingIndex& BView::Children() const
{
    if (!childIndex)
        childIndex = std::make_unique<kit::SiblingIndex>();
    const uint32 generation = canvas ? canvas->Generation() : 0;
    if (childIndexGeneration == generation && generation != 0)
        return *childIndex;
    childIndexGeneration = generation;
    std::vector<kit::SiblingIndex::Entry> entries;
    entries.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const BView* c = children[i];
        c->order = int32(i);
        if (c->hideLevel == 0)
            entries.push_back({PixelRect(c->CanvasOrigin(), c->Bounds()), int32(i)});
    }
    childIndex->Build(std::move(entries));
    return *childIndex;
}

const kit::Region& BView::VisibleRegion() const
{
    if (!visible)
        visible = std::make_unique<kit::Region>();
    if (!canvas) {
        visible->MakeEmpty();
        return *visible;
    }
    if (visibleGeneration == canvas->Generation())
        return *visible;
    visibleGeneration = canvas->Generation();
    visible->MakeEmpty();
    if (IsHidden())
        return *visible;
    BPoint o = CanvasOrigin();
    kit::IRect r = PixelRect(o, Bounds());
    for (const BView* a = parent; a; a = a->parent)
        r = r.Intersect(PixelRect(a->CanvasOrigin(), a->Bounds()));
    visible->Set(r);
    if (visible->IsEmpty())
        return *visible;
    if (!children.empty())
        visible->Exclude(Children().Rects());
    // Views added later lie above: at every level, siblings after the branch.
    // A few are taken out one by one, narrowing the area to look at; many
    // pieces are taken out at once.
    constexpr size_t kOneByOne = 16;
    std::vector<kit::IRect> above;
    for (const BView* v = this; v->parent && !visible->IsEmpty(); v = v->parent) {
        const kit::SiblingIndex& siblings = v->parent->Children();
        kit::IRect area = visible->Frame();
        siblings.ForEachAbove(v->order, &area, [&](const kit::IRect& x) {
            if (above.empty() && visible->Rects().size() < kOneByOne) {
                visible->Exclude(x);
                area = visible->Frame();
            } else {
                above.push_back(x);
            }
        });
        visible->Exclude(above);
        above.clear();
    }
    return *visible;
}

// Hooks -----------------------------------------------------------------

void BView::AttachedToWindow()
{ }
void BView::AllAttached()
{ }
void BView::DetachedFromWindow()
{ }
void BView::AllDetached()
{ }
void BView::Draw(BRect)
{ }
void BView::Pulse()
{ }
void BView::FrameResized(float, float)
{ }
void BView::FrameMoved(BPoint)
{ }
void BView::MouseDown(BPoint)
{ }
void BView::MouseUp(BPoint)
{ }
void BView::MouseMoved(BPoint, uint32, const BMessage*)
{ }
void BView::KeyUp(const char*, int32)
{ }
void BView::WindowActivated(bool)
{ }

void BView::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && bytes && bytes[0] == B_TAB && window) {
        BView* next = kit::NextNavigable(this, (modifiers() & B_SHIFT_KEY) != 0);
        if (next && next != this)
            next->MakeFocus(true);
    }
}

void BView::MakeFocus(bool focus)
{
    if (!window || window->IsOffscreen())
        return;
    if (focus) {
        BView* old = window->CurrentFocus();
        if (old == this)
            return;
        window->SetFocusView(this);
        if (old)
            old->MakeFocus(false);
        if (kit::AccessibleSink* sink = kit::CurrentAccessibleSink())
            sink->FocusChanged(window, {this});
    } else if (window->CurrentFocus() == this) {
        window->SetFocusView(nullptr);
    }
}

bool BView::IsFocus() const
{
    return window && window->CurrentFocus() == this;
}

void BView::MessageReceived(BMessage* message)
{
    // A wheel turned over a part of a view (a header, a handle) belongs to
    // the view that holds it.
    if (message->what == B_MOUSE_WHEEL_CHANGED && parent != nullptr) {
        parent->MessageReceived(message);
        return;
    }
    BHandler::MessageReceived(message);
}

// State -----------------------------------------------------------------

void BView::SetFont(const BFont* f, uint32 mask)
{
    if (f)
        font.Apply(*f, mask);
}

void BView::GetFont(BFont* f) const
{
    if (f)
        *f = font;
}

void BView::SetFontSize(float size)
{
    font.SetSize(size);
}

float BView::StringWidth(const char* text) const
{
    return font.StringWidth(text);
}

float BView::StringWidth(const char* text, int32 length) const
{
    return font.StringWidth(text, length);
}

void BView::GetFontHeight(font_height* height) const
{
    font.GetHeight(height);
}

namespace kit {

BView* NextNavigable(BView* from, bool backward)
{
    BWindow* w = from ? from->Window() : nullptr;
    if (!w || !w->MainCanvas())
        return nullptr;
    std::vector<BView*> order;
    struct Walk
    {
        static void Collect(BView* v, std::vector<BView*>& out)
        {
            if (v->IsHidden())
                return;
            if (v->Flags() & B_NAVIGABLE)
                out.push_back(v);
            for (int32 i = 0; i < v->CountChildren(); ++i)
                Collect(v->ChildAt(i), out);
        }
    };
    Walk::Collect(w->MainCanvas()->Root(), order);
    if (order.empty())
        return nullptr;
    auto it = std::find(order.begin(), order.end(), from);
    if (it == order.end())
        return backward ? order.back() : order.front();
    size_t i = size_t(it - order.begin());
    size_t n = order.size();
    return order[backward ? (i + n - 1) % n : (i + 1) % n];
}

} // namespace kit
