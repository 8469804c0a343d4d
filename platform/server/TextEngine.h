// Pango state shared by the font code and the painter (server/ only). Pango
// objects are not thread-safe; every use holds TextEngine::Lock().
#pragma once

#include "server/Painter.h"

#include <mutex>
#include <pango/pangocairo.h>
#include <string>
#include <unordered_map>

namespace kit {

class TextEngine
{
public:
    static TextEngine& Get();
    std::mutex& Lock() { return mutex; }
    // A layout holding the text in the font, ready to measure or draw.
    // Caller holds Lock(); the layout stays good until the next call.
    // Shaping is the dear part of drawing text, so recent layouts are kept
    // and reused; fresh = true shapes anew in a scratch layout.
    PangoLayout* Layout(const FontSpec& font, const char* text, int length, bool fresh = false);
    // The description of (family, style), cached; caller holds Lock().
    PangoFontDescription* Description(const FontSpec& font);
    PangoContext* Context() { return context; }

private:
    TextEngine();
    std::mutex mutex;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr; // the scratch layout
    std::unordered_map<std::string, PangoLayout*> shaped;
};

} // namespace kit
