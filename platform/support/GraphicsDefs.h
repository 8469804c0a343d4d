// Colours, patterns, drawing modes and pixel formats of the drawing API.
#pragma once

#include "support/SupportDefs.h"

struct rgb_color
{
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    constexpr bool operator==(const rgb_color&) const = default;
};

// The view colour that tells the kit not to fill a view before it draws.
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};

// An 8 x 8 bit mask: a set bit paints the high colour, a clear bit the low colour.
struct pattern
{
    uint8 data[8];

    constexpr bool operator==(const pattern&) const = default;
};

inline constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
inline constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

enum drawing_mode {
    B_OP_COPY,
    B_OP_OVER,
    B_OP_ERASE,
    B_OP_INVERT,
    B_OP_ADD,
    B_OP_SUBTRACT,
    B_OP_BLEND,
    B_OP_MIN,
    B_OP_MAX,
    B_OP_SELECT,
    B_OP_ALPHA,
};

enum color_space {
    B_NO_COLOR_SPACE = 0x0000,
    B_RGB32 = 0x0008,  // 8:8:8:8 bytes B, G, R, unused
    B_RGBA32 = 0x2008, // 8:8:8:8 bytes B, G, R, A
    B_RGB32_BIG = 0x1008,
    B_CMAP8 = 0x0004,
    B_GRAY8 = 0x0002,
};
