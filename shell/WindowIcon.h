// The program's icons: XPM data from the edition's resources turned into
// the 32-bit pixels a window's icon takes.
#pragma once

#include "support/SupportDefs.h"

#include <vector>

class BWindow;
struct AppResources;

// 0xAARRGGBB pixels of an icon, row by row.
struct IconPixels
{
    int32 width = 0;
    int32 height = 0;
    std::vector<uint32> argb;
};

// Reads XPM data with one character per pixel and #RRGGBB (or "None")
// colours. Malformed data gives an empty icon (width and height 0).
IconPixels ReadXpm(const char* const* xpm);

// Gives window the resources' icon in every size they hold (16, 32, 48 and
// 64 pixels); a size missing or malformed is left out.
void SetWindowIcon(BWindow* window, const AppResources& resources);
