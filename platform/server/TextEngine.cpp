// The text engine: Pango's context and font map behind one lock, shaping
// with its caches, and the shaped text's drawing.
#include "server/TextEngine.h"

#include "server/CairoHandles.h"

#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

namespace kit {

TextEngine& TextEngine::Get()
{
    static TextEngine* engine = new TextEngine; // lives for the process
    return *engine;
}

TextEngine::TextEngine()
{
    // fontconfig is loaded here, before the font map: Pango would else load
    // it in a thread of its own while this thread goes on using it. Where
    // the program is loading it already, that load is the one to wait for.
    LoadFontconfig();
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
    shapeFlags = pango_context_get_round_glyph_positions(context) ? PANGO_SHAPE_ROUND_POSITIONS
                                                                  : PANGO_SHAPE_NONE;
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

namespace {
// The description of a match, its family the one asked for, so that Pango
// falls back from it per glyph.
PangoFontDescription* DescriptionOfMatch(FcPattern* match, const char* family)
{
    PangoFontDescription* desc = match ? pango_fc_font_description_from_pattern(match, FALSE)
                                       : pango_font_description_new();
    pango_font_description_set_family(desc, family);
    return desc;
}

void DescriptionKey(std::string& out, std::string_view family, std::string_view style)
{
    out.assign(family).push_back('\0');
    out.append(style);
}
} // namespace

PangoFontDescription* TextEngine::MatchDescription(const FontSpec& font)
{
    const std::string family(font.family), style(font.style);
    const FcPatternOwned pat(FcPatternCreate());
    FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!style.empty())
        FcPatternAddString(pat.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult result;
    const FcPatternOwned match(FcFontMatch(nullptr, pat.get(), &result));
    return DescriptionOfMatch(match.get(), family.c_str());
}

PangoFontDescription* TextEngine::Description(const FontSpec& font)
{
    DescriptionKey(descriptionKey, font.family, font.style);
    if (PangoDescription* known = descriptions.Find(descriptionKey))
        return known->get();
    return descriptions.Insert(descriptionKey, PangoDescription(MatchDescription(font))).get();
}

void TextEngine::KnowDescription(
    const std::string& family, const std::string& style, FcPattern* match)
{
    std::string key;
    DescriptionKey(key, family, style);
    if (!match || family.empty() || descriptions.Find(key))
        return;
    descriptions.Insert(key, PangoDescription(DescriptionOfMatch(match, family.c_str())));
}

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
        pango_cairo_show_glyph_string(cr, r.font.get(), r.glyphs.get());
    }
    cairo_move_to(cr, x, y);
}

ShapedText TextEngine::Shape(const FontSpec& font, const char* text, int length)
{
    ShapedText s;
    GText valid;
    // ASCII without NULs is valid UTF-8: a clock's line needs no check.
    const bool ascii7 = std::all_of(
        text, text + length, [](char c) { return static_cast<unsigned char>(c) - 1u < 0x7fu; });
    if (!ascii7 && !g_utf8_validate(text, length, nullptr)) {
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
    PangoDescription description;
    const PangoAnalysis* known
        = ascii && length > 0 ? AsciiAnalysis(font, description, letters) : nullptr;
    if (known) {
        LineItem whole;
        whole.length = length;
        whole.analysis = *known;
        ShapeRuns(s, {&whole, 1}, text, length);
    } else if (const std::vector<LineItem>* items = plain && length > 0
            ? LineItemsOf(font, SizedDescription(font, description), text, length)
            : nullptr) {
        ShapeRuns(s, *items, text, length);
    } else {
        ShapeWithLayout(s, SizedDescription(font, description), text, length);
    }
    return s;
}

PangoFontDescription* TextEngine::SizedDescription(const FontSpec& font, PangoDescription& holder)
{
    if (!holder) {
        holder.reset(pango_font_description_copy_static(Description(font)));
        // Sizes are pixels: one point is one pixel.
        pango_font_description_set_absolute_size(
            holder.get(), std::max(font.size, 0.f) * PANGO_SCALE);
    }
    return holder.get();
}

namespace {
bool SameItem(const LineItem& a, const LineItem& b)
{
    const PangoAnalysis &x = a.analysis, &y = b.analysis;
    return a.offset == b.offset && a.length == b.length && a.y == b.y && x.font == y.font
        && x.language == y.language && x.script == y.script && x.level == y.level
        && x.gravity == y.gravity && x.flags == y.flags && !x.extra_attrs && !y.extra_attrs;
}

ShapedText::Run CopyRun(const ShapedText::Run& r)
{
    ShapedText::Run c;
    c.font.reset(static_cast<PangoFont*>(g_object_ref(r.font.get())));
    c.glyphs = r.glyphs;
    c.x = r.x;
    c.y = r.y;
    c.ink = r.ink;
    c.width = r.width;
    return c;
}
} // namespace

void TextEngine::ShapeRuns(
    ShapedText& s, std::span<const LineItem> items, const char* text, int length)
{
    const bool likeLast = last.text.size() == size_t(length)
        && std::equal(items.begin(), items.end(), last.items.begin(), last.items.end(), SameItem);
    if (!likeLast) {
        last.items.assign(items.begin(), items.end());
        last.runs.clear();
        last.runs.resize(items.size());
    }
    PangoRectangle ink{};
    int64_t x = 0; // a text of any length: its runs' places are clamped
    s.runs.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const LineItem& item = items[i];
        ShapedText::Run r;
        if (likeLast
            && std::memcmp(last.text.data() + item.offset, text + item.offset, size_t(item.length))
                == 0) {
            r = CopyRun(last.runs[i]);
        } else {
            r.font.reset(static_cast<PangoFont*>(g_object_ref(item.analysis.font)));
            r.glyphs.reset(pango_glyph_string_new(), pango_glyph_string_free);
            pieces.Shape(text, length, item.offset, item.length, item.analysis, shapeFlags,
                r.glyphs.get(), r.ink, r.width);
            // Kept for the next line; a run taken from the last one is there.
            last.runs[i] = CopyRun(r);
        }
        r.x = ClampUnits(x);
        r.y = item.y;
        UniteInk(ink, r.ink, r.x, -item.y);
        x += r.width;
        s.runs.push_back(std::move(r));
    }
    pango_extents_to_pixels(&ink, nullptr);
    s.ink = ink;
    s.advance = static_cast<float>(x) / PANGO_SCALE;
    last.text.assign(text, size_t(length));
}

void TextEngine::ShapeWithLayout(
    ShapedText& s, const PangoFontDescription* desc, const char* text, int length)
{
    s.layout.reset(NewLayout(desc, text, length));
    s.line = pango_layout_get_line_readonly(s.layout.get(), 0);
    if (s.line) {
        PangoRectangle logical, exact;
        pango_layout_line_get_pixel_extents(s.line, &s.ink, &logical);
        pango_layout_line_get_extents(s.line, nullptr, &exact);
        s.advance = static_cast<float>(exact.width) / PANGO_SCALE;
    }
}

GList* TextEngine::Itemize(const PangoFontDescription* desc, const char* text, int length)
{
    const PangoAttributes attrs(pango_attr_list_new());
    pango_attr_list_insert(attrs.get(), pango_attr_font_desc_new(desc));
    return pango_itemize(context, text, 0, length, attrs.get(), nullptr);
}

const PangoAnalysis* TextEngine::AsciiAnalysis(
    const FontSpec& font, PangoDescription& description, bool letters)
{
    FontKey(asciiKey, font);
    AsciiItems* known = asciiItems.Find(asciiKey);
    if (!known) {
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
        const PangoFontDescription* desc = SizedDescription(font, description);
        const PangoItems withLetters(Itemize(desc, all.data(), static_cast<int>(all.size())));
        const PangoItems without(Itemize(desc, common.data(), static_cast<int>(common.size())));
        auto single = [](GList* items, PangoAnalysis* out, GObjectRef<PangoFont>& font) {
            if (!items || items->next)
                return false;
            const PangoAnalysis& an = static_cast<PangoItem*>(items->data)->analysis;
            if (an.level != 0 || an.extra_attrs || !an.font)
                return false;
            *out = an;
            font.reset(PANGO_FONT(g_object_ref(out->font)));
            return true;
        };
        a.usable = single(withLetters.get(), &a.latin, a.latinFont)
            && single(without.get(), &a.common, a.commonFont);
        if (!a.usable)
            a = AsciiItems();
        known = &asciiItems.Insert(asciiKey, std::move(a));
    }
    if (!known->usable)
        return nullptr;
    return letters ? &known->latin : &known->common;
}

float TextEngine::Measure(const FontSpec& font, const char* text, int length)
{
    return Shape(font, text, length).advance;
}

const ShapedText& TextEngine::Shaped(const FontSpec& font, const char* text, int length)
{
    if (const ShapedText* known = shaped.Find(Key(font, text, length)))
        return *known;
    ShapedText s = Shape(font, text, length);
    return shaped.Insert(key, std::move(s));
}

float TextEngine::Width(const FontSpec& font, const char* text, int length)
{
    if (const float* known = widths.Find(Key(font, text, length)))
        return *known;
    // Shaped and kept: text measured is mostly drawn next, and the drawing
    // then finds it shaped.
    const float w = Shaped(font, text, length).advance;
    widths.Insert(Key(font, text, length), w);
    return w;
}

bool TextEngine::SampleFace(const FontSpec& font, const char* sample, std::string& file, int& index)
{
    const int length = sample ? static_cast<int>(std::strlen(sample)) : 0;
    if (length == 0 || !g_utf8_validate(sample, length, nullptr))
        return false;
    PangoDescription description;
    const PangoItems items(Itemize(SizedDescription(font, description), sample, length));
    // Pango's own choice: the font of the sample's first item, if it has
    // the characters of that item (else Pango draws boxes).
    const PangoItem* item = items ? static_cast<PangoItem*>(items.get()->data) : nullptr;
    if (!item || !item->analysis.font)
        return false;
    for (const char* p = sample + item->offset; p < sample + item->offset + item->length;
         p = g_utf8_next_char(p))
        if (!pango_font_has_char(item->analysis.font, g_utf8_get_char(p)))
            return false;
    const char* name = nullptr;
    if (!FontFile(item->analysis.font, name, index))
        return false;
    file = name;
    return true;
}

void TextEngine::OpenFaceAhead(const std::string& file, int index)
{
    glyphs.OpenAhead(file, index);
}

std::vector<std::pair<const char*, CacheStats>> TextEngine::Statistics()
{
    return {{"widths", widths.Stats()}, {"metrics", metrics.Stats()}, {"shaped", shaped.Stats()},
        {"ascii-items", asciiItems.Stats()}, {"line-items", lineItems.Stats()},
        {"descriptions", descriptions.Stats()}, {"pieces", pieces.PieceStats()},
        {"separable", pieces.SeparableStats()}, {"glyph-fonts", glyphs.Stats()}};
}

} // namespace kit
