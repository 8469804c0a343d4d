// Text the glyph cache cannot draw (a line Pango lays out itself: a tab,
// right-to-left text) goes through cairo into the line's mask, and that mask
// is laid as every other line's: in copy mode each pixel it touches must be
// what two masked cairo fills give (the low colour where there is coverage,
// the high one over it by the coverage), with and without alpha.
#include "server/CairoHandles.h"
#include "server/Fonts.h"
#include "server/Painter.h"
#include "server/TextEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using kit::FontSpec;

constexpr int kW = 160, kH = 40, kX = 5, kY = 28;
constexpr rgb_color kHigh{20, 40, 200, 255}, kLow{250, 220, 120, 255}, kBack{90, 160, 90, 255};

void SetColor(cairo_t* cr, rgb_color c)
{
    cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

// What the text in copy mode should leave on a buffer of the format.
std::vector<uint8> Expected(const FontSpec& font, const std::string& text, cairo_format_t format)
{
    const kit::CairoSurface glyphs(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH));
    {
        kit::TextEngine& te = kit::TextEngine::Get();
        kit::MutexLock lock(te.Lock());
        const kit::CairoContext cr(cairo_create(glyphs.get()));
        cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
        cairo_move_to(cr.get(), kX, kY);
        te.Shaped(font, text.data(), int(text.size())).Show(cr.get());
    }
    cairo_surface_flush(glyphs.get());
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, kW);
    std::vector<uint8> coverage(size_t(stride) * kH), solid(coverage.size());
    const uint8* g = cairo_image_surface_get_data(glyphs.get());
    const int gs = cairo_image_surface_get_stride(glyphs.get());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8 a = g[y * gs + x * 4 + 3];
            coverage[size_t(y) * stride + x] = a;
            solid[size_t(y) * stride + x] = a ? 0xff : 0;
        }
    const kit::CairoSurface out(cairo_image_surface_create(format, kW, kH));
    const kit::CairoContext cr(cairo_create(out.get()));
    SetColor(cr.get(), kBack);
    cairo_paint(cr.get());
    for (auto [mask, color] : {std::pair{&solid, kLow}, std::pair{&coverage, kHigh}}) {
        const kit::CairoSurface m(
            cairo_image_surface_create_for_data(mask->data(), CAIRO_FORMAT_A8, kW, kH, stride));
        SetColor(cr.get(), color);
        cairo_mask_surface(cr.get(), m.get(), 0, 0);
    }
    cairo_surface_flush(out.get());
    const uint8* d = cairo_image_surface_get_data(out.get());
    return {d, d + size_t(cairo_image_surface_get_stride(out.get())) * kH};
}

TEST(PainterText, CairosLinesLaidAsTheKitsMask)
{
    const FontSpec font{"Liberation Sans", "Regular", 15};
    const std::string texts[] = {"tab\there 12", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 25"};
    for (const bool alpha : {false, true})
        for (const std::string& text : texts) {
            SCOPED_TRACE(text + (alpha ? " with alpha" : " without alpha"));
            const cairo_format_t format = alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
            const int stride = cairo_format_stride_for_width(format, kW);
            std::vector<uint8> bits(size_t(stride) * kH);
            {
                // The background as cairo writes it, so that only the text differs.
                const kit::CairoSurface s(
                    cairo_image_surface_create_for_data(bits.data(), format, kW, kH, stride));
                const kit::CairoContext cr(cairo_create(s.get()));
                SetColor(cr.get(), kBack);
                cairo_paint(cr.get());
            }
            kit::Painter painter(bits.data(), kW, kH, stride, alpha);
            const float advance
                = painter.DrawText(font, text.data(), int(text.size()), kX, kY, kHigh, kLow, true);
            painter.Flush();
            EXPECT_GT(advance, 0);
            const std::vector<uint8> expected = Expected(font, text, format);
            ASSERT_EQ(bits.size(), expected.size());
            size_t differing = 0, inked = 0;
            for (size_t i = 0; i < bits.size(); i += 4) {
                differing += std::memcmp(&bits[i], &expected[i], alpha ? 4 : 3) != 0;
                inked += std::memcmp(&expected[i], &bits[0], 3) != 0;
            }
            EXPECT_EQ(differing, 0u);
            EXPECT_GT(inked, 50u); // the text was drawn at all
        }
}

// Over-mode text keeps the pixels it blended over a colour for the lines
// after it: each line must come out as on a fresh buffer whatever colours
// the lines before it had or were drawn over (more pairs than are kept).
TEST(PainterText, OverModeLinesAreAsOnAFreshBufferAfterOthers)
{
    const FontSpec font{"Liberation Sans", "Regular", 15};
    const std::string text = "Over 28 Wq";
    constexpr rgb_color kRed{200, 30, 30, 255}, kGrey{128, 128, 128, 255};
    struct Step
    {
        rgb_color high, back;
    };
    const Step steps[] = {{kHigh, kBack}, {kLow, kBack}, {kHigh, kLow}, {kHigh, kBack},
        {kBack, kHigh}, {kRed, kGrey}, {kGrey, kRed}, {kRed, kBack}, {kLow, kBack}, {kHigh, kBack}};
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, kW);
    auto fill = [&](std::vector<uint8>& bits, rgb_color c) {
        bits.resize(size_t(stride) * kH);
        const uint32_t pixel = 0xff000000u | uint32_t(c.red) << 16 | c.green << 8 | c.blue;
        for (size_t i = 0; i < bits.size(); i += 4)
            std::memcpy(&bits[i], &pixel, 4);
    };
    std::vector<uint8> shared;
    fill(shared, kBack);
    kit::Painter reused(shared.data(), kW, kH, stride, false);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(&step - steps));
        fill(shared, step.back);
        reused.DrawText(font, text.data(), int(text.size()), kX, kY, step.high, step.back, false);
        reused.Flush();
        std::vector<uint8> fresh;
        fill(fresh, step.back);
        kit::Painter alone(fresh.data(), kW, kH, stride, false);
        alone.DrawText(font, text.data(), int(text.size()), kX, kY, step.high, step.back, false);
        alone.Flush();
        EXPECT_TRUE(shared == fresh) << "drawn differently";
    }
}

std::map<std::string, kit::CacheStats> Statistics()
{
    kit::TextEngine& te = kit::TextEngine::Get();
    kit::MutexLock lock(te.Lock());
    std::map<std::string, kit::CacheStats> out;
    for (const auto& [name, stats] : te.Statistics())
        out[name] = stats;
    return out;
}

// Text measured and drawn again (a label, every frame) is answered by the
// caches at the start of the pipeline: no step after them runs again.
TEST(PainterText, RepeatedTextIsAnsweredFromTheCaches)
{
    const FontSpec font{"Liberation Sans", "Bold", 13};
    const std::string text = "Repeated 12:34 \xe6\x97\xa5";
    kit::Painter painter(kW, kH);
    auto measureAndDraw = [&] {
        kit::TextWidth(font, text.data(), int(text.size()));
        painter.DrawText(font, text.data(), int(text.size()), kX, kY, kHigh, kLow, true);
    };
    measureAndDraw();
    const auto before = Statistics();
    measureAndDraw();
    const auto after = Statistics();
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, was] : before) {
        SCOPED_TRACE(name);
        const kit::CacheStats& now = after.at(name);
        EXPECT_EQ(now.misses, was.misses);
        EXPECT_EQ(now.evictions, was.evictions);
    }
    EXPECT_EQ(after.at("widths").hits, before.at("widths").hits + 1);
    EXPECT_EQ(after.at("shaped").hits, before.at("shaped").hits + 1);
}

// More families than the engine keeps descriptions and analyses of (a
// program listing every font): the first ones are evicted, and text in them
// still measures and draws as it did (under the sanitizers, without touching
// anything evicted).
TEST(PainterText, TextAfterItsCachesEvictedIt)
{
    const std::string text = "Evicted 25";
    const auto width = [&](const std::string& family) {
        return kit::TextWidth({family, "", 12}, text.data(), int(text.size()));
    };
    const float first = width("No Such Family 0");
    EXPECT_GT(first, 0);
    constexpr int kFamilies = 300; // past the descriptions' bound
    for (int i = 1; i < kFamilies; ++i)
        width("No Such Family " + std::to_string(i));
    ASSERT_GT(Statistics().at("descriptions").evictions, 0u);
    EXPECT_EQ(width("No Such Family 0"), first);
    kit::Painter painter(kW, kH);
    const FontSpec font{"No Such Family 0", "", 12};
    EXPECT_EQ(
        painter.DrawText(font, text.data(), int(text.size()), kX, kY, kHigh, kLow, true), first);
}

} // namespace
