// kit::Painter draws into one pixel buffer (a window's back buffer, a popup's
// or a bitmap's pixels) by the kit's pixel rules: inclusive rectangles, lines
// one pixel wide with both ends, no antialiasing but for text.
#pragma once

#include "server/Region.h"
#include "support/GraphicsDefs.h"

#include <memory>
#include <string_view>

// A font as the painter needs it: what BFont holds. The names are views of
// the caller's storage and are read only during the call they are passed to.
struct BFontSpec
{
    std::string_view family;
    std::string_view style;
    float size = 12;
};

namespace kit {

using FontSpec = BFontSpec;

class Painter
{
public:
    // Owns its pixels, opaque white.
    Painter(int width, int height);
    // Draws into pixels owned by someone else (B_RGB32 layout, 4 bytes a
    // pixel); withAlpha keeps the fourth byte as alpha (B_RGBA32).
    Painter(uint8* bits, int width, int height, int bytesPerRow, bool withAlpha);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int Width() const;
    int Height() const;
    int BytesPerRow() const;
    uint8* Bits();
    const uint8* Bits() const;
    // A new size; the old content stays at the top left, new parts are white.
    void Resize(int width, int height);

    // Later drawing only touches pixels of the clip; an empty region draws
    // nothing.
    void SetClip(const Region& clip);

    // What was drawn since the last TakeChanged, in buffer pixels.
    Region TakeChanged();
    const Region& Changed() const;
    void MarkChanged(const IRect& r);

    void FillRect(const IRect& r, rgb_color high, rgb_color low, const pattern& p);
    void StrokeLine(
        int x0, int y0, int x1, int y1, rgb_color high, rgb_color low, const pattern& p);
    // The ellipse inscribed in the inclusive rectangle r.
    void FillEllipse(const IRect& r, rgb_color high, rgb_color low, const pattern& p);
    void StrokeEllipse(const IRect& r, rgb_color high, rgb_color low, const pattern& p);
    void FillRoundRect(
        const IRect& r, float rx, float ry, rgb_color high, rgb_color low, const pattern& p);
    void StrokeRoundRect(
        const IRect& r, float rx, float ry, rgb_color high, rgb_color low, const pattern& p);
    // Pixel centres inside the polygon (vertices in pixel coordinates).
    void FillPolygon(const float* xy, int count, rgb_color high, rgb_color low, const pattern& p);

    // Draws a line of text with its baseline's left end at (x, y); copy
    // blends the antialiased edges over the low colour instead of what is
    // there. Returns the advance (the logical width).
    float DrawText(const FontSpec& font, const char* text, int length, int x, int y, rgb_color high,
        rgb_color low, bool copy);

    // Copies src's rectangle s to (dx, dy), scaled when dw x dh differ.
    // blend: src's alpha blends (B_OP_ALPHA); else the pixels are copied.
    void DrawPainter(const Painter& src, const IRect& s, const IRect& d, bool blend);

    rgb_color Pixel(int x, int y) const;
    // Makes the pixels current for a reader (Bits, another painter).
    void Flush() const;
    bool WritePng(const char* path) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace kit
