// FreeType faces of the fonts Pango chose, opened by the kit itself so that
// the glyphs it draws and their ink need no cairo font: cairo's would keep a
// copy of every glyph in a cache of its own. A face maps its file as FreeType
// does (HarfBuzz maps it too, for shaping): only the pages each reads become
// resident, and nothing of them is copied. Glyphs load and render as cairo's
// FreeType fonts load and render them, so that the pixels do not change.
// Caller holds TextEngine::Lock() (FreeType is not thread-safe), but for
// OpenAhead.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "support/Locking.h"

#include <condition_variable>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {

struct GlyphImage;

// The box a glyph's unhinted metrics give it, in pixels from its origin
// (y down), as cairo's glyph extents give it; empty when it has no ink.
struct GlyphBox
{
    double x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width == 0 || height == 0; }
};

// The file and face index of a font fontconfig found, or of a pattern it
// matched; false when the pattern names no file.
bool FontFile(PangoFont* font, const char*& file, int& index);
bool PatternFile(const FcPattern* pattern, const char*& file, int& index);

// A font at its size as the kit renders it.
struct FtFont
{
    FT_Face face = nullptr; // null: cairo draws this font
    FT_Size size = nullptr; // the font's pixel size
    FT_Size em = nullptr;   // the face at its units per em, for metrics
    double scale = 0;       // pixels per em
    FT_Matrix shape{};      // what is left of the scale beyond the size
    double emScaleX = 0, emScaleY = 0;
    FT_Int32 loadFlags = 0;
};

class FtFaces
{
public:
    FtFaces() = default;
    FtFaces(const FtFaces&) = delete;
    FtFaces& operator=(const FtFaces&) = delete;
    ~FtFaces();

    // The font's face and sizes; face null where the kit cannot render it
    // as cairo would (a colour or bitmap-only face, a transform that is not
    // a plain scale, synthetic emboldening, no antialiasing, variations).
    FtFont Open(PangoFont* font);
    // Closes every face; fonts from Open are no longer good.
    void Clear();
    // Opens the face of (file, index) now, on the calling thread, for the
    // first Open of a font of it: a large face (a CJK collection takes a
    // millisecond) then opens beside the work of a start, not inside its
    // first text. Any thread, without TextEngine::Lock(); one face opens at
    // a time, and an Open that needs it meanwhile waits for it. Nothing is
    // done for a face Open has asked for already.
    void OpenAhead(const std::string& file, int index);

    // The glyph's box; false when FreeType cannot load it.
    static bool Box(const FtFont& font, FT_UInt glyph, GlyphBox& box);
    // The glyph's coverage, trimmed to its inked pixels, into image; false
    // when the glyph is not an outline (an embedded bitmap).
    static bool Render(const FtFont& font, FT_UInt glyph, GlyphImage& image);

private:
    struct Face
    {
        FT_Face face = nullptr; // null: could not be opened
        FT_Size em = nullptr;
        double emScaleX = 0, emScaleY = 0;
    };
    using Key = std::pair<std::string, int>;
    Face* FaceOf(const char* file, int index);
    // The face opened ahead for key, waiting while it is being opened;
    // null when none was.
    FT_Face TakeAhead(const Key& key);
    void DoneFace(FT_Face face);
    // The library faces are opened ahead in, read by the thread that opens
    // one while its opening keeps every other user waiting.
    FT_Library AheadLibrary();

    FT_Library library = nullptr;
    std::map<Key, Face> faces;

    // Faces opened ahead, in a library of their own (FreeType opens faces
    // of one library one at a time), handed to faces by FaceOf.
    Mutex aheadMutex;
    std::condition_variable aheadDone;
    // Its faces are used as the others once taken.
    FT_Library aheadLibrary KIT_GUARDED_BY(aheadMutex) = nullptr;
    std::optional<Key> opening KIT_GUARDED_BY(aheadMutex);   // the face being opened ahead, if any
    std::map<Key, FT_Face> ahead KIT_GUARDED_BY(aheadMutex); // opened, not yet taken
    // Keys FaceOf opened or asked for: never opened ahead.
    std::vector<Key> asked KIT_GUARDED_BY(aheadMutex);
};

} // namespace kit
