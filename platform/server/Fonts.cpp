#include "server/Fonts.h"

#include "app/StartUp.h"
#include "app/StartWatch.h"
#include "server/CairoHandles.h"
#include "server/TextEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <initializer_list>
#include <map>
#include <pango/pangofc-fontmap.h>
#include <unordered_map>

namespace kit {

namespace {

constexpr size_t kMaxName = 63;

struct FontList
{
    std::vector<std::string> families;
    // Styles per family in fontconfig's order, without repeats.
    std::map<std::string, std::vector<std::string>> styles;
};

const FontList& Fonts()
{
    static const FontList list = [] {
        FontList l;
        // fontconfig only: no lock, so that a thread drawing text meanwhile
        // neither waits for the list nor holds it up.
        LoadFontconfig();
        const FcPatternOwned pat(FcPatternCreate());
        const FcObjectSetOwned os(FcObjectSetBuild(FC_FAMILY, FC_STYLE, nullptr));
        if (const FcFontSetOwned set{FcFontList(nullptr, pat.get(), os.get())}) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* fam = nullptr;
                FcChar8* sty = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch)
                    continue;
                std::string family(reinterpret_cast<const char*>(fam));
                if (family.empty() || family.size() > kMaxName)
                    continue;
                std::vector<std::string>& st = l.styles[family];
                if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &sty) == FcResultMatch) {
                    std::string style(reinterpret_cast<const char*>(sty));
                    if (!style.empty() && style.size() <= kMaxName
                        && std::find(st.begin(), st.end(), style) == st.end())
                        st.push_back(style);
                }
            }
        }
        for (auto& [family, st] : l.styles)
            l.families.push_back(family);
        return l;
    }();
    return list;
}

// A standard font: what fontconfig picks for the request, a family and
// style it names.
struct StandardSpec
{
    std::string family;
    std::string style;
    FcPatternOwned match; // kept for the process, as the names are
};

// Matched without the engine's lock, which only the description the engine
// keeps of the match needs.
StandardSpec MatchRequest(TextEngine& te, const char* request)
{
    StandardSpec spec;
    const FcPatternOwned pat(FcNameParse(reinterpret_cast<const FcChar8*>(request)));
    if (!pat)
        return spec;
    FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult result;
    spec.match.reset(FcFontMatch(nullptr, pat.get(), &result));
    if (FcPattern* match = spec.match.get()) {
        FcChar8* s = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch)
            spec.family = reinterpret_cast<const char*>(s);
        if (FcPatternGetString(match, FC_STYLE, 0, &s) == FcResultMatch)
            spec.style = reinterpret_cast<const char*>(s);
        MutexLock lock(te.Lock());
        te.KnowDescription(spec.family, spec.style, match);
    }
    return spec;
}

// The first of the requests that fontconfig answers with the family asked
// for (it answers every request with something; a substitute does not count
// but for the last, generic one).
StandardSpec MatchStandard(std::initializer_list<const char*> requests)
{
    TextEngine& te = TextEngine::Get(); // fontconfig loaded
    StandardSpec spec;
    for (const char* request : requests) {
        spec = MatchRequest(te, request);
        std::string asked(request, std::strcspn(request, ":"));
        if (!spec.family.empty()
            && FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(asked.c_str()),
                   reinterpret_cast<const FcChar8*>(spec.family.c_str()))
                == 0)
            return spec;
    }
    if (spec.family.empty())
        spec.family = "Sans";
    return spec;
}

// Liberation Sans first: it has Helvetica's metrics, the narrow sans the
// kit's layouts were made for; any other sans fontconfig picks else. Each
// matched when first asked for (a match is half a millisecond of a start).
// Never destroyed: the font loading thread may still read them at exit.
const StandardSpec& Standard(StandardFont which)
{
    if (which == StandardFont::Bold) {
        static const StandardSpec& bold
            = *new StandardSpec(MatchStandard({"Liberation Sans:bold", "sans:bold"}));
        return bold;
    }
    if (which == StandardFont::Fixed) {
        static const StandardSpec& fixed = *new StandardSpec(MatchStandard({"monospace"}));
        return fixed;
    }
    static const StandardSpec& plain
        = *new StandardSpec(MatchStandard({"Liberation Sans:regular", "sans"}));
    return plain;
}

int SafeLength(const char* text, int length)
{
    if (!text)
        return 0;
    int n = static_cast<int>(std::strlen(text));
    return length < 0 || length > n ? n : length;
}

// The language Pango itemizes a character in: the default one where it
// has the character's script, else the script's sample language.
PangoLanguage* ItemLanguage(gunichar c)
{
    PangoLanguage* language = pango_language_get_default();
    const auto script = static_cast<PangoScript>(g_unichar_get_script(c));
    if (language && pango_language_includes_script(language, script))
        return language;
    PangoLanguage* sample = pango_script_get_sample_language(script);
    return sample ? sample : pango_language_from_string("xx");
}

// The fontset text beginning with c is itemized in with the font, in the
// engine's context at the font's size; caller holds the engine's lock.
PangoFontset* LoadFontset(TextEngine& te, const FontSpec& font, gunichar c) KIT_REQUIRES(te.Lock())
{
    const PangoDescription desc(pango_font_description_copy_static(te.Description(font)));
    pango_font_description_set_absolute_size(desc.get(), std::max(font.size, 0.f) * PANGO_SCALE);
    return pango_font_map_load_fontset(
        pango_context_get_font_map(te.Context()), te.Context(), desc.get(), ItemLanguage(c));
}

// The file and face index a fontconfig match names; false when it names
// no file.
bool MatchFile(const FcPattern* match, std::string& file, int& index)
{
    const char* name = nullptr;
    if (!PatternFile(match, name, index))
        return false;
    file = name;
    return true;
}

} // namespace

const std::vector<std::string>& FontFamilies()
{
    return Fonts().families;
}

std::vector<std::string> FontStyles(const std::string& family)
{
    auto it = Fonts().styles.find(family);
    return it == Fonts().styles.end() ? std::vector<std::string>() : it->second;
}

bool HasFontForLanguage(const char* language)
{
    LoadFontconfig();
    const FcPatternOwned pat(FcPatternCreate());
    const FcLangSetOwned langs(FcLangSetCreate());
    FcLangSetAdd(langs.get(), reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(pat.get(), FC_LANG, langs.get());
    const FcObjectSetOwned os(FcObjectSetBuild(FC_FAMILY, nullptr));
    const FcFontSetOwned set(FcFontList(nullptr, pat.get(), os.get()));
    return set && set->nfont > 0;
}

namespace {
std::atomic<void (*)()> fontconfigLoader{nullptr};
} // namespace

void SetFontconfigLoader(void (*wait)())
{
    fontconfigLoader = wait;
}

void LoadFontconfig()
{
    StartStepScope step(StartStep::Fonts);
    if (void (*wait)() = fontconfigLoader.load())
        wait();
    FcInit(); // at once where the program has loaded it
}

void StartFontLoading(std::function<void()> then)
{
    static std::atomic<bool> started{false};
    if (started.exchange(true)) {
        if (then)
            then();
        return;
    }
    // It touches no object that exit destroys (the engine lives for the
    // process), so an early exit may cut it short.
    RunAhead(StartTuning::Fonts, [then = std::move(then)] {
        TextEngine::Get();
        // Made here while the program starts: the first window needs them.
        StandardFontSpec(StandardFont::Plain);
        StandardFontSpec(StandardFont::Bold);
        FontFamilies();
        // Their faces, for the first text in them.
        for (const StandardFont which : {StandardFont::Plain, StandardFont::Bold}) {
            std::string file;
            int index = 0;
            if (MatchFile(Standard(which).match.get(), file, index))
                TextEngine::Get().OpenFaceAhead(file, index);
        }
        if (then)
            then();
    });
}

void PrepareFontset(const FontSpec& font, const char* sample)
{
    gunichar c = 'A';
    if (sample && *sample) {
        const gunichar first = g_utf8_get_char_validated(sample, -1);
        if (first != gunichar(-1) && first != gunichar(-2))
            c = first;
    }
    TextEngine& te = TextEngine::Get();
    MutexLock lock(te.Lock());
    // Kept by the font map's own cache of fontsets, where text finds it.
    if (PangoFontset* set = LoadFontset(te, font, c))
        g_object_unref(set);
}

bool OpenFaceAhead(const FontSpec& font, const char* sample)
{
    TextEngine& te = TextEngine::Get();
    std::string file;
    int index = 0;
    {
        MutexLock lock(te.Lock());
        if (!te.SampleFace(font, sample, file, index))
            return false;
    }
    // Opened without the lock: other threads' text goes on meanwhile.
    te.OpenFaceAhead(file, index);
    return true;
}

FontSpec StandardFontSpec(StandardFont which)
{
    const StandardSpec& s = Standard(which);
    return {s.family, s.style, 12};
}

LineExtents FaceLineExtents(PangoFont* font)
{
    // What Pango's own font metrics read, without the sample text Pango
    // also lays out for them in every font and size (about 1.5 ms each).
    hb_font_extents_t e{};
    hb_font_get_extents_for_direction(pango_font_get_hb_font(font), HB_DIRECTION_LTR, &e);
    double scale = 1;
    FcMatrix* matrix = nullptr;
    if (PANGO_IS_FC_FONT(font)
        && FcPatternGetMatrix(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_MATRIX, 0, &matrix)
            == FcResultMatch
        && (matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1))
        scale = matrix->yy;
    // Pango keeps them as whole Pango units.
    const auto units = [scale](double v) { return float(int(v * scale)); };
    return {units(e.ascender), units(-e.descender), units(e.ascender - e.descender + e.line_gap)};
}

FontMetrics MeasureFont(const FontSpec& font)
{
    TextEngine& te = TextEngine::Get();
    MutexLock lock(te.Lock());
    return te.Metrics(font);
}

FontMetrics TextEngine::Metrics(const FontSpec& font)
{
    // Asked again on every draw of a text label: answered from a cache.
    if (const FontMetrics* known = metrics.Find(Key(font, "", 0)))
        return *known;
    FontMetrics m;
    // The primary font's own metrics: a context's metrics would mix in the
    // fallback fonts of the language. It is the first font of the fontset
    // Latin text is itemized in (a font map's own load_font would ask for
    // one of another language, each a fontconfig substitution and match).
    PangoFontset* set = LoadFontset(*this, font, 'A');
    PangoFont* first = nullptr;
    if (set) {
        pango_fontset_foreach(
            set,
            [](PangoFontset*, PangoFont* f, gpointer out) -> gboolean {
                *static_cast<PangoFont**>(out) = PANGO_FONT(g_object_ref(f));
                return TRUE;
            },
            &first);
        g_object_unref(set);
    }
    const GObjectRef<PangoFont> pf(first);
    if (pf) {
        const LineExtents e = FaceLineExtents(pf.get());
        m.ascent = e.ascent / PANGO_SCALE;
        m.descent = e.descent / PANGO_SCALE;
        m.leading = std::max(0.f, (e.height - e.ascent - e.descent) / PANGO_SCALE);
    }
    metrics.Insert(Key(font, "", 0), m);
    return m;
}

float TextWidth(const FontSpec& font, const char* text, int length)
{
    length = SafeLength(text, length);
    if (length == 0)
        return 0;
    TextEngine& te = TextEngine::Get();
    MutexLock lock(te.Lock());
    return te.Width(font, text, length);
}

float TextWidthUncached(const FontSpec& font, const char* text, int length)
{
    length = SafeLength(text, length);
    if (length == 0)
        return 0;
    TextEngine& te = TextEngine::Get();
    MutexLock lock(te.Lock());
    return te.Measure(font, text, length);
}

} // namespace kit
