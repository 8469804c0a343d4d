// The painter's shapes: rectangles, lines, ellipses, round rectangles and
// polygons, solid or in 8 x 8 patterns, without antialiasing.
#include "server/PainterImpl.h"

namespace kit {

// cairo ties a source to the transform in force when it is set, so this is called after Ellipse
// and RoundRect have restored theirs. The tile then starts at the buffer's origin, and patterns of
// neighbouring shapes join without a seam.
void Painter::Impl::SetSource(rgb_color high, rgb_color low, const pattern& p)
{
    if (p == B_SOLID_HIGH) {
        SetColor(cr.get(), high);
        return;
    }
    if (p == B_SOLID_LOW) {
        SetColor(cr.get(), low);
        return;
    }
    const CairoSurface tile(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8));
    cairo_surface_flush(tile.get());
    uint8* data = cairo_image_surface_get_data(tile.get());
    int stride = cairo_image_surface_get_stride(tile.get());
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        // The top bit is the leftmost pixel: a row byte of 0xC0 gives columns 0 and 1 the high
        // colour and the other six the low one.
        for (int x = 0; x < 8; ++x)
            row[x] = OpaquePixel((p.data[y] & (0x80 >> x)) ? high : low);
    }
    cairo_surface_mark_dirty(tile.get());
    const CairoPattern pat(cairo_pattern_create_for_surface(tile.get()));
    cairo_pattern_set_extend(pat.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pat.get(), CAIRO_FILTER_NEAREST);
    // The context keeps a reference to the pattern, and the pattern one to the tile, so both
    // handles may go when this returns.
    cairo_set_source(cr.get(), pat.get());
}

// Only adds to the path: a unit circle stretched by the radii. The new sub-path keeps a second
// ellipse from being joined to the first by a line.
void Painter::Impl::Ellipse(double cx, double cy, double rx, double ry)
{
    if (rx <= 0 || ry <= 0)
        return;
    cairo_save(cr.get());
    cairo_translate(cr.get(), cx, cy);
    cairo_scale(cr.get(), rx, ry);
    cairo_new_sub_path(cr.get());
    cairo_arc(cr.get(), 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr.get());
    cairo_restore(cr.get());
}

void Painter::Impl::RoundRect(double l, double t, double w, double h, double rx, double ry)
{
    // Radii over half a side are cut so that the corners at most meet: on a rectangle 10 wide, rx
    // 8 becomes 5. A radius of 0 or less gives square corners.
    rx = std::clamp(rx, 0.0, w / 2);
    ry = std::clamp(ry, 0.0, h / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr.get(), l, t, w, h);
        return;
    }
    auto corner = [&](double cx, double cy, double a0) {
        cairo_save(cr.get());
        cairo_translate(cr.get(), cx, cy);
        cairo_scale(cr.get(), rx, ry);
        cairo_arc(cr.get(), 0, 0, 1, a0, a0 + M_PI / 2);
        cairo_restore(cr.get());
    };
    // Clockwise from the top right: cairo_arc joins each corner to the one before by a straight
    // side, and closing the path adds the top.
    cairo_new_sub_path(cr.get());
    corner(l + w - rx, t + ry, -M_PI / 2);
    corner(l + w - rx, t + h - ry, 0);
    corner(l + rx, t + h - ry, M_PI / 2);
    corner(l + rx, t + ry, M_PI);
    cairo_close_path(cr.get());
}

void Painter::FillRect(const IRect& r, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    if (!impl->withAlpha && (p == B_SOLID_HIGH || p == B_SOLID_LOW)) {
        const rgb_color c = p == B_SOLID_HIGH ? high : low;
        impl->Settle();
        // A held fill is not marked yet; WriteHeld or LayOverHeld does that. Any earlier one was
        // settled above, so at most one waits. lastLine stays, as the text to come may match it.
        if (!impl->external && !impl->bitsShared) {
            impl->heldFill = {true, r, c};
            return;
        }
        impl->lastLine.valid = false;
        impl->FillSolid(r, c);
    } else {
        impl->Touch();
        impl->SetSource(high, low, p);
        impl->Rect(r);
        cairo_fill(impl->cr.get());
    }
    impl->Mark(r);
}

void Painter::StrokeLine(
    int x0, int y0, int x1, int y1, rgb_color high, rgb_color low, const pattern& p)
{
    if (impl->clipNothing)
        return;
    cairo_t* cr = impl->cr.get();
    IRect box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    // Level and upright lines, single points too, are plain rectangles and so can take FillRect's
    // direct path and be held back.
    if (x0 == x1 || y0 == y1) {
        FillRect(box, high, low, p);
        return;
    }
    // Bresenham; each run of pixels on one row (or column) becomes a filled
    // rectangle, so both end points are in and nothing is added.
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    bool xMajor = dx >= dy;
    int x = x0, y = y0;
    int runStartX = x, runStartY = y;
    // The sign of err tells whether the shorter axis steps. From (0, 0) to (5, 2) it starts at 2 *
    // 2 - 5 = -1 and reads -1, 3, -3, 1, -5 over the five steps, giving columns 0 to 1, 2 to 3 and
    // 4 to 5 on rows 0, 1 and 2.
    int err = xMajor ? 2 * dy - dx : 2 * dx - dy;
    int steps = xMajor ? dx : dy;
    auto flush = [&](int ex, int ey) {
        cairo_rectangle(cr, std::min(runStartX, ex), std::min(runStartY, ey),
            std::abs(ex - runStartX) + 1, std::abs(ey - runStartY) + 1);
    };
    impl->Touch();
    cairo_new_path(cr);
    for (int i = 0; i < steps; ++i) {
        int px = x, py = y;
        bool minorStep = err >= 0; // a tie steps, as the textbook form does
        if (xMajor) {
            x += sx;
            if (minorStep) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
        } else {
            y += sy;
            if (minorStep) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
        }
        if (minorStep) {
            flush(px, py);
            runStartX = x;
            runStartY = y;
        }
    }
    flush(x, y);
    impl->SetSource(high, low, p);
    cairo_fill(cr);
    impl->Mark(box);
}

void Painter::FillEllipse(const IRect& r, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    impl->Touch();
    cairo_new_path(impl->cr.get());
    // Inclusive edges end one further on in the path: columns 2 to 5 give centre 4 and radius 2,
    // so the ellipse runs from 2 to 6.
    impl->Ellipse((r.l + r.r + 1) / 2.0, (r.t + r.b + 1) / 2.0, r.Width() / 2.0, r.Height() / 2.0);
    impl->SetSource(high, low, p);
    cairo_fill(impl->cr.get());
    impl->Mark(r);
}

void Painter::StrokeEllipse(const IRect& r, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    // With a side of 2 or less the inner ellipse would have no radius left, so the whole shape is
    // outline.
    if (r.Width() <= 2 || r.Height() <= 2) {
        FillEllipse(r, high, low, p);
        return;
    }
    cairo_t* cr = impl->cr.get();
    double cx = (r.l + r.r + 1) / 2.0, cy = (r.t + r.b + 1) / 2.0;
    impl->Touch();
    cairo_new_path(cr);
    impl->Ellipse(cx, cy, r.Width() / 2.0, r.Height() / 2.0);
    impl->Ellipse(cx, cy, r.Width() / 2.0 - 1, r.Height() / 2.0 - 1);
    // Even-odd leaves the inner ellipse out and paints the ring between the two. The rule is
    // context state, so the winding rule set by Attach is put back for later shapes.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    impl->SetSource(high, low, p);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    impl->Mark(r);
}

void Painter::FillRoundRect(
    const IRect& r, float rx, float ry, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    impl->Touch();
    cairo_new_path(impl->cr.get());
    impl->RoundRect(r.l, r.t, r.Width(), r.Height(), rx, ry);
    impl->SetSource(high, low, p);
    cairo_fill(impl->cr.get());
    impl->Mark(r);
}

void Painter::StrokeRoundRect(
    const IRect& r, float rx, float ry, rgb_color high, rgb_color low, const pattern& p)
{
    if (r.IsEmpty() || impl->clipNothing)
        return;
    if (r.Width() <= 2 || r.Height() <= 2) {
        FillRect(r, high, low, p);
        return;
    }
    cairo_t* cr = impl->cr.get();
    impl->Touch();
    cairo_new_path(cr);
    impl->RoundRect(r.l, r.t, r.Width(), r.Height(), rx, ry);
    // One pixel in on every side with radii one smaller, so the straight sides are one pixel wide.
    // A radius of 1 or less leaves the inner corners square.
    impl->RoundRect(r.l + 1, r.t + 1, r.Width() - 2, r.Height() - 2, rx - 1, ry - 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    impl->SetSource(high, low, p);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    impl->Mark(r);
}

void Painter::FillPolygon(
    const float* xy, int count, rgb_color high, rgb_color low, const pattern& p)
{
    if (count < 3 || impl->clipNothing)
        return;
    cairo_t* cr = impl->cr.get();
    impl->Touch();
    cairo_new_path(cr);
    IRect box{int(std::floor(xy[0])), int(std::floor(xy[1])), int(std::floor(xy[0])),
        int(std::floor(xy[1]))};
    for (int i = 0; i < count; ++i) {
        float x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        // Vertices on pixel centres: a pixel is in when its centre is.
        if (i == 0)
            cairo_move_to(cr, x + 0.5, y + 0.5);
        else
            cairo_line_to(cr, x + 0.5, y + 0.5);
        // The path is shifted by half a pixel, but the box counts whole pixels: a vertex at 2.5
        // takes in both 2 and 3.
        box = box.Union(
            {int(std::floor(x)), int(std::floor(y)), int(std::ceil(x)), int(std::ceil(y))});
    }
    cairo_close_path(cr);
    impl->SetSource(high, low, p);
    cairo_fill(cr);
    impl->Mark(box);
}

} // namespace kit
