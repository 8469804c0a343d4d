#include "server/Fonts.h"

#include "server/TextEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <map>
#include <pango/pangofc-fontmap.h>
#include <unordered_map>

namespace kit {

namespace {

constexpr size_t kMaxName = 63;
constexpr size_t kWidthCacheLimit = 8192;

struct FontList
{
    std::vector<std::string> families;
    // Styles per family in fontconfig's order, without repeats.
    std::map<std::string, std::vector<std::string>> styles;
};

const FontList& Fonts()
{
    static const FontList list = [] {
        FontList l;
        FcInit();
        FcPattern* pat = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, nullptr);
        FcFontSet* set = FcFontList(nullptr, pat, os);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* fam = nullptr;
                FcChar8* sty = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch)
                    continue;
                std::string family(reinterpret_cast<const char*>(fam));
                if (family.empty() || family.size() > kMaxName)
                    continue;
                std::vector<std::string>& st = l.styles[family];
                if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &sty) == FcResultMatch) {
                    std::string style(reinterpret_cast<const char*>(sty));
                    if (!style.empty() && style.size() <= kMaxName
                        && std::find(st.begin(), st.end(), style) == st.end())
                        st.push_back(style);
                }
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
        for (auto& [family, st] : l.styles)
            l.families.push_back(family);
        return l;
    }();
    return list;
}

// What fontconfig picks for a generic request such as "sans:bold".
FontSpec MatchStandard(const char* request)
{
    FontSpec spec;
    spec.size = 12;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* s = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch)
            spec.family = reinterpret_cast<const char*>(s);
        if (FcPatternGetString(match, FC_STYLE, 0, &s) == FcResultMatch)
            spec.style = reinterpret_cast<const char*>(s);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    if (spec.family.empty())
        spec.family = "Sans";
    return spec;
}

std::string CacheKey(const FontSpec& f, const char* text, int length)
{
    std::string key;
    key.reserve(f.family.size() + f.style.size() + length + 16);
    key.append(f.family).push_back('\0');
    key.append(f.style).push_back('\0');
    char size[16];
    std::memcpy(size, &f.size, sizeof f.size);
    key.append(size, sizeof f.size);
    key.append(text, length);
    return key;
}

float MeasureLocked(TextEngine& te, const FontSpec& font, const char* text, int length)
{
    PangoLayout* layout = te.Layout(font, text, length, true);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<float>(logical.width) / PANGO_SCALE;
}

std::unordered_map<std::string, float>& WidthCache()
{
    static std::unordered_map<std::string, float> cache;
    return cache;
}

int SafeLength(const char* text, int length)
{
    if (!text)
        return 0;
    int n = static_cast<int>(std::strlen(text));
    return length < 0 || length > n ? n : length;
}

} // namespace

TextEngine& TextEngine::Get()
{
    static TextEngine* engine = new TextEngine; // lives for the process
    return *engine;
}

TextEngine::TextEngine()
{
    // One font map for every thread, guarded by the mutex: per-thread maps
    // would each load the same fonts again.
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
    // Unhinted metrics: widths follow the size and measuring equals drawing.
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, opts);
    cairo_font_options_destroy(opts);
    layout = pango_layout_new(context);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
}

PangoFontDescription* TextEngine::Description(const FontSpec& font)
{
    static std::map<std::pair<std::string, std::string>, PangoFontDescription*> cache;
    auto key = std::make_pair(font.family, font.style);
    auto it = cache.find(key);
    if (it == cache.end()) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
        if (!font.style.empty())
            FcPatternAddString(pat, FC_STYLE, reinterpret_cast<const FcChar8*>(font.style.c_str()));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        PangoFontDescription* desc = match ? pango_fc_font_description_from_pattern(match, FALSE)
                                           : pango_font_description_new();
        // Keep the family asked for, so that Pango falls back from it per glyph.
        pango_font_description_set_family(desc, font.family.c_str());
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pat);
        it = cache.emplace(key, desc).first;
    }
    return it->second;
}

namespace {
void SetText(PangoLayout* layout, const char* text, int length)
{
    if (g_utf8_validate(text, length, nullptr)) {
        pango_layout_set_text(layout, text, length);
    } else {
        // Bytes that are not UTF-8 are shown as replacement characters.
        gchar* valid = g_utf8_make_valid(text, length);
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
    }
}
constexpr size_t kShapedLimit = 512;
} // namespace

PangoLayout* TextEngine::Layout(const FontSpec& font, const char* text, int length, bool fresh)
{
    std::string key;
    if (!fresh) {
        key = CacheKey(font, text, length);
        auto it = shaped.find(key);
        if (it != shaped.end())
            return it->second;
    }
    PangoFontDescription* desc = pango_font_description_copy_static(Description(font));
    // Sizes are pixels: one point is one pixel.
    pango_font_description_set_absolute_size(desc, std::max(font.size, 0.f) * PANGO_SCALE);
    PangoLayout* target = layout;
    if (!fresh) {
        if (shaped.size() >= kShapedLimit) {
            for (auto& [k, l] : shaped)
                g_object_unref(l);
            shaped.clear();
        }
        target = pango_layout_new(context);
        pango_layout_set_single_paragraph_mode(target, TRUE);
        shaped.emplace(std::move(key), target);
    }
    pango_layout_set_font_description(target, desc);
    pango_font_description_free(desc);
    SetText(target, text, length);
    return target;
}

const std::vector<std::string>& FontFamilies()
{
    return Fonts().families;
}

std::vector<std::string> FontStyles(const std::string& family)
{
    auto it = Fonts().styles.find(family);
    return it == Fonts().styles.end() ? std::vector<std::string>() : it->second;
}

bool HasFontStyle(const std::string& family, const std::string& style)
{
    auto it = Fonts().styles.find(family);
    return it != Fonts().styles.end()
        && std::find(it->second.begin(), it->second.end(), style) != it->second.end();
}

FontSpec StandardFontSpec(StandardFont which)
{
    static const FontSpec plain = MatchStandard("sans");
    static const FontSpec bold = MatchStandard("sans:bold");
    static const FontSpec fixed = MatchStandard("monospace");
    switch (which) {
    case StandardFont::Bold:
        return bold;
    case StandardFont::Fixed:
        return fixed;
    default:
        return plain;
    }
}

FontMetrics MeasureFont(const FontSpec& font)
{
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    PangoFontDescription* desc = pango_font_description_copy_static(te.Description(font));
    pango_font_description_set_absolute_size(desc, std::max(font.size, 0.f) * PANGO_SCALE);
    FontMetrics m;
    // The primary font's own metrics: a context's metrics would mix in the
    // fallback fonts of the language.
    PangoFont* pf
        = pango_font_map_load_font(pango_context_get_font_map(te.Context()), te.Context(), desc);
    pango_font_description_free(desc);
    if (pf) {
        PangoFontMetrics* pm = pango_font_get_metrics(pf, nullptr);
        m.ascent = static_cast<float>(pango_font_metrics_get_ascent(pm)) / PANGO_SCALE;
        m.descent = static_cast<float>(pango_font_metrics_get_descent(pm)) / PANGO_SCALE;
        float height = static_cast<float>(pango_font_metrics_get_height(pm)) / PANGO_SCALE;
        m.leading = std::max(0.f, height - m.ascent - m.descent);
        pango_font_metrics_unref(pm);
        g_object_unref(pf);
    }
    return m;
}

float TextWidth(const FontSpec& font, const char* text, int length)
{
    length = SafeLength(text, length);
    if (length == 0)
        return 0;
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    std::string key = CacheKey(font, text, length);
    auto& cache = WidthCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    float w = MeasureLocked(te, font, text, length);
    if (cache.size() >= kWidthCacheLimit)
        cache.clear();
    cache.emplace(std::move(key), w);
    return w;
}

float TextWidthUncached(const FontSpec& font, const char* text, int length)
{
    length = SafeLength(text, length);
    if (length == 0)
        return 0;
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    return MeasureLocked(te, font, text, length);
}

} // namespace kit
