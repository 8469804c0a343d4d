// Owning holders for the Cairo, Pango, GLib and fontconfig objects the
// server makes: each gives its object back with the library's own call when
// it goes.
#pragma once

#include "support/Owned.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

namespace kit {

inline void FreePangoItems(GList* items)
{
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
}

using CairoContext = Owned<cairo_t, cairo_destroy>;
using CairoSurface = Owned<cairo_surface_t, cairo_surface_destroy>;
using CairoPattern = Owned<cairo_pattern_t, cairo_pattern_destroy>;
using CairoRegion = Owned<cairo_region_t, cairo_region_destroy>;
using CairoFontOptions = Owned<cairo_font_options_t, cairo_font_options_destroy>;
using CairoScaledFont = Owned<cairo_scaled_font_t, cairo_scaled_font_destroy>;
using PangoDescription = Owned<PangoFontDescription, pango_font_description_free>;
using PangoAttributes = Owned<PangoAttrList, pango_attr_list_unref>;
using PangoGlyphs = Owned<PangoGlyphString, pango_glyph_string_free>;
using PangoMetrics = Owned<PangoFontMetrics, pango_font_metrics_unref>;
// A GObject (a font, a layout) of which this holds one reference.
template <typename T> using GObjectRef = Owned<T, g_object_unref>;
using GText = Owned<char, g_free>;
// A list of PangoItems, each freed with the list.
using PangoItems = Owned<GList, FreePangoItems>;
using FcPatternOwned = Owned<FcPattern, FcPatternDestroy>;
using FcFontSetOwned = Owned<FcFontSet, FcFontSetDestroy>;
using FcObjectSetOwned = Owned<FcObjectSet, FcObjectSetDestroy>;
using FcCharSetOwned = Owned<FcCharSet, FcCharSetDestroy>;
using FcLangSetOwned = Owned<FcLangSet, FcLangSetDestroy>;

} // namespace kit
