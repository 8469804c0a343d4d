// BView's drawing calls: coordinates go to the canvas by the view's origin,
// then to pixels by floor(v + 0.5).
#include "app/Looper.h"
#include "interface/Bitmap.h"
#include "interface/Canvas.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/Server.h"
#include "support/Pixels.h"

#include <cmath>
#include <cstring>

namespace {

using kit::IsFinite;
using kit::PixelRect;

bool Usable(const BRect& r)
{
    return IsFinite(r) && r.IsValid();
}

} // namespace

bool BView::Prepare() const
{
    if (!canvas)
        return false;
    if (window && !window->InOwnThread())
        canvas->DrawnFromOutside();
    return canvas->UseClip(this);
}

// The colours a pattern paints with in the view's mode: B_OP_ERASE paints
// the low colour where the pattern would paint the high one.
#define KIT_COLORS (mode == B_OP_ERASE ? low : high), low

void BView::FillRect(BRect r, pattern p)
{
    if (!Usable(r) || !Prepare())
        return;
    BPoint o = CanvasOrigin();
    canvas->GetPainter().FillRect(PixelRect(o, r), KIT_COLORS, p);
}

void BView::StrokeRect(BRect r, pattern p)
{
    if (!Usable(r) || !Prepare())
        return;
    BPoint o = CanvasOrigin();
    const kit::IRect px = PixelRect(o, r);
    const int l = px.l, t = px.t, rr = px.r, b = px.b;
    kit::Painter& pt = canvas->GetPainter();
    if (rr - l < 2 || b - t < 2) {
        pt.FillRect({l, t, rr, b}, KIT_COLORS, p);
        return;
    }
    pt.FillRect({l, t, rr, t}, KIT_COLORS, p);
    pt.FillRect({l, b, rr, b}, KIT_COLORS, p);
    pt.FillRect({l, t + 1, l, b - 1}, KIT_COLORS, p);
    pt.FillRect({rr, t + 1, rr, b - 1}, KIT_COLORS, p);
}

void BView::StrokeLine(BPoint to, pattern p)
{
    StrokeLine(pen, to, p);
}

void BView::StrokeLine(BPoint from, BPoint to, pattern p)
{
    if (!IsFinite(from) || !IsFinite(to))
        return;
    pen = to;
    if (!Prepare())
        return;
    BPoint o = CanvasOrigin();
    canvas->GetPainter().StrokeLine(kit::Px(o.x + from.x), kit::Px(o.y + from.y),
        kit::Px(o.x + to.x), kit::Px(o.y + to.y), KIT_COLORS, p);
}

void BView::FillEllipse(BRect r, pattern p)
{
    if (!Usable(r) || !Prepare())
        return;
    BPoint o = CanvasOrigin();
    canvas->GetPainter().FillEllipse(PixelRect(o, r), KIT_COLORS, p);
}

void BView::StrokeEllipse(BRect r, pattern p)
{
    if (!Usable(r) || !Prepare())
        return;
    BPoint o = CanvasOrigin();
    canvas->GetPainter().StrokeEllipse(PixelRect(o, r), KIT_COLORS, p);
}

void BView::FillRoundRect(BRect r, float rx, float ry, pattern p)
{
    if (!Usable(r) || !std::isfinite(rx) || !std::isfinite(ry) || !Prepare())
        return;
    BPoint o = CanvasOrigin();
    canvas->GetPainter().FillRoundRect(PixelRect(o, r), rx, ry, KIT_COLORS, p);
}

void BView::StrokeRoundRect(BRect r, float rx, float ry, pattern p)
{
    if (!Usable(r) || !std::isfinite(rx) || !std::isfinite(ry) || !Prepare())
        return;
    BPoint o = CanvasOrigin();
    canvas->GetPainter().StrokeRoundRect(PixelRect(o, r), rx, ry, KIT_COLORS, p);
}

void BView::FillPolygon(const BPoint* points, int32 count, pattern p)
{
    if (!points || count < 3 || count > 100000 || !Prepare())
        return;
    BPoint o = CanvasOrigin();
    std::vector<float> xy(size_t(count) * 2);
    for (int32 i = 0; i < count; ++i) {
        if (!IsFinite(points[i]))
            return;
        xy[2 * i] = float(kit::Px(o.x + points[i].x));
        xy[2 * i + 1] = float(kit::Px(o.y + points[i].y));
    }
    canvas->GetPainter().FillPolygon(xy.data(), count, KIT_COLORS, p);
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
    BPoint pts[3] = {a, b, c};
    FillPolygon(pts, 3, p);
}

#undef KIT_COLORS

void BView::DrawText(const char* text, int32 length, escapement_delta*)
{
    if (!text || length <= 0 || !IsFinite(pen))
        return;
    if (!Prepare()) {
        pen.x += font.StringWidth(text, length);
        return;
    }
    BPoint o = CanvasOrigin();
    float advance = canvas->GetPainter().DrawText(font.Spec(), text, length, kit::Px(o.x + pen.x),
        kit::Px(o.y + pen.y), high, low, mode == B_OP_COPY);
    pen.x += advance;
}

void BView::DrawString(const char* text, escapement_delta* delta)
{
    DrawText(text, text ? int32(std::strlen(text)) : 0, delta);
}

void BView::DrawString(const char* text, BPoint where, escapement_delta* delta)
{
    pen = where;
    DrawString(text, delta);
}

void BView::DrawString(const char* text, int32 length, escapement_delta* delta)
{
    if (!text)
        return;
    DrawText(text, int32(strnlen(text, length < 0 ? 0 : size_t(length))), delta);
}

void BView::DrawString(const char* text, int32 length, BPoint where, escapement_delta* delta)
{
    pen = where;
    DrawString(text, length, delta);
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
    DrawBitmap(bitmap, B_ORIGIN);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
    if (!bitmap || !bitmap->IsValid())
        return;
    BRect b = bitmap->Bounds();
    DrawBitmap(bitmap, b, b.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect src, BRect dst)
{
    if (!bitmap || !bitmap->IsValid() || !Usable(src) || !Usable(dst) || !Prepare())
        return;
    kit::Painter* sp = bitmap->GetPainter();
    if (!sp || sp == &canvas->GetPainter())
        return;
    BRect b = bitmap->Bounds();
    kit::IRect s = PixelRect(BPoint(-b.left, -b.top), src);
    s = s.Intersect({0, 0, sp->Width() - 1, sp->Height() - 1});
    BPoint o = CanvasOrigin();
    kit::IRect d = PixelRect(o, dst);
    bool blend = mode == B_OP_ALPHA && bitmap->ColorSpace() == B_RGBA32;
    canvas->GetPainter().DrawPainter(*sp, s, d, blend);
}

void BView::Sync() const
{
    if (!canvas)
        return;
    if (canvas->GetKind() == kit::Canvas::Kind::Bitmap) {
        canvas->GetPainter().Flush();
        return;
    }
    if (window)
        window->Sync();
}

void BView::Flush() const
{
    if (canvas && canvas->GetKind() != kit::Canvas::Kind::Bitmap && window)
        window->Flush();
}

void BView::Invalidate(BRect r)
{
    if (!canvas || !Usable(r))
        return;
    BPoint o = CanvasOrigin();
    kit::IRect ir = PixelRect(o, r);
    // Only the part on the view: a child cannot ask its parent to redraw.
    ir = ir.Intersect(
        VisibleRegion().Frame().Union(PixelRect(o, BRect(0, 0, frame.Width(), frame.Height()))));
    canvas->Invalidate(ir);
}

void BView::Invalidate()
{
    Invalidate(Bounds());
}

void BView::GetMouse(BPoint* where, uint32* buttons, bool)
{
    BPoint screen;
    uint32 b = 0;
    if (kit::Server* s = kit::Server::Current())
        s->GetMouse(&screen, &b);
    if (where)
        *where = ConvertFromScreen(screen);
    if (buttons)
        *buttons = b;
}

status_t BView::SetMouseEventMask(uint32, uint32)
{
    return B_OK;
}
