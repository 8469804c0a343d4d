/*
 * Parses XPM text into ARGB pixels and hands each usable size to a window. SetWindowIcon passes
 * the resources through ReadXpm one by one, which builds a palette with ReadColor and then looks
 * up each pixel in it. A malformed image comes back with width 0 and is skipped without stopping
 * the sizes after it.
 */
#include "WindowIcon.h"

#include "ShellEdition.h"

#include "interface/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Icons are small; anything larger is not one of ours.
constexpr int32 kMaxIconSide = 256;

// The text must not be empty, since the search starts after the pixel's character, which may
// itself be a blank. "#FF8000" gives 0xFFFF8000, fully opaque; "None" gives 0, fully transparent.
bool ReadColor(const char* text, uint32* argb)
{
    // "<char> c #RRGGBB" or "<char> c None"
    const char* key = std::strstr(text + 1, " c ");
    if (key == nullptr)
        return false;
    const char* value = key + 3;
    while (*value == ' ')
        value++;
    if (std::strcmp(value, "None") == 0) {
        *argb = 0;
        return true;
    }
    if (value[0] != '#' || std::strlen(value) != 7)
        return false;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(value + 1, &end, 16);
    if (*end != '\0')
        return false;
    *argb = 0xFF000000u | static_cast<uint32>(rgb);
    return true;
}

} // namespace

IconPixels ReadXpm(const char* const* xpm)
{
    IconPixels icon;
    if (xpm == nullptr || xpm[0] == nullptr)
        return icon;
    int width = 0, height = 0, colors = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colors, &perPixel) != 4)
        return icon;
    if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide || colors <= 0
        || colors > 256 || perPixel != 1)
        return icon;

    uint32 palette[256] = {};
    // Tells a character defined as None, whose palette entry is also 0, from one never defined.
    bool known[256] = {};
    for (int i = 0; i < colors; i++) {
        const char* line = xpm[1 + i];
        uint32 argb = 0;
        if (line == nullptr || line[0] == '\0' || !ReadColor(line, &argb))
            return icon;
        const unsigned char key = static_cast<unsigned char>(line[0]);
        palette[key] = argb;
        known[key] = true;
    }

    std::vector<uint32> pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++) {
        // Rows follow the header and the colour lines: with 16 colours, row 0 is xpm[17].
        const char* row = xpm[1 + colors + y];
        if (row == nullptr || std::strlen(row) != static_cast<size_t>(width))
            return icon;
        for (int x = 0; x < width; x++) {
            const unsigned char key = static_cast<unsigned char>(row[x]);
            if (!known[key])
                return icon;
            pixels.push_back(palette[key]);
        }
    }
    // Filled in only once all rows have passed, so the earlier returns give an empty icon.
    icon.width = width;
    icon.height = height;
    icon.argb = std::move(pixels);
    return icon;
}

void SetWindowIcon(BWindow* window, const AppResources& resources)
{
    bool first = true;
    for (const char* const* xpm : {resources.smallIcon, resources.largeIcon,
             resources.windowIcons[0], resources.windowIcons[1]}) {
        const IconPixels icon = ReadXpm(xpm);
        if (icon.width == 0)
            continue;
        if (first)
            window->SetIcon(icon.argb.data(), icon.width, icon.height);
        else
            window->AddIcon(icon.argb.data(), icon.width, icon.height);
        // Cleared only by a usable image, so SetIcon gets the first one that parses even when the
        // small icon does not.
        first = false;
    }
}
