// The system's fonts for the kit: families and styles from fontconfig, the
// three standard fonts, and text measuring with a width cache.
#pragma once

#include "server/Painter.h"

#include <functional>
#include <string>
#include <vector>

// What a program's start asks of the fonts, public: each does what the
// kit's function of the same name below does (LoadFontset: PrepareFontset,
// SystemFontSpec: StandardFontSpec).
enum class BStandardFont { Plain, Bold, Fixed };
KIT_EXPORT void StartFontLoading(std::function<void()> then = {});
KIT_EXPORT void SetFontconfigLoader(void (*wait)());
KIT_EXPORT void LoadFontset(const BFontSpec& font, const char* sample);
// OpenFaceAhead, on a helper thread of the start (StartUp.h's faces step).
KIT_EXPORT void StartOpeningFace(const BFontSpec& font, const char* sample);
KIT_EXPORT bool HasFontForLanguage(const char* language);
KIT_EXPORT BFontSpec SystemFontSpec(BStandardFont which);

namespace kit {

// Every family, sorted, each name at most 63 bytes.
const std::vector<std::string>& FontFamilies();
// The styles of one family in the order the system lists them; empty when
// the family is unknown.
std::vector<std::string> FontStyles(const std::string& family);

// Whether fontconfig knows a font that covers the language (an RFC 3066
// tag such as "ja").
bool HasFontForLanguage(const char* language);

// Loads fontconfig's configuration (the system's files, about 10 ms) and
// Pango's font map on a thread of their own, so that a program's start goes
// on beside it until its first text, and makes there what a first window's
// text needs (the plain and bold fonts, their faces, the family list); then
// runs then, if given, on that thread. The first call starts it; a later one
// runs its then at once.
void StartFontLoading(std::function<void()> then = {});
// For a program that has started loading fontconfig before the kit was
// loaded: the kit calls wait, which returns once that load has finished,
// instead of loading the configuration a second time beside it. Set before
// the first font is asked for.
void SetFontconfigLoader(void (*wait)());

// Loads, on the calling thread, the fontset text like the sample (Latin
// text when null) is itemized in with the font: fontconfig's substitution
// for it is made here, and Pango matches and sorts its fonts on a thread of
// its own from now on, so that a start's first text in it finds them done.
void PrepareFontset(const FontSpec& font, const char* sample);
// Opens, on the calling thread, the face text in the font would draw the
// sample in (a fallback font's, such as a Japanese one for a Latin family),
// so that a start's first such text finds it open: a CJK collection takes
// milliseconds to open. The face is the one Pango's itemization picks for
// the sample, which waits, under the text engine's lock, for Pango's sort
// of the fallback fonts (the first such text waits for it too); the opening
// holds no lock, so the text of other threads goes on beside it. False when
// no font has the sample's characters.
bool OpenFaceAhead(const FontSpec& font, const char* sample);

using StandardFont = BStandardFont;
// Chosen once through fontconfig: sans, sans bold, monospace.
FontSpec StandardFontSpec(StandardFont which);

struct FontMetrics
{
    float ascent = 0;
    float descent = 0;
    float leading = 0;
};
// Line metrics of the font itself, never of a fallback font.
FontMetrics MeasureFont(const FontSpec& font);
// Logical width of the text; answers repeated questions from a cache.
float TextWidth(const FontSpec& font, const char* text, int length);
// The same measured afresh, bypassing the cache (for comparisons).
float TextWidthUncached(const FontSpec& font, const char* text, int length);

} // namespace kit
