// BFont: a family, a style and a size, with measuring; and the system's
// font families and styles.
#pragma once

#include "support/SupportDefs.h"

typedef char font_family[64];
typedef char font_style[64];

struct font_height
{
    float ascent;
    float descent;
    float leading;
};

enum : uint32 {
    B_FONT_FAMILY_AND_STYLE = 0x1,
    B_FONT_SIZE = 0x2,
    B_FONT_SHEAR = 0x4,
    B_FONT_ROTATION = 0x8,
    B_FONT_SPACING = 0x10,
    B_FONT_ENCODING = 0x20,
    B_FONT_FACE = 0x40,
    B_FONT_FLAGS = 0x80,
    B_FONT_ALL = 0xff,
};

// Flags of get_font_family / get_font_style.
enum : uint32 {
    B_IS_FIXED = 0x1,
};

struct BFontSpec;
namespace kit {
using FontSpec = BFontSpec;
// Makes a font with no family yet: the standard fonts before they are
// resolved.
struct UnresolvedFont
{
};
} // namespace kit

class KIT_EXPORT BFont
{
public:
    BFont(); // be_plain_font
    BFont(const BFont* font);
    BFont(const BFont& other);
    BFont& operator=(const BFont& other);
    explicit constexpr BFont(kit::UnresolvedFont) { }

    // B_NAME_NOT_FOUND (and nothing changed) for a family or style the
    // system does not have; a null style takes the family's first.
    status_t SetFamilyAndStyle(const font_family family, const font_style style);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;
    void SetSize(float size);
    float Size() const;

    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetHeight(font_height* height) const;

    bool operator==(const BFont& o) const;
    bool operator!=(const BFont& o) const { return !(*this == o); }

    // Copies the parts named by mask (B_FONT_FAMILY_AND_STYLE, B_FONT_SIZE).
    void Apply(const BFont& from, uint32 mask);
    kit::FontSpec Spec() const;

private:
    char family[64] = {};
    char style[64] = {};
    float size = 12;
};

// Chosen through fontconfig at their first use, not when the kit loads:
// fontconfig's start-up then runs beside the display's.
KIT_EXPORT extern const BFont* be_plain_font;
KIT_EXPORT extern const BFont* be_bold_font;
KIT_EXPORT extern const BFont* be_fixed_font;

KIT_EXPORT int32 count_font_families();
KIT_EXPORT status_t get_font_family(int32 index, font_family* name, uint32* flags = nullptr);
// Copies a family or style name into its 64-byte field: at most 63 bytes,
// never splitting a UTF-8 character, always terminated.
KIT_EXPORT void copy_font_name(char* field, const char* name);
KIT_EXPORT int32 count_font_styles(font_family name);
KIT_EXPORT status_t get_font_style(
    font_family family, int32 index, font_style* name, uint32* flags = nullptr);
