#include "server/FtFaces.h"

#include "server/GlyphCache.h"

#include <pango/pangofc-font.h>

#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace kit {

namespace {

// The scale factors and the normalised rest of a scale matrix as cairo
// takes them apart: its rounding decides the size FreeType hints at and
// whether a transform (of almost 1) goes with it.
struct Scale
{
    double x = 0, y = 0;
    FT_Matrix shape{};
};

Scale SplitScale(double xx, double yx, double xy, double yy)
{
    Scale s;
    const double det = xx * yy - yx * xy;
    s.x = std::hypot(xx, yx);
    s.y = s.x != 0 ? std::fabs(det) / s.x : 0;
    s.x = std::max(s.x, 1.0);
    s.y = std::max(s.y, 1.0);
    const double ix = 1.0 / s.x, iy = 1.0 / s.y;
    auto fixed = [](double d) { return static_cast<FT_Fixed>(d * 65536.0); };
    s.shape.xx = fixed(ix * xx);
    s.shape.yx = fixed(iy * yx);
    s.shape.xy = fixed(ix * xy);
    s.shape.yy = fixed(iy * yy);
    return s;
}

FT_Error SetScale(FT_Face face, const Scale& s)
{
    FT_Matrix shape = s.shape;
    FT_Set_Transform(face, &shape, nullptr);
    return FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(s.x * 64.0 + .5),
        static_cast<FT_F26Dot6>(s.y * 64.0 + .5), 0, 0);
}

bool PatternBool(FcPattern* p, const char* name, bool otherwise)
{
    FcBool b;
    return FcPatternGetBool(p, name, 0, &b) == FcResultMatch ? b != FcFalse : otherwise;
}

} // namespace

FtFaces::~FtFaces()
{
    Clear();
}

void FtFaces::Clear()
{
    UniqueLock lock(aheadMutex);
    aheadDone.wait(lock, [this]() KIT_REQUIRES(aheadMutex) { return !opening; });
    for (auto& [key, f] : faces)
        if (f.face)
            FT_Done_Face(f.face);
    faces.clear();
    for (auto& [key, face] : ahead)
        if (face)
            FT_Done_Face(face);
    ahead.clear();
    asked.clear();
    for (FT_Library* l : {&library, &aheadLibrary}) {
        if (*l)
            FT_Done_FreeType(*l);
        *l = nullptr;
    }
}

namespace {
// The face of the file, mapped by FreeType (only the pages it reads become
// resident, and nothing is copied); null when it cannot be opened. Only a
// regular file: opening anything else could block.
FT_Face OpenFile(FT_Library library, const char* file, int index)
{
    struct stat st;
    FT_Face face = nullptr;
    if (stat(file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0
        || FT_New_Face(library, file, index, &face) != 0)
        return nullptr;
    return face;
}
} // namespace

void FtFaces::OpenAhead(const std::string& file, int index)
{
    Key key(file, index);
    {
        UniqueLock lock(aheadMutex);
        // One face at a time: the library is the opening thread's meanwhile.
        aheadDone.wait(lock, [this]() KIT_REQUIRES(aheadMutex) { return !opening; });
        if (ahead.contains(key) || std::ranges::find(asked, key) != asked.end())
            return;
        if (!aheadLibrary && FT_Init_FreeType(&aheadLibrary) != 0) {
            aheadLibrary = nullptr;
            return;
        }
        opening = key;
    }
    // Outside the lock: only this thread uses the library meanwhile.
    FT_Face face = OpenFile(AheadLibrary(), file.c_str(), index);
    // A TrueType face's first glyph hinted lightly, as most of the kit's are,
    // makes the auto-hinter's tables of the face (its blue zones), otherwise
    // made inside the first text in it.
    const char* format = face ? FT_Get_Font_Format(face) : nullptr;
    if (format && std::strcmp(format, "TrueType") == 0 && FT_Set_Pixel_Sizes(face, 0, 12) == 0)
        FT_Load_Glyph(face, FT_Get_Char_Index(face, 'o'), FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP);
    MutexLock lock(aheadMutex);
    ahead.emplace(std::move(key), face);
    opening.reset();
    aheadDone.notify_all();
}

FT_Library FtFaces::AheadLibrary() KIT_NO_THREAD_SAFETY_ANALYSIS
{
    return aheadLibrary;
}

FT_Face FtFaces::TakeAhead(const Key& key)
{
    UniqueLock lock(aheadMutex);
    aheadDone.wait(lock, [&]() KIT_REQUIRES(aheadMutex) { return opening != key; });
    asked.push_back(key);
    auto it = ahead.find(key);
    if (it == ahead.end())
        return nullptr;
    FT_Face face = it->second;
    ahead.erase(it);
    return face;
}

void FtFaces::DoneFace(FT_Face face)
{
    // A face of the library faces are opened ahead in waits for an open
    // going on in it.
    UniqueLock lock(aheadMutex);
    if (aheadLibrary && face->glyph && face->glyph->library == aheadLibrary)
        aheadDone.wait(lock, [this]() KIT_REQUIRES(aheadMutex) { return !opening; });
    FT_Done_Face(face);
}

FtFaces::Face* FtFaces::FaceOf(const char* file, int index)
{
    auto key = std::make_pair(std::string(file), index);
    auto it = faces.find(key);
    if (it != faces.end())
        return it->second.face ? &it->second : nullptr;
    Face& f = faces[key];
    FT_Face face = TakeAhead(key);
    if (!face) {
        if (!library && FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return nullptr;
        }
        face = OpenFile(library, file, index);
    }
    if (!face)
        return nullptr;
    // Metrics come from the face at its own units per em, as cairo takes
    // them where metrics are not hinted.
    const Scale em = SplitScale(face->units_per_EM, 0, 0, face->units_per_EM);
    if (!FT_IS_SCALABLE(face) || FT_HAS_COLOR(face) || FT_HAS_MULTIPLE_MASTERS(face)
        || em.shape.xx != 0x10000 || em.shape.yy != 0x10000 || FT_New_Size(face, &f.em) != 0
        || FT_Activate_Size(f.em) != 0 || SetScale(face, em) != 0) {
        DoneFace(face);
        return nullptr;
    }
    f.face = face;
    f.emScaleX = em.x;
    f.emScaleY = em.y;
    return &f;
}

bool PatternFile(const FcPattern* pattern, const char*& file, int& index)
{
    FcChar8* name = nullptr;
    if (!pattern || FcPatternGetString(pattern, FC_FILE, 0, &name) != FcResultMatch)
        return false;
    file = reinterpret_cast<const char*>(name);
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    return true;
}

bool FontFile(PangoFont* font, const char*& file, int& index)
{
    return font && PANGO_IS_FC_FONT(font)
        && PatternFile(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), file, index);
}

FtFont FtFaces::Open(PangoFont* font)
{
    FtFont out;
    const char* file = nullptr;
    int index = 0;
    if (!FontFile(font, file, index))
        return out;
    FcPattern* p = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    double size = 0;
    FcMatrix* matrix = nullptr;
    if (FcPatternGetDouble(p, FC_PIXEL_SIZE, 0, &size) != FcResultMatch || !(size >= 1)
        || size > 4096)
        return out;
    if (FcPatternGetMatrix(p, FC_MATRIX, 0, &matrix) == FcResultMatch
        && (matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1))
        return out;
    // What cairo takes from the pattern, merged with the engine's options
    // (grey antialiasing, slight hinting): no antialiasing, vertical layout
    // and synthetic bold are left to it.
    if (!PatternBool(p, FC_ANTIALIAS, true) || PatternBool(p, FC_VERTICAL_LAYOUT, false)
        || PatternBool(p, FC_EMBOLDEN, false))
        return out;
    int hintStyle = FC_HINT_FULL;
    if (FcPatternGetInteger(p, FC_HINT_STYLE, 0, &hintStyle) != FcResultMatch)
        hintStyle = FC_HINT_FULL;
    if (!PatternBool(p, FC_HINTING, true))
        hintStyle = FC_HINT_NONE;
    FT_Int32 flags = hintStyle == FC_HINT_NONE ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_LIGHT;
    if (!PatternBool(p, FC_EMBEDDED_BITMAP, false))
        flags |= FT_LOAD_NO_BITMAP;
    if (PatternBool(p, FC_AUTOHINT, false))
        flags |= FT_LOAD_FORCE_AUTOHINT;
    Face* f = FaceOf(file, index);
    if (!f)
        return out;
    // The font's matrix is its pixel size.
    const Scale scale = SplitScale(size, 0, 0, size);
    FT_Size s = nullptr;
    if (FT_New_Size(f->face, &s) != 0)
        return out;
    if (FT_Activate_Size(s) != 0 || SetScale(f->face, scale) != 0) {
        FT_Done_Size(s);
        return out;
    }
    out.face = f->face;
    out.size = s;
    out.em = f->em;
    out.scale = size;
    out.shape = scale.shape;
    out.emScaleX = f->emScaleX;
    out.emScaleY = f->emScaleY;
    out.loadFlags = flags | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
    return out;
}

bool FtFaces::Box(const FtFont& font, FT_UInt glyph, GlyphBox& box)
{
    FT_Matrix identity{0x10000, 0, 0, 0x10000};
    FT_Set_Transform(font.face, &identity, nullptr);
    if (FT_Activate_Size(font.em) != 0 || FT_Load_Glyph(font.face, glyph, font.loadFlags) != 0)
        return false;
    // cairo's arithmetic, step by step: font units to the em, the em to
    // the font's matrix, then the box's corners.
    const FT_Glyph_Metrics& m = font.face->glyph->metrics;
    const double xf = 1 / font.emScaleX, yf = 1 / font.emScaleY;
    const double w = (double(m.width) / 64.0) * xf;
    const double h = (double(m.height) / 64.0) * yf;
    const double bx = (double(m.horiBearingX) / 64.0) * xf;
    const double by = (double(-m.horiBearingY) / 64.0) * yf;
    const double s = font.scale;
    const double left = s * bx, right = s * (bx + w);
    const double top = s * by, bottom = s * (by + h);
    box = {};
    const double width = right - left, height = bottom - top;
    if (width == 0 || height == 0)
        return true;
    box.x = left;
    box.y = top;
    box.width = (left + width) - left;
    box.height = (top + height) - top;
    return true;
}

bool FtFaces::Render(const FtFont& font, FT_UInt glyph, GlyphImage& image)
{
    FT_Matrix shape = font.shape;
    FT_Set_Transform(font.face, &shape, nullptr);
    if (FT_Activate_Size(font.size) != 0 || FT_Load_Glyph(font.face, glyph, font.loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = font.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Outline* outline = &slot->outline;
    // The control box rounded outwards to whole pixels is the bitmap.
    FT_BBox cbox;
    FT_Outline_Get_CBox(outline, &cbox);
    cbox.xMin &= -64;
    cbox.yMin &= -64;
    cbox.xMax = (cbox.xMax + 63) & -64;
    cbox.yMax = (cbox.yMax + 63) & -64;
    const long w = (cbox.xMax - cbox.xMin) >> 6, h = (cbox.yMax - cbox.yMin) >> 6;
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return true;
    const int pitch = int((w + 3) & -4);
    std::vector<unsigned char> pixels(size_t(pitch) * size_t(h));
    FT_Bitmap bitmap{};
    bitmap.width = unsigned(w);
    bitmap.rows = unsigned(h);
    bitmap.pitch = pitch;
    bitmap.buffer = pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Translate(outline, -cbox.xMin, -cbox.yMin);
    if (FT_Outline_Get_Bitmap(slot->library, outline, &bitmap) != 0)
        return false;
    TrimCoverage(
        pixels.data(), int(w), int(h), pitch, int(cbox.xMin >> 6), int(-(cbox.yMax >> 6)), image);
    return true;
}

} // namespace kit
