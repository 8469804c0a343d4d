/*
 * Holds a font as family, style and size, and hands it to the kit functions that measure text and
 * list installed fonts. The three standard fonts start empty and are filled on first use: members
 * that read a font call ResolveStandardFonts first. SetFamilyAndStyle and SetSize must not do so,
 * because the filling itself runs through them inside call_once and would wait for itself.
 */
#include "interface/Font.h"

#include "server/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// At most 63 bytes of name, never splitting a UTF-8 character: a continuation
// byte at the cut belongs to a character begun before it.
void CopyNameBytes(char* field, const char* name, size_t length)
{
    constexpr size_t kMaxBytes = sizeof(font_family) - 1;
    // If a two-byte character occupies bytes 62 and 63, the cut at 63 falls on its second byte;
    // the loop steps back to 62 and the whole character is dropped. The field must have room for
    // 64 bytes.
    if (length > kMaxBytes) {
        length = kMaxBytes;
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            length--;
    }
    std::memcpy(field, name, length);
    field[length] = '\0';
}

void CopyName(char (&dst)[64], std::string_view src)
{
    CopyNameBytes(dst, src.data(), src.size());
}

} // namespace

void copy_font_name(char* field, const char* name)
{
    CopyNameBytes(field, name, std::strlen(name));
}

namespace {
// Declared early because the members below call it, while its definition needs the global fonts
// that come after them.
void ResolveStandardFonts(const BFont* reading, const BFont* also = nullptr);
} // namespace

BFont::BFont()
{
    if (be_plain_font)
        *this = *be_plain_font;
}

BFont::BFont(const BFont& other)
{
    *this = other;
}

BFont& BFont::operator=(const BFont& other)
{
    // Both sides are filled before copying. If the destination is a standard font, a later first
    // fill would otherwise overwrite what is assigned here.
    ResolveStandardFonts(this, &other);
    if (this != &other) {
        std::memcpy(family, other.family, sizeof family);
        std::memcpy(style, other.style, sizeof style);
        size = other.size;
    }
    return *this;
}

BFont::BFont(const BFont* font)
{
    if (font) {
        *this = *font;
        return;
    }
    // Takes the plain font's names as the spec gives them, without the check against installed
    // styles that Resolve makes.
    kit::FontSpec s = kit::StandardFontSpec(kit::StandardFont::Plain);
    CopyName(family, s.family);
    CopyName(style, s.style);
    size = s.size;
}

// Changes the names only on success and leaves the size alone. The inputs are read up to the field
// size, so they need no terminator. A null style picks the family's first one.
status_t BFont::SetFamilyAndStyle(const font_family fam, const font_style sty)
{
    if (!fam)
        return B_BAD_VALUE;
    std::string f(fam, strnlen(fam, sizeof(font_family)));
    std::vector<std::string> styles = kit::FontStyles(f);
    // A family that is listed but has no styles is still accepted when no style was asked for; its
    // style becomes empty.
    if (styles.empty()
        && kit::FontFamilies().end()
            == std::find(kit::FontFamilies().begin(), kit::FontFamilies().end(), f))
        return B_NAME_NOT_FOUND;
    std::string s;
    if (sty) {
        s.assign(sty, strnlen(sty, sizeof(font_style)));
        if (std::find(styles.begin(), styles.end(), s) == styles.end())
            return B_NAME_NOT_FOUND;
    } else if (!styles.empty()) {
        s = styles.front();
    }
    CopyName(family, f);
    CopyName(style, s);
    return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* fam, font_style* sty) const
{
    ResolveStandardFonts(this);
    if (fam)
        std::memcpy(*fam, family, sizeof family);
    if (sty)
        std::memcpy(*sty, style, sizeof style);
}

void BFont::SetSize(float s)
{
    // A size that is not a number or not positive draws nothing sensible;
    // keep it small and finite instead.
    if (!std::isfinite(s) || s < 0)
        s = 0;
    // Caps large sizes: 20000 becomes 10000, while an infinity has already become 0 above.
    size = std::min(s, 10000.f);
}

float BFont::Size() const
{
    ResolveStandardFonts(this);
    return size;
}

// The returned names are views into this object's fields, so the result must not outlive the font
// or a change to it.
kit::FontSpec BFont::Spec() const
{
    ResolveStandardFonts(this);
    return {std::string_view(family, strnlen(family, sizeof family)),
        std::string_view(style, strnlen(style, sizeof style)), size};
}

float BFont::StringWidth(const char* string) const
{
    return string ? kit::TextWidth(Spec(), string, -1) : 0;
}

float BFont::StringWidth(const char* string, int32 length) const
{
    // A negative length gives 0 here, so it cannot be mistaken for the -1 that the overload
    // without a length passes on.
    return string && length > 0 ? kit::TextWidth(Spec(), string, length) : 0;
}

void BFont::GetHeight(font_height* h) const
{
    if (!h)
        return;
    kit::FontMetrics m = kit::MeasureFont(Spec());
    *h = {m.ascent, m.descent, m.leading};
}

bool BFont::operator==(const BFont& o) const
{
    ResolveStandardFonts(this, &o);
    return std::strcmp(family, o.family) == 0 && std::strcmp(style, o.style) == 0 && size == o.size;
}

void BFont::Apply(const BFont& from, uint32 mask)
{
    ResolveStandardFonts(this, &from);
    if (mask & B_FONT_FAMILY_AND_STYLE) {
        std::memcpy(family, from.family, sizeof family);
        std::memcpy(style, from.style, sizeof style);
    }
    if (mask & B_FONT_SIZE)
        size = from.size;
}

namespace {
// The tag avoids the default constructor, which would copy from be_plain_font, that is, from
// gPlain itself.
BFont gPlain{kit::UnresolvedFont{}};
BFont gBold{kit::UnresolvedFont{}};
BFont gFixed{kit::UnresolvedFont{}};

void Resolve(BFont* font, kit::StandardFont which)
{
    const kit::FontSpec s = kit::StandardFontSpec(which);
    font_family fam;
    font_style sty;
    CopyName(fam, s.family);
    CopyName(sty, s.style);
    // If the wanted style is missing, the family's first style is used. If the family is missing
    // too, the names stay as they were and only the size is set.
    if (font->SetFamilyAndStyle(fam, sty) != B_OK)
        font->SetFamilyAndStyle(fam, nullptr);
    font->SetSize(s.size);
}

// Fills the plain and bold fonts once, and the fixed one once it is read
// (reading or also): a window's start needs no monospace match. Nothing in
// here copies a BFont through the members that call it.
void ResolveStandardFonts(const BFont* reading, const BFont* also)
{
    static std::once_flag once;
    std::call_once(once, [] {
        Resolve(&gPlain, kit::StandardFont::Plain);
        Resolve(&gBold, kit::StandardFont::Bold);
    });
    // Compares addresses, so only reading gFixed itself triggers its fill; a copy of it already
    // took the filled values. A second once_flag keeps this fill apart from the other two.
    if (reading == &gFixed || also == &gFixed) {
        static std::once_flag fixedOnce;
        std::call_once(fixedOnce, [] { Resolve(&gFixed, kit::StandardFont::Fixed); });
    }
}
} // namespace

const BFont* be_plain_font = &gPlain;
const BFont* be_bold_font = &gBold;
const BFont* be_fixed_font = &gFixed;

int32 count_font_families()
{
    return static_cast<int32>(kit::FontFamilies().size());
}

status_t get_font_family(int32 index, font_family* name, uint32* flags)
{
    const auto& all = kit::FontFamilies();
    if (!name || index < 0 || index >= static_cast<int32>(all.size()))
        return B_BAD_VALUE;
    // Clearing the field and copying at most 63 bytes leaves a terminating zero even after a long
    // name.
    std::memset(*name, 0, sizeof(font_family));
    std::strncpy(*name, all[index].c_str(), sizeof(font_family) - 1);
    if (flags)
        *flags = 0;
    return B_OK;
}

int32 count_font_styles(font_family name)
{
    if (!name)
        return -1;
    std::string f(name, strnlen(name, sizeof(font_family)));
    return static_cast<int32>(kit::FontStyles(f).size());
}

status_t get_font_style(font_family family, int32 index, font_style* name, uint32* flags)
{
    if (!family || !name)
        return B_BAD_VALUE;
    // FontStyles is asked anew on each call, so the index counts within the list as it is now.
    std::vector<std::string> styles
        = kit::FontStyles(std::string(family, strnlen(family, sizeof(font_family))));
    if (index < 0 || index >= static_cast<int32>(styles.size()))
        return B_BAD_VALUE;
    std::memset(*name, 0, sizeof(font_style));
    std::strncpy(*name, styles[index].c_str(), sizeof(font_style) - 1);
    if (flags)
        *flags = 0;
    return B_OK;
}
