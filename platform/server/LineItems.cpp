// The items of lines that need Pango's itemizing (text beyond ASCII, text
// in several fonts), kept so that a line that differs only in its digits
// is itemized once.
#include "server/CairoHandles.h"
#include "server/TextEngine.h"

#include <hb-ot.h>
#include <string_view>

namespace kit {

namespace {

// How far a layout raises each run: a run in another font sits with its
// baseline of the first run's kind (roman for Latin and Han alike) on the
// first run's, as HarfBuzz gives both.
class Baseline
{
public:
    int Offset(const PangoAnalysis& a)
    {
        const auto script = static_cast<hb_script_t>(
            g_unicode_script_to_iso15924(static_cast<GUnicodeScript>(a.script)));
        const hb_language_t language
            = hb_language_from_string(pango_language_to_string(a.language), -1);
        hb_tag_t scripts[HB_OT_MAX_TAGS_PER_SCRIPT];
        hb_tag_t languages[HB_OT_MAX_TAGS_PER_LANGUAGE];
        unsigned scriptCount = HB_OT_MAX_TAGS_PER_SCRIPT;
        unsigned languageCount = HB_OT_MAX_TAGS_PER_LANGUAGE;
        hb_ot_tags_from_script_and_language(
            script, language, &scriptCount, scripts, &languageCount, languages);
        if (!tag)
            tag = hb_ot_layout_get_horizontal_baseline_tag_for_script(script);
        hb_position_t at = 0;
        hb_ot_layout_get_baseline_with_fallback(pango_font_get_hb_font(a.font), tag,
            HB_DIRECTION_LTR, scripts[scriptCount - 1],
            languageCount ? languages[languageCount - 1] : HB_TAG_NONE, &at);
        if (first) {
            first = false;
            base = at;
        }
        return base - at;
    }

private:
    hb_ot_layout_baseline_tag_t tag{};
    hb_position_t base = 0;
    bool first = true;
};
} // namespace

PangoLayout* TextEngine::NewLayout(const PangoFontDescription* desc, const char* text, int length)
{
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, length);
    return layout;
}

const std::vector<LineItem>* TextEngine::LineItemsOf(
    const FontSpec& font, const PangoFontDescription* desc, const char* text, int length)
{
    FontKey(lineItemsKey, font);
    const size_t at = lineItemsKey.size();
    lineItemsKey.append(text, length);
    bool digits = false;
    for (size_t i = at; i < lineItemsKey.size(); ++i)
        if (g_ascii_isdigit(lineItemsKey[i])) {
            lineItemsKey[i] = '0';
            digits = true;
        }
    LineItems* known = lineItems.Find(lineItemsKey);
    if (!known) {
        LineItems l;
        // Line and paragraph separators a layout would show as glyphs.
        const std::string_view t(text, length);
        l.usable = t.find("\xe2\x80\xa8") == t.npos && t.find("\xe2\x80\xa9") == t.npos;
        // The items as a layout of the line has them (it itemizes the same
        // way), without the layout: it would ask every glyph's extents of
        // cairo, which loads each font a second time.
        const PangoItems items(l.usable ? Itemize(desc, text, length) : nullptr);
        int next = 0;
        Baseline baseline;
        for (GList* i = items.get(); i && l.usable; i = i->next) {
            const PangoItem* item = static_cast<PangoItem*>(i->data);
            // Items in the text's order, left to right, each in a font of
            // its own; anything else is drawn by a layout.
            l.usable = item->offset == next && item->analysis.level % 2 == 0
                && !item->analysis.extra_attrs && item->analysis.font;
            next = item->offset + item->length;
            if (!l.usable)
                break;
            LineItem li;
            li.offset = item->offset;
            li.length = item->length;
            li.analysis = item->analysis;
            li.analysis.extra_attrs = nullptr;
            li.y = baseline.Offset(item->analysis);
            l.fonts.emplace_back(PANGO_FONT(g_object_ref(li.analysis.font)));
            l.items.push_back(li);
            if (digits)
                for (int k = 0; k < item->length && l.usable; ++k)
                    if (g_ascii_isdigit(text[item->offset + k]))
                        for (gunichar d = '0'; d <= '9' && l.usable; ++d)
                            l.usable = pango_font_has_char(item->analysis.font, d);
        }
        l.usable = l.usable && next == length;
        if (!l.usable)
            l = LineItems();
        known = &lineItems.Insert(lineItemsKey, std::move(l));
    }
    return known->usable ? &known->items : nullptr;
}

} // namespace kit
