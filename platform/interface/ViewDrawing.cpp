// BView's drawing calls: coordinates go to the canvas by the view's origin,
// then to pixels by floor(v + 0.5), then to device pixels by the canvas's
// scale (whole point cells, so that edges stay crisp).
#include "app/Looper.h"
#include "interface/Bitmap.h"
#include "interface/Canvas.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/Server.h"
#include "support/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using kit::IsFinite;
using kit::PixelRect;

// Rejects non-finite and inverted rectangles. Callers test it ahead of Prepare(), so a bad
// rectangle returns before the canvas is touched. Edges are inclusive: a rectangle with left equal
// to right is still one pixel wide.
bool Usable(const BRect& r)
{
    return IsFinite(r) && r.IsValid();
}

// A rectangle of point pixels in the canvas, as device pixels.
kit::IRect Device(const kit::Canvas* c, BPoint o, const BRect& r)
{
    // The origin is added before rounding, not after. With origin 0.25 and left 0.25 the sum 0.5
    // gives pixel 1, while rounding each part alone would give 0.
    return c->Map().Rect({kit::Px(o.x + r.left), kit::Px(o.y + r.top), kit::Px(o.x + r.right),
        kit::Px(o.y + r.bottom)});
}

// A slanted line at a scale other than 1: each point pixel of the line is
// one cell, as the line looks at scale 1 blown up by nearest neighbour.
void CellLine(kit::Painter& pt, const kit::DeviceMap& m, int x0, int y0, int x1, int y1,
    rgb_color high, rgb_color low, const pattern& p)
{
    // Bresenham's algorithm with one error term for both axes, which is why dy is kept negative.
    // From (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2; the cells painted are (0,0),
    // (1,0), (2,1) and (3,1).
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        pt.FillRect(m.Rect({x0, y0, x0, y0}), high, low, p);
        // Tested after painting, so the end cell is included and a line of no length still paints
        // one cell.
        if (x0 == x1 && y0 == y1)
            return;
        // Taken once, before either step changes err, so both tests judge the same position; when
        // both pass, the step is diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

} // namespace

// Must succeed before a call paints. Callers read canvas->Map() only afterwards, because the
// bitmap may be told to follow a new scale here. Returns false without a canvas, otherwise
// whatever UseClip reports.
bool BView::Prepare() const
{
    if (!canvas)
        return false;
    // InOwnThread() is also false until the window's thread has been started, so drawing before
    // the first Show counts as outside drawing too.
    if (window && !window->InOwnThread())
        canvas->DrawnFromOutside();
    if (BBitmap* b = canvas->OwnerBitmap(); b && b->Map().scale != kit::KnownScale())
        b->FollowScale();
    return canvas->UseClip(this);
}

// The colours a pattern paints with in the view's mode: B_OP_ERASE paints
// the low colour where the pattern would paint the high one.
#define KIT_COLORS (mode == B_OP_ERASE ? low : high), low

void BView::FillRect(BRect r, pattern p)
{
    if (!Usable(r) || !Prepare())
        return;
    canvas->GetPainter().FillRect(Device(canvas, CanvasOrigin(), r), KIT_COLORS, p);
}

void BView::StrokeRect(BRect r, pattern p)
{
    if (!Usable(r) || !Prepare())
        return;
    BPoint o = CanvasOrigin();
    const kit::IRect px = PixelRect(o, r);
    const int l = px.l, t = px.t, rr = px.r, b = px.b;
    kit::Painter& pt = canvas->GetPainter();
    const kit::DeviceMap& m = canvas->Map();
    // Under three pixels in either direction there is no inside to leave open, and the sides below
    // would be inverted: with t = 0 and b = 1 they would run from 1 to 0. The whole rectangle is
    // filled instead.
    if (rr - l < 2 || b - t < 2) {
        pt.FillRect(m.Rect({l, t, rr, b}), KIT_COLORS, p);
        return;
    }
    pt.FillRect(m.Rect({l, t, rr, t}), KIT_COLORS, p);
    pt.FillRect(m.Rect({l, b, rr, b}), KIT_COLORS, p);
    // The sides start one pixel in from the top and bottom edges, so no corner is painted twice.
    // With t = 0 and b = 9 they cover 1 to 8.
    pt.FillRect(m.Rect({l, t + 1, l, b - 1}), KIT_COLORS, p);
    pt.FillRect(m.Rect({rr, t + 1, rr, b - 1}), KIT_COLORS, p);
}

// Draws from the pen and leaves the pen at the end point, so repeated calls form a connected path.
// The pen is passed by value, so moving it in the other overload does not disturb the start point.
void BView::StrokeLine(BPoint to, pattern p)
{
    StrokeLine(pen, to, p);
}

void BView::StrokeLine(BPoint from, BPoint to, pattern p)
{
    if (!IsFinite(from) || !IsFinite(to))
        return;
    // Moved before Prepare(), so the pen follows the path even when nothing can be drawn. Points
    // that are not finite leave it where it was.
    pen = to;
    if (!Prepare())
        return;
    BPoint o = CanvasOrigin();
    const int x0 = kit::Px(o.x + from.x), y0 = kit::Px(o.y + from.y);
    const int x1 = kit::Px(o.x + to.x), y1 = kit::Px(o.y + to.y);
    const kit::DeviceMap& m = canvas->Map();
    // At scale 1 the painter draws the line itself. At other scales a straight line becomes a
    // single rectangle, its ends sorted because a line may run right to left or upwards, and a
    // slanted one goes cell by cell.
    if (m.Identity())
        canvas->GetPainter().StrokeLine(x0, y0, x1, y1, KIT_COLORS, p);
    else if (x0 == x1 || y0 == y1)
        canvas->GetPainter().FillRect(
            m.Rect({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}),
            KIT_COLORS, p);
    else
        CellLine(canvas->GetPainter(), m, x0, y0, x1, y1, KIT_COLORS, p);
}

void BView::FillEllipse(BRect r, pattern p)
{
    if (!Usable(r) || !Prepare())
        return;
    canvas->GetPainter().FillEllipse(Device(canvas, CanvasOrigin(), r), KIT_COLORS, p);
}

void BView::StrokeEllipse(BRect r, pattern p)
{
    if (!Usable(r) || !Prepare())
        return;
    canvas->GetPainter().StrokeEllipse(Device(canvas, CanvasOrigin(), r), KIT_COLORS, p);
}

void BView::FillRoundRect(BRect r, float rx, float ry, pattern p)
{
    if (!Usable(r) || !std::isfinite(rx) || !std::isfinite(ry) || !Prepare())
        return;
    // The painter works in device pixels, so the radii are scaled along with the rectangle: a
    // radius of 4 at scale 2 becomes 8.
    const float k = canvas->Map().scale;
    canvas->GetPainter().FillRoundRect(
        Device(canvas, CanvasOrigin(), r), rx * k, ry * k, KIT_COLORS, p);
}

void BView::StrokeRoundRect(BRect r, float rx, float ry, pattern p)
{
    if (!Usable(r) || !std::isfinite(rx) || !std::isfinite(ry) || !Prepare())
        return;
    const float k = canvas->Map().scale;
    canvas->GetPainter().StrokeRoundRect(
        Device(canvas, CanvasOrigin(), r), rx * k, ry * k, KIT_COLORS, p);
}

void BView::FillPolygon(const BPoint* points, int32 count, pattern p)
{
    if (!points || count < 3 || count > 100000 || !Prepare())
        return;
    BPoint o = CanvasOrigin();
    // Each vertex is rounded to a point pixel, then moved to the middle of that pixel's device
    // cell. Pixel 3 at scale 2 gives 3.5 * 2 - 0.5 = 6.5, midway between device pixels 6 and 7; at
    // scale 1 it stays 3.
    const float k = canvas->Map().scale;
    std::vector<float> xy(size_t(count) * 2);
    for (int32 i = 0; i < count; ++i) {
        // One bad vertex drops the whole polygon; nothing has been painted yet.
        if (!IsFinite(points[i]))
            return;
        // A vertex at a pixel's centre stays at its cell's centre.
        xy[2 * i] = (float(kit::Px(o.x + points[i].x)) + 0.5f) * k - 0.5f;
        xy[2 * i + 1] = (float(kit::Px(o.y + points[i].y)) + 0.5f) * k - 0.5f;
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
    // Text that cannot be drawn still advances the pen by its measured width, so code that places
    // later text from the pen keeps working.
    if (!Prepare()) {
        pen.x += font.StringWidth(text, length);
        return;
    }
    BPoint o = CanvasOrigin();
    const kit::DeviceMap& m = canvas->Map();
    kit::FontSpec spec = font.Spec();
    // Only this copy of the font is scaled. Size 12 at scale 2 is drawn at 24, and an advance of
    // 60 device pixels moves the pen by 30 points. The pen keeps its fraction, since rounding
    // applies only to the position handed to the painter.
    spec.size *= m.scale;
    float advance = canvas->GetPainter().DrawText(spec, text, length, m.Lo(kit::Px(o.x + pen.x)),
        m.Lo(kit::Px(o.y + pen.y)), high, low, mode == B_OP_COPY);
    pen.x += advance / m.scale;
}

void BView::DrawString(const char* text, escapement_delta* delta)
{
    DrawText(text, text ? int32(std::strlen(text)) : 0, delta);
}

// The pen moves to the given place even when the text is null or empty.
void BView::DrawString(const char* text, BPoint where, escapement_delta* delta)
{
    pen = where;
    DrawString(text, delta);
}

void BView::DrawString(const char* text, int32 length, escapement_delta* delta)
{
    if (!text)
        return;
    // The length is only an upper limit: 10 with "abc" draws 3 bytes, and a negative length draws
    // nothing.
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
    // Source coordinates are relative to the bitmap's bounds, so its left top is subtracted first:
    // with bounds starting at 10, a source left of 12 is pixel 2. The bitmap's own map is used
    // here, as its scale may differ from the canvas's.
    kit::IRect s = bitmap->Map().Rect(PixelRect(BPoint(-b.left, -b.top), src));
    s = s.Intersect({0, 0, sp->Width() - 1, sp->Height() - 1});
    kit::IRect d = Device(canvas, CanvasOrigin(), dst);
    // Alpha counts only when the view's mode asks for it and the bitmap's format carries it.
    bool blend = mode == B_OP_ALPHA && bitmap->ColorSpace() == B_RGBA32;
    canvas->GetPainter().DrawPainter(*sp, s, d, blend);
}

void BView::Sync() const
{
    if (!canvas)
        return;
    // A bitmap canvas has no display to wait for, so flushing its painter is enough. Otherwise the
    // window presents its canvas and makes a round trip to the server.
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
    // Without a server the position stays at the screen's origin and no button is down.
    if (kit::Server* s = kit::Server::Current())
        s->GetMouse(&screen, &b);
    if (where) {
        const kit::DeviceMap m{kit::KnownScale()};
        *where = ConvertFromScreen(BPoint(m.Cell(int(screen.x)), m.Cell(int(screen.y))));
    }
    if (buttons)
        *buttons = b;
}

// Font state ------------------------------------------------------------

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
    // Measured with the view's unscaled font, so the result is independent of the canvas's scale.
    font.GetHeight(height);
}
