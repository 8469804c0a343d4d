#include "server/ShapedPieces.h"

#include "server/CairoHandles.h"

#include <algorithm>
#include <cstring>

namespace kit {

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == ':';
}

// Whether the character at p is a combining mark (never an ASCII one).
bool MarkAt(const char* p)
{
    return static_cast<unsigned char>(*p) >= 0x80 && g_unichar_ismark(g_utf8_get_char(p));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

template <class T> void AppendBytes(std::string& out, const T& value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

bool SameGlyphs(const PangoGlyphString* a, const PangoGlyphString* b)
{
    if (a->num_glyphs != b->num_glyphs)
        return false;
    for (int i = 0; i < a->num_glyphs; ++i) {
        const PangoGlyphInfo& x = a->glyphs[i];
        const PangoGlyphInfo& y = b->glyphs[i];
        if (x.glyph != y.glyph || x.geometry.width != y.geometry.width
            || x.geometry.x_offset != y.geometry.x_offset
            || x.geometry.y_offset != y.geometry.y_offset
            || x.attr.is_cluster_start != y.attr.is_cluster_start)
            return false;
    }
    return true;
}

// Puts piece's glyphs at glyph at of out, which has room for them, their
// clusters moved to start at offset.
void PutGlyphs(PangoGlyphString* out, int at, const PangoGlyphString* piece, int offset)
{
    std::copy_n(piece->glyphs, piece->num_glyphs, out->glyphs + at);
    for (int i = 0; i < piece->num_glyphs; ++i)
        out->log_clusters[at + i] = piece->log_clusters[i] + offset;
}

// Appends piece's glyphs to out, their clusters moved to start at offset.
void AppendGlyphs(PangoGlyphString* out, const PangoGlyphString* piece, int offset)
{
    const int at = out->num_glyphs;
    pango_glyph_string_set_size(out, at + piece->num_glyphs);
    PutGlyphs(out, at, piece, offset);
}
} // namespace

ShapedPieces::~ShapedPieces() = default;

void ShapedPieces::Clear()
{
    lastKey.clear();
    pieces.Clear();
    separable.Clear();
    clockPrimed.Clear();
    fonts.clear();
}

const ShapedPiece& ShapedPieces::Piece(const char* text, int length)
{
    key.assign(analysisKey).append(text, length);
    if (const ShapedPiece* known = pieces.Find(key))
        return *known;
    if (length <= 2 && std::all_of(text, text + length, IsDigit))
        MeetDigits();
    ShapedPiece p;
    p.glyphs.reset(pango_glyph_string_new());
    pango_shape_with_flags(text, length, text, length, analysis, p.glyphs.get(), flags);
    Extents(p.glyphs.get(), analysis->font, p.ink, p.width);
    return pieces.Add(key, std::move(p));
}

void ShapedPieces::MeetDigits()
{
    if (!clockPrimed.Find(analysisKey))
        clockPrimed.Add(analysisKey, false);
}

void ShapedPieces::PrimeClock()
{
    for (char a = '0'; a <= '9'; ++a) {
        // The digits' images too: a clock then draws from the glyph cache
        // alone, and the font's face may rest.
        const PangoGlyphString* g = Piece(&a, 1).glyphs.get();
        for (int i = 0; i < g->num_glyphs; ++i)
            glyphs.Find(analysis->font, g->glyphs[i].glyph);
        for (char b = '0'; b <= '9'; ++b) {
            const char digits[2] = {a, b};
            Piece(digits, 2);
            for (char separator : {' ', ':'}) {
                const char around[3] = {a, separator, b};
                Separable(around, 3, 1);
            }
        }
    }
}

void ShapedPieces::Extents(
    const PangoGlyphString* g, PangoFont* font, PangoRectangle& ink, int& width)
{
    // The logical width is the advances' sum, which needs no font; Pango's
    // own ink would make cairo load the font a second time.
    if (glyphs.Ink(font, g, ink)) {
        int64_t sum = 0;
        for (int i = 0; i < g->num_glyphs; ++i)
            sum += g->glyphs[i].geometry.width;
        width = ClampUnits(sum);
        return;
    }
    PangoRectangle logical;
    pango_glyph_string_extents(const_cast<PangoGlyphString*>(g), font, &ink, &logical);
    width = logical.width;
}

bool ShapedPieces::Separable(const char* text, int length, int at)
{
    const char* before = at > 0 ? g_utf8_find_prev_char(text, text + at) : nullptr;
    const char* after = at + 1 < length ? text + at + 1 : nullptr;
    const char* afterEnd = after ? g_utf8_find_next_char(after, text + length) : nullptr;
    if (after && !afterEnd)
        afterEnd = text + length;
    const char* from = before ? before : text + at;
    const char* to = after ? afterEnd : text + at + 1;
    verdictKey.assign(analysisKey).append(from, to - from);
    if (const bool* known = separable.Find(verdictKey))
        return *known;
    if (to - from == 3 && IsDigit(from[0]) && IsDigit(from[2]))
        MeetDigits();
    // The neighbourhood shaped together against each character alone.
    const PangoGlyphs together(pango_glyph_string_new());
    pango_shape_with_flags(
        from, int(to - from), from, int(to - from), analysis, together.get(), flags);
    const PangoGlyphs alone(pango_glyph_string_new());
    if (before)
        AppendGlyphs(alone.get(), Piece(before, int(text + at - before)).glyphs.get(), 0);
    AppendGlyphs(alone.get(), Piece(text + at, 1).glyphs.get(), 0);
    if (after)
        AppendGlyphs(alone.get(), Piece(after, int(afterEnd - after)).glyphs.get(), 0);
    const bool same = SameGlyphs(together.get(), alone.get());
    separable.Add(verdictKey, same);
    return same;
}

bool ShapedPieces::SameCuts(const char* was, const char* text, int length)
{
    for (int i = 0; i < length; ++i) {
        if (IsSeparator(was[i]) != IsSeparator(text[i]))
            return false;
        if (!IsSeparator(text[i]))
            continue;
        // A verdict reads the characters either side: where their bytes
        // are unchanged ASCII it is the last one, else it is asked again.
        bool same = true;
        for (int k = std::max(0, i - 1); k <= std::min(length - 1, i + 1) && same; ++k)
            same = was[k] == text[k] && static_cast<unsigned char>(text[k]) < 0x80;
        if (!same && Separable(text, length, i) != (lastCuts[size_t(i)] != 0))
            return false;
    }
    return true;
}

void ShapedPieces::Shape(const char* paragraph, int paragraphLength, int offset, int length,
    const PangoAnalysis& a, PangoShapeFlags shapeFlags, PangoGlyphString* out, PangoRectangle& ink,
    int& width)
{
    const char* text = paragraph + offset;
    // A mark at either edge of the item belongs with a character outside
    // it: shaped with the paragraph around it, and not kept.
    const bool marksAtEdge = (length > 0 && MarkAt(text))
        || (offset + length < paragraphLength && MarkAt(text + length));
    if (marksAtEdge) {
        pango_shape_with_flags(text, length, paragraph, paragraphLength, &a, out, shapeFlags);
        Extents(out, a.font, ink, width);
        return;
    }
    if (pieces.Size() + separable.Size() >= kPieceLimit)
        Clear();
    if (std::none_of(fonts.begin(), fonts.end(),
            [&](const GObjectRef<PangoFont>& f) { return f.get() == a.font; }))
        fonts.emplace_back(PANGO_FONT(g_object_ref(a.font)));
    analysis = &a;
    flags = shapeFlags;
    analysisKey.clear();
    AppendBytes(analysisKey, a.font);
    AppendBytes(analysisKey, a.language);
    AppendBytes(analysisKey, a.script);
    AppendBytes(analysisKey, a.level);
    AppendBytes(analysisKey, a.gravity);
    AppendBytes(analysisKey, a.flags);
    AppendBytes(analysisKey, flags);
    // Like the last item: the same analysis and length, separators at the
    // same places with the same neighbours (so the same cuts).
    const size_t keyLength = analysisKey.size();
    const char* was = lastKey.data() + keyLength;
    const bool like = lastKey.size() == keyLength + size_t(length)
        && lastKey.compare(0, keyLength, analysisKey) == 0 && SameCuts(was, text, length);
    if (!like) {
        // The pieces: runs between separators, and each separator that may
        // stand alone; a separator that may not stays with its neighbours.
        spans.clear();
        int start = 0;
        for (int i = 0; i < length; ++i) {
            if (!IsSeparator(text[i]) || !Separable(text, length, i))
                continue;
            if (i > start)
                spans.push_back({start, i - start});
            spans.push_back({i, 1});
            start = i + 1;
        }
        if (start < length)
            spans.push_back({start, length - start});
        found.clear();
        lastCuts.assign(size_t(length), 0);
        for (const Span& s : spans)
            if (s.length == 1 && IsSeparator(text[s.offset]))
                lastCuts[size_t(s.offset)] = 1;
    }
    // The pieces first, so that the glyph string grows once.
    int glyphs = 0;
    bool digitsChanged = false, othersChanged = false;
    for (size_t i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        if (!like) {
            found.push_back(&Piece(text + s.offset, s.length));
        } else if (std::memcmp(was + s.offset, text + s.offset, size_t(s.length)) != 0) {
            found[i] = &Piece(text + s.offset, s.length);
            const bool digits = std::all_of(text + s.offset, text + s.offset + s.length, IsDigit);
            digitsChanged = digitsChanged || digits;
            othersChanged = othersChanged || !digits;
        }
        glyphs += found[i]->glyphs->num_glyphs;
    }
    // A line of pieces like the last with only digits changed (not a lone
    // number, not a title whose month and year both turn): a clock's next
    // second.
    if (like && spans.size() > 1 && digitsChanged && !othersChanged)
        if (bool* primed = clockPrimed.Find(analysisKey); primed && !*primed) {
            *primed = true;
            PrimeClock();
        }
    lastKey.assign(analysisKey).append(text, length);
    // One size for all: Pango reallocates at every size it is given.
    pango_glyph_string_set_size(out, glyphs);
    ink = {};
    width = 0;
    int at = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        const ShapedPiece& p = *found[i];
        PutGlyphs(out, at, p.glyphs.get(), spans[i].offset);
        at += p.glyphs->num_glyphs;
        UniteInk(ink, p.ink, width);
        width += p.width;
    }
}

} // namespace kit
