// The text engine: every string the kit draws or measures goes one way,
// and each step keeps what it made in a cache (BoundedCache.h) beside it:
//
//   string, font ---------------- widths (StringWidth), metrics (per font)
//     |  Shaped(): one call for measuring and drawing
//     v
//   runs: Pango's itemization --- descriptions (family, style -> Pango's)
//     |  (its fallback decides     ascii-items (one analysis for ASCII text)
//     |   each run's font)         line-items (a line's items, digits as 0)
//     v
//   faces and glyphs: HarfBuzz -- shaped (a line's runs, ready to draw)
//     |  shaping by pieces         pieces, separable (ShapedPieces.h)
//     v
//   glyph images: FtFaces -------- glyph-fonts (GlyphCache.h: coverage and
//     |  (the kit's FreeType        boxes per font and glyph, by bytes)
//     |   faces, opened ahead)
//     v
//   image: Painter::DrawText (PainterText.cpp) lays the line's coverage
//   into the back buffer as one mask; cairo draws that coverage instead for
//   a line Pango must lay out itself (tabs, right to left) or a glyph the
//   cache cannot draw (colour), and blends it itself in over mode.
//
// Pango is not thread-safe: every call of the kit into Pango or cairo's font
// code, and the fontconfig calls that go with them, hold TextEngine::Lock(),
// one lock for all of them and for every cache above. fontconfig itself is
// thread-safe (Pango sorts fonts on a thread of its own): a query that
// touches nothing of Pango's needs no lock.
#pragma once

#include "server/BoundedCache.h"
#include "server/CairoHandles.h"
#include "server/Fonts.h"
#include "server/GlyphCache.h"
#include "server/Painter.h"
#include "server/ShapedPieces.h"
#include "support/Locking.h"

#include <fontconfig/fontconfig.h>
#include <memory>
#include <pango/pangocairo.h>
#include <span>
#include <string>
#include <vector>

namespace kit {

// A line of text shaped in a font, with the extents drawing needs. Plain
// left-to-right text is kept as Pango's items shaped one by one (what a
// layout would do for it, without the line breaking and layout machinery
// around it); text with tabs, line breaks or right-to-left runs keeps a
// layout.
struct ShapedText
{
    struct Run
    {
        GObjectRef<PangoFont> font;
        // Shared with the next line where its item is the same (a clock's
        // line a second later).
        std::shared_ptr<PangoGlyphString> glyphs;
        int x = 0;            // from the line's start, in Pango units
        int y = 0;            // the run's baseline above the line's, in Pango units
        PangoRectangle ink{}; // Pango units, from the run's start
        int width = 0;        // logical, in Pango units
    };
    std::vector<Run> runs;
    GObjectRef<PangoLayout> layout;
    PangoLayoutLine* line = nullptr; // the layout's line, if it has one
    PangoRectangle ink{};            // in pixels, relative to the baseline's left end
    float advance = 0;               // the logical width

    bool Empty() const { return runs.empty() && !line; }
    // Draws it with the baseline's left end at cr's current point.
    void Show(cairo_t* cr) const;
};

// A loaded font's ascent, descent and line height in Pango units, as
// Pango's font metrics give them. Caller holds TextEngine::Lock().
struct LineExtents
{
    float ascent = 0;
    float descent = 0;
    float height = 0;
};
LineExtents FaceLineExtents(PangoFont* font);
// Returns once fontconfig's configuration is loaded: the program's own load
// of it (see SetFontconfigLoader) is waited for, else it is loaded here.
void LoadFontconfig();

// An item of a line: its bytes, how Pango itemized them, and how far a
// layout raises its baseline (a fallback font's runs sit on the line's
// baseline by their own metrics).
struct LineItem
{
    int offset = 0;
    int length = 0;
    PangoAnalysis analysis{};
    int y = 0;
};

class TextEngine
{
public:
    static TextEngine& Get();
    Mutex& Lock() KIT_RETURN_CAPABILITY(mutex) { return mutex; }
    // The text shaped in the font, ready to draw. Caller holds Lock(); the
    // result stays good until the next call. Shaping is the dear part of
    // drawing text, so recent layouts are kept and a repeated request
    // reuses one without shaping or allocating.
    const ShapedText& Shaped(const FontSpec& font, const char* text, int length)
        KIT_REQUIRES(mutex);
    // The logical width of the text, shaped anew; caller holds Lock().
    float Measure(const FontSpec& font, const char* text, int length) KIT_REQUIRES(mutex);
    // The same answered from the width cache where it was asked before
    // (a label asks on every draw); caller holds Lock().
    float Width(const FontSpec& font, const char* text, int length) KIT_REQUIRES(mutex);
    // The font's own line metrics, kept per font; caller holds Lock().
    FontMetrics Metrics(const FontSpec& font) KIT_REQUIRES(mutex);
    // The description of (family, style), cached; caller holds Lock().
    PangoFontDescription* Description(const FontSpec& font) KIT_REQUIRES(mutex);
    // The same matched anew, not cached: the caller frees it.
    static PangoFontDescription* MatchDescription(const FontSpec& font);
    // Keeps the description of a font fontconfig matched, for (family,
    // style) as that match names them: Description then finds it without
    // matching again (a match is about a millisecond). Caller holds Lock().
    void KnowDescription(const std::string& family, const std::string& style, FcPattern* match)
        KIT_REQUIRES(mutex);
    PangoContext* Context() KIT_REQUIRES(mutex) { return context; }
    // Coverage images of the glyphs drawn so far; caller holds Lock().
    GlyphCache& Glyphs() KIT_REQUIRES(mutex) { return glyphs; }
    // The file and face index of the font Pango itemizes the sample's first
    // characters in with the font (a fallback font's, for a sample the font
    // has no glyphs for); false when no font has them. Caller holds Lock().
    bool SampleFace(const FontSpec& font, const char* sample, std::string& file, int& index)
        KIT_REQUIRES(mutex);
    // See FtFaces::OpenAhead: any thread, without Lock() (the faces' own
    // lock guards what it touches).
    void OpenFaceAhead(const std::string& file, int index) KIT_NO_THREAD_SAFETY_ANALYSIS;
    // The key of (font, text) in a buffer reused from call to call, so that
    // cache lookups allocate nothing once it has grown; caller holds Lock().
    const std::string& Key(const FontSpec& font, const char* text, int length) KIT_REQUIRES(mutex);
    // The hit, miss and eviction counts of each cache of the engine, by name.
    std::vector<std::pair<const char*, CacheStats>> Statistics() KIT_REQUIRES(mutex);

private:
    TextEngine();
    // The font's part of a cache key, written into out.
    static void FontKey(std::string& out, const FontSpec& font);
    ShapedText Shape(const FontSpec& font, const char* text, int length) KIT_REQUIRES(mutex);
    // A plain line's runs shaped piece by piece, each item in its own font.
    void ShapeRuns(ShapedText& s, std::span<const LineItem> items, const char* text, int length)
        KIT_REQUIRES(mutex);
    // The font's description at its size, made in holder the first time a
    // text needs it (a line whose analysis is known does not).
    PangoFontDescription* SizedDescription(const FontSpec& font, PangoDescription& holder)
        KIT_REQUIRES(mutex);
    // Anything else (tabs, line breaks, right to left): a Pango layout.
    void ShapeWithLayout(ShapedText& s, const PangoFontDescription* desc, const char* text,
        int length) KIT_REQUIRES(mutex);
    GList* Itemize(const PangoFontDescription* desc, const char* text, int length)
        KIT_REQUIRES(mutex);
    PangoLayout* NewLayout(const PangoFontDescription* desc, const char* text, int length)
        KIT_REQUIRES(mutex);
    // The items of a plain line as a layout makes them, kept per font and
    // per text with its digits taken as 0 (digits itemize alike in a font
    // that has them all, so a clock line is itemized once); null when the
    // line needs a layout to draw (right to left).
    const std::vector<LineItem>* LineItemsOf(const FontSpec& font, const PangoFontDescription* desc,
        const char* text, int length) KIT_REQUIRES(mutex);

    struct LineItems
    {
        bool usable = false;
        std::vector<LineItem> items;
        std::vector<GObjectRef<PangoFont>> fonts; // the items' fonts, kept
    };
    // The analysis Pango gives printable ASCII text in the font (one for
    // text with a letter, one for text without), or null when such text
    // would not come out as one item in one font: known, it spares the
    // itemizing of each new clock line.
    const PangoAnalysis* AsciiAnalysis(const FontSpec& font, PangoDescription& desc, bool letters)
        KIT_REQUIRES(mutex);

    struct AsciiItems
    {
        bool usable = false;
        PangoAnalysis latin{};
        PangoAnalysis common{};
        GObjectRef<PangoFont> latinFont, commonFont; // their fonts, kept
    };

    // The last line shaped item by item: a line with the same items takes
    // the runs of those whose text is unchanged, shaped already.
    struct LastLine
    {
        std::string text;
        std::vector<LineItem> items;
        std::vector<ShapedText::Run> runs;
    };

    Mutex mutex;
    LastLine last KIT_GUARDED_BY(mutex);
    PangoFontMap* fontMap = nullptr;
    PangoContext* context KIT_GUARDED_BY(mutex) = nullptr;
    PangoShapeFlags shapeFlags = PANGO_SHAPE_NONE; // the context's, which stay as set
    std::string key KIT_GUARDED_BY(mutex);
    std::string descriptionKey KIT_GUARDED_BY(mutex);
    std::string asciiKey KIT_GUARDED_BY(mutex);
    std::string lineItemsKey KIT_GUARDED_BY(mutex);
    // The caches, from the string's end to the pixels' (see the top of this
    // file); each bound is what a busy window's text fills, no more.
    BoundedCache<std::string, float> widths KIT_GUARDED_BY(mutex){8192};
    BoundedCache<std::string, FontMetrics> metrics KIT_GUARDED_BY(mutex){256};
    BoundedCache<std::string, ShapedText> shaped KIT_GUARDED_BY(mutex){512};
    BoundedCache<std::string, AsciiItems> asciiItems KIT_GUARDED_BY(mutex){64};
    BoundedCache<std::string, LineItems> lineItems KIT_GUARDED_BY(mutex){256};
    BoundedCache<std::string, PangoDescription> descriptions KIT_GUARDED_BY(mutex){256};
    GlyphCache glyphs KIT_GUARDED_BY(mutex);
    ShapedPieces pieces KIT_GUARDED_BY(mutex){glyphs};
};

} // namespace kit
