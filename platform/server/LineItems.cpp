// The items of lines that need Pango's itemizing (text beyond ASCII, text
// in several fonts), kept so that a line that differs only in its digits
// is itemized once.
#include "server/CairoHandles.h"
#include "server/TextEngine.h"

#include <string_view>

namespace kit {

namespace {
constexpr size_t kLineItemsLimit = 256;

// Whether the item's own attributes change nothing in its shaping: the
// layout marks every item to show line breaks as glyphs, which a line
// without line or paragraph separators never has.
bool PlainAttributes(const PangoAnalysis& analysis, const char* text, int length)
{
    for (GSList* l = analysis.extra_attrs; l; l = l->next)
        if (static_cast<PangoAttribute*>(l->data)->klass->type != PANGO_ATTR_SHOW)
            return false;
    const std::string_view t(text, length);
    return !analysis.extra_attrs
        || (t.find("\xe2\x80\xa8") == t.npos && t.find("\xe2\x80\xa9") == t.npos);
}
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
    auto it = lineItems.find(lineItemsKey);
    if (it == lineItems.end()) {
        if (lineItems.size() >= kLineItemsLimit)
            lineItems.clear();
        LineItems l;
        l.usable = true;
        const GObjectRef<PangoLayout> layout(NewLayout(desc, text, length));
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
        int next = 0;
        for (GSList* r = line ? line->runs : nullptr; r; r = r->next) {
            const auto* run = static_cast<PangoGlyphItem*>(r->data);
            const PangoItem* item = run->item;
            // Runs in the text's order, each with an item's plain analysis;
            // anything else is drawn by the layout itself.
            l.usable = l.usable && item->offset == next && item->analysis.level % 2 == 0
                && PlainAttributes(item->analysis, text, length) && item->analysis.font
                && run->start_x_offset == 0 && run->end_x_offset == 0;
            next = item->offset + item->length;
            if (!l.usable)
                break;
            LineItem li;
            li.offset = item->offset;
            li.length = item->length;
            li.analysis = item->analysis;
            li.analysis.extra_attrs = nullptr; // the layout's, and of no effect here
            li.y = run->y_offset;
            l.fonts.emplace_back(PANGO_FONT(g_object_ref(li.analysis.font)));
            l.items.push_back(li);
            if (digits)
                for (int i = 0; i < item->length && l.usable; ++i)
                    if (g_ascii_isdigit(text[item->offset + i]))
                        for (gunichar d = '0'; d <= '9' && l.usable; ++d)
                            l.usable = pango_font_has_char(item->analysis.font, d);
        }
        l.usable = l.usable && next == length;
        if (!l.usable)
            l = LineItems();
        it = lineItems.emplace(lineItemsKey, std::move(l)).first;
    }
    return it->second.usable ? &it->second.items : nullptr;
}

} // namespace kit
