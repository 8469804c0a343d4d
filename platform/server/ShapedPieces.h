// Shaping by pieces: a clock line that changes in a few characters each
// second reuses the shapes of all the rest. An item's text is cut at spaces
// and colons, each piece is shaped once and kept, and a line is the pieces'
// glyphs laid end to end. A cut is made only where the font shapes the
// characters around it together exactly as it shapes each alone (no
// kerning, ligature or context across it), checked once per font and
// neighbourhood. Caller holds TextEngine::Lock().
#pragma once

#include "server/BoundedCache.h"
#include "server/CairoHandles.h"
#include "server/GlyphCache.h"

#include <pango/pango.h>

#include <string>
#include <vector>

namespace kit {

// Glyphs of a piece of text with their ink (Pango units, from the piece's
// start) and logical width.
struct ShapedPiece
{
    PangoGlyphs glyphs;
    PangoRectangle ink{};
    int width = 0;
};

class ShapedPieces
{
public:
    // Pieces and verdicts kept, together, before all are forgotten.
    static constexpr size_t kPieceLimit = 4096;

    // Ink comes from the glyph cache's faces where it has the font.
    explicit ShapedPieces(GlyphCache& glyphs)
        : glyphs(glyphs)
    { }
    ShapedPieces(const ShapedPieces&) = delete;
    ShapedPieces& operator=(const ShapedPieces&) = delete;
    ~ShapedPieces();

    // The item (length bytes at offset of the paragraph) shaped with its
    // analysis into out, as pango_shape_with_flags shapes it; ink and width
    // as above.
    void Shape(const char* paragraph, int paragraphLength, int offset, int length,
        const PangoAnalysis& analysis, PangoShapeFlags flags, PangoGlyphString* out,
        PangoRectangle& ink, int& width);

    const CacheStats& PieceStats() const { return pieces.Stats(); }
    const CacheStats& SeparableStats() const { return separable.Stats(); }

private:
    const ShapedPiece& Piece(const char* text, int length);
    // The glyphs' ink and logical width in the font.
    void Extents(const PangoGlyphString* g, PangoFont* font, PangoRectangle& ink, int& width);
    // Whether the separator at text[at] may be cut out: its neighbours
    // shape as if each stood alone.
    bool Separable(const char* text, int length, int at);
    // A clock's digits, shaped ahead at its second line while Pango's code
    // is at hand again, not one a second through its first minutes or
    // hours: every digit and two-digit piece and every digit-space-digit
    // and digit-colon-digit neighbourhood, with the digits' glyph images.
    // The first line shapes only what it shows.
    void PrimeClock();
    // Notes that the analysis met digits: PrimeClock may pay for it.
    void MeetDigits();
    void Clear();

    GlyphCache& glyphs;
    // The item now being shaped: its analysis and the key part naming it.
    const PangoAnalysis* analysis = nullptr;
    PangoShapeFlags flags = PANGO_SHAPE_NONE;
    std::string analysisKey;
    std::string key, verdictKey; // reused from call to call

    // Pieces are added without eviction, since a line holds pointers to
    // them (found) from one call to the next; the three are cleared
    // together once the first two reach their bound.
    BoundedCache<std::string, ShapedPiece> pieces{kPieceLimit};
    BoundedCache<std::string, bool> separable{kPieceLimit};
    // Analyses that met digits, true once PrimeClock has run for them.
    BoundedCache<std::string, bool> clockPrimed{kPieceLimit};
    std::vector<GObjectRef<PangoFont>> fonts; // kept while keys name them
    struct Span
    {
        int offset;
        int length;
    };
    std::vector<Span> spans;
    std::vector<const ShapedPiece*> found; // the spans' pieces (nodes stay put)
    // The last item cut into pieces, its spans and pieces in the vectors
    // above: a line like it (a clock's next second) keeps every cut and
    // piece whose characters are unchanged without looking them up.
    std::string lastKey;        // analysisKey and text; empty for none
    std::vector<char> lastCuts; // 1 at each separator cut out
    // Whether text (length bytes) is cut where was, the last item's text
    // of that length, was cut.
    bool SameCuts(const char* was, const char* text, int length);
};

} // namespace kit
