#include "server/Fonts.h"

#include "server/CairoHandles.h"
#include "server/TextEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <initializer_list>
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
        std::lock_guard lock(TextEngine::Get().Lock());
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

// A standard font: what fontconfig picks for the request, a family and
// style it names. Caller holds the engine's lock.
struct StandardSpec
{
    std::string family;
    std::string style;
};

StandardSpec MatchLocked(const char* request)
{
    StandardSpec spec;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    if (!pat)
        return spec;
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
    return spec;
}

// The first of the requests that fontconfig answers with the family asked
// for (it answers every request with something; a substitute does not count
// but for the last, generic one).
StandardSpec MatchStandard(std::initializer_list<const char*> requests)
{
    std::lock_guard lock(TextEngine::Get().Lock());
    StandardSpec spec;
    for (const char* request : requests) {
        spec = MatchLocked(request);
        std::string asked(request, std::strcspn(request, ":"));
        if (!spec.family.empty()
            && FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(asked.c_str()),
                   reinterpret_cast<const FcChar8*>(spec.family.c_str()))
                == 0)
            return spec;
    }
    if (spec.family.empty())
        spec.family = "Sans";
    return spec;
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
    // fontconfig is loaded here, before the font map: Pango would else load
    // it in a thread of its own while this thread goes on using it.
    FcInit();
    // One font map for every thread, guarded by the mutex: per-thread maps
    // would each load the same fonts again.
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    const CairoFontOptions opts(cairo_font_options_create());
    cairo_font_options_set_antialias(opts.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts.get(), CAIRO_HINT_STYLE_SLIGHT);
    // Unhinted metrics: widths follow the size and measuring equals drawing.
    cairo_font_options_set_hint_metrics(opts.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, opts.get());
}

void TextEngine::FontKey(std::string& out, const FontSpec& f)
{
    out.clear();
    out.append(f.family).push_back('\0');
    out.append(f.style).push_back('\0');
    char size[sizeof f.size];
    std::memcpy(size, &f.size, sizeof f.size);
    out.append(size, sizeof f.size);
}

const std::string& TextEngine::Key(const FontSpec& f, const char* text, int length)
{
    FontKey(key, f);
    key.append(text, length);
    return key;
}

PangoFontDescription* TextEngine::Description(const FontSpec& font)
{
    descriptionKey.clear();
    descriptionKey.append(font.family).push_back('\0');
    descriptionKey.append(font.style);
    auto it = descriptions.find(descriptionKey);
    if (it != descriptions.end())
        return it->second;
    std::string family(font.family), style(font.style);
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!style.empty())
        FcPatternAddString(pat, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    PangoFontDescription* desc = match ? pango_fc_font_description_from_pattern(match, FALSE)
                                       : pango_font_description_new();
    // Keep the family asked for, so that Pango falls back from it per glyph.
    pango_font_description_set_family(desc, family.c_str());
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return descriptions.emplace(descriptionKey, desc).first->second;
}

namespace {
constexpr size_t kShapedLimit = 512;
} // namespace

void ShapedText::Show(cairo_t* cr) const
{
    if (line) {
        pango_cairo_show_layout_line(cr, line);
        return;
    }
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    for (const Run& r : runs) {
        cairo_move_to(cr, x + static_cast<double>(r.x) / PANGO_SCALE,
            y - static_cast<double>(r.y) / PANGO_SCALE);
        pango_cairo_show_glyph_string(cr, r.font, r.glyphs);
    }
    cairo_move_to(cr, x, y);
}

void ShapedText::Release()
{
    for (Run& r : runs) {
        pango_glyph_string_free(r.glyphs);
        g_object_unref(r.font);
    }
    runs.clear();
    if (layout)
        g_object_unref(layout);
    layout = nullptr;
    line = nullptr;
}

ShapedText TextEngine::Shape(const FontSpec& font, const char* text, int length)
{
    ShapedText s;
    GText valid;
    if (!g_utf8_validate(text, length, nullptr)) {
        // Bytes that are not UTF-8 are shown as replacement characters.
        valid.reset(g_utf8_make_valid(text, length));
        text = valid.get();
        length = static_cast<int>(std::strlen(text));
    }
    // plain: nothing a layout treats apart from shaping (tabs, line breaks).
    bool plain = true, ascii = true, letters = false;
    for (int i = 0; i < length && plain; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        plain = c >= 0x20 && c != 0x7f;
        ascii = ascii && c < 0x7f;
        letters = letters || g_ascii_isalpha(c);
    }
    ascii = ascii && plain;
    const PangoDescription description(pango_font_description_copy_static(Description(font)));
    PangoFontDescription* desc = description.get();
    // Sizes are pixels: one point is one pixel.
    pango_font_description_set_absolute_size(desc, std::max(font.size, 0.f) * PANGO_SCALE);
    const PangoAnalysis* known = ascii && length > 0 ? AsciiAnalysis(font, desc, letters) : nullptr;
    LineItem whole;
    const std::vector<LineItem>* items = nullptr;
    std::vector<LineItem> one;
    if (known) {
        whole.length = length;
        whole.analysis = *known;
        one.push_back(whole);
        items = &one;
    } else if (plain && length > 0) {
        items = LineItemsOf(font, desc, text, length);
    }
    if (items) {
        const PangoShapeFlags flags = pango_context_get_round_glyph_positions(context)
            ? PANGO_SHAPE_ROUND_POSITIONS
            : PANGO_SHAPE_NONE;
        PangoRectangle ink{};
        int x = 0;
        for (const LineItem& item : *items) {
            ShapedText::Run r;
            r.font = PANGO_FONT(g_object_ref(item.analysis.font));
            r.glyphs = pango_glyph_string_new();
            r.x = x;
            r.y = item.y;
            PangoRectangle runInk;
            int runWidth = 0;
            pieces.Shape(text, length, item.offset, item.length, item.analysis, flags, r.glyphs,
                runInk, runWidth);
            UniteInk(ink, runInk, x, -item.y);
            x += runWidth;
            s.runs.push_back(r);
        }
        pango_extents_to_pixels(&ink, nullptr);
        s.ink = ink;
        s.advance = static_cast<float>(x) / PANGO_SCALE;
    } else {
        s.layout = NewLayout(desc, text, length);
        s.line = pango_layout_get_line_readonly(s.layout, 0);
        if (s.line) {
            PangoRectangle logical, exact;
            pango_layout_line_get_pixel_extents(s.line, &s.ink, &logical);
            pango_layout_line_get_extents(s.line, nullptr, &exact);
            s.advance = static_cast<float>(exact.width) / PANGO_SCALE;
        }
    }
    return s;
}

GList* TextEngine::Itemize(const PangoFontDescription* desc, const char* text, int length)
{
    const PangoAttributes attrs(pango_attr_list_new());
    pango_attr_list_insert(attrs.get(), pango_attr_font_desc_new(desc));
    return pango_itemize(context, text, 0, length, attrs.get(), nullptr);
}

const PangoAnalysis* TextEngine::AsciiAnalysis(
    const FontSpec& font, const PangoFontDescription* desc, bool letters)
{
    FontKey(asciiKey, font);
    auto it = asciiItems.find(asciiKey);
    if (it == asciiItems.end()) {
        if (asciiItems.size() >= 64) {
            for (auto& [k, a] : asciiItems)
                a.Release();
            asciiItems.clear();
        }
        // Every printable ASCII character, with and without the letters:
        // when each comes out as one item in one font, any such text would
        // too, in the same font and with the same analysis (Latin when it
        // has a letter, Common when not).
        std::string all, common;
        for (char c = 0x20; c < 0x7f; ++c) {
            all.push_back(c);
            if (!g_ascii_isalpha(c))
                common.push_back(c);
        }
        AsciiItems a;
        GList* withLetters = Itemize(desc, all.data(), static_cast<int>(all.size()));
        GList* without = Itemize(desc, common.data(), static_cast<int>(common.size()));
        auto single = [](GList* items, PangoAnalysis* out) {
            if (!items || items->next)
                return false;
            const PangoAnalysis& an = static_cast<PangoItem*>(items->data)->analysis;
            if (an.level != 0 || an.extra_attrs || !an.font)
                return false;
            *out = an;
            g_object_ref(out->font);
            return true;
        };
        a.usable = single(withLetters, &a.latin) && single(without, &a.common);
        if (!a.usable)
            a.Release();
        g_list_free_full(withLetters, reinterpret_cast<GDestroyNotify>(pango_item_free));
        g_list_free_full(without, reinterpret_cast<GDestroyNotify>(pango_item_free));
        it = asciiItems.emplace(asciiKey, a).first;
    }
    if (!it->second.usable)
        return nullptr;
    return letters ? &it->second.latin : &it->second.common;
}

void TextEngine::AsciiItems::Release()
{
    for (PangoAnalysis* a : {&latin, &common})
        if (a->font) {
            g_object_unref(a->font);
            a->font = nullptr;
        }
    usable = false;
}

float TextEngine::Measure(const FontSpec& font, const char* text, int length)
{
    ShapedText s = Shape(font, text, length);
    s.Release();
    return s.advance;
}

const ShapedText& TextEngine::Shaped(const FontSpec& font, const char* text, int length)
{
    auto it = shaped.find(Key(font, text, length));
    if (it != shaped.end())
        return it->second;
    if (shaped.size() >= kShapedLimit) {
        for (auto& [k, s] : shaped)
            s.Release();
        shaped.clear();
    }
    return shaped.emplace(key, Shape(font, text, length)).first->second;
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

bool HasFontForLanguage(const char* language)
{
    std::lock_guard lock(TextEngine::Get().Lock());
    FcPattern* pat = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(pat, FC_LANG, langs);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    const bool found = set && set->nfont > 0;
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pat);
    return found;
}

FontSpec StandardFontSpec(StandardFont which)
{
    // Liberation Sans first: it has Helvetica's metrics, the narrow sans the
    // kit's layouts were made for; any other sans fontconfig picks else.
    static const StandardSpec plain = MatchStandard({"Liberation Sans:regular", "sans"});
    static const StandardSpec bold = MatchStandard({"Liberation Sans:bold", "sans:bold"});
    static const StandardSpec fixed = MatchStandard({"monospace"});
    const StandardSpec& s = which == StandardFont::Bold ? bold
        : which == StandardFont::Fixed                  ? fixed
                                                        : plain;
    return {s.family, s.style, 12};
}

FontMetrics MeasureFont(const FontSpec& font)
{
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    // Asked again on every draw of a text label: answered from a cache.
    static std::unordered_map<std::string, FontMetrics> known;
    const std::string& key = te.Key(font, "", 0);
    if (auto it = known.find(key); it != known.end())
        return it->second;
    if (known.size() >= 256)
        known.clear();
    const PangoDescription desc(pango_font_description_copy_static(te.Description(font)));
    pango_font_description_set_absolute_size(desc.get(), std::max(font.size, 0.f) * PANGO_SCALE);
    FontMetrics m;
    // The primary font's own metrics: a context's metrics would mix in the
    // fallback fonts of the language.
    const GObjectRef<PangoFont> pf(pango_font_map_load_font(
        pango_context_get_font_map(te.Context()), te.Context(), desc.get()));
    if (pf) {
        const PangoMetrics pm(pango_font_get_metrics(pf.get(), nullptr));
        m.ascent = static_cast<float>(pango_font_metrics_get_ascent(pm.get())) / PANGO_SCALE;
        m.descent = static_cast<float>(pango_font_metrics_get_descent(pm.get())) / PANGO_SCALE;
        float height = static_cast<float>(pango_font_metrics_get_height(pm.get())) / PANGO_SCALE;
        m.leading = std::max(0.f, height - m.ascent - m.descent);
    }
    known.emplace(key, m);
    return m;
}

float TextWidth(const FontSpec& font, const char* text, int length)
{
    length = SafeLength(text, length);
    if (length == 0)
        return 0;
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    auto& cache = WidthCache();
    const std::string& key = te.Key(font, text, length);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    if (cache.size() >= kWidthCacheLimit)
        cache.clear();
    // Shaped and kept: text measured is mostly drawn next, and the drawing
    // then finds it shaped.
    float w = te.Shaped(font, text, length).advance;
    cache.emplace(te.Key(font, text, length), w);
    return w;
}

float TextWidthUncached(const FontSpec& font, const char* text, int length)
{
    length = SafeLength(text, length);
    if (length == 0)
        return 0;
    TextEngine& te = TextEngine::Get();
    std::lock_guard lock(te.Lock());
    return te.Measure(font, text, length);
}

} // namespace kit
