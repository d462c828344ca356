#include "duve/platform/linux/text_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "duve/text_system/text_system.h"
#include "duve/text_system/window_text_system.h"

namespace duve {
namespace {

constexpr Pixels kSize = px(16);

class LinuxTextSystemTest : public testing::Test {
 protected:
  FontId id(std::string_view family) {
    auto result = platform->font_id(font(SharedString(family)));
    EXPECT_TRUE(result.has_value()) << family << ": " << (result ? "" : result.error().to_string());
    return result.value_or(FontId{});
  }

  LineLayout shape(std::string_view text, FontId font_id) {
    FontRun run{text.size(), font_id, false};
    return platform->layout_line(text, kSize, std::span(&run, 1));
  }

  std::string family(FontId font_id) { return platform->describe(font_id).family; }

  static std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::shared_ptr<LinuxTextSystem> platform = std::make_shared<LinuxTextSystem>();
};

TEST_F(LinuxTextSystemTest, FamiliesResolveToThemselvesOrFail) {
  FontId inter = id("Inter");
  EXPECT_EQ(family(inter), "Inter");
  EXPECT_EQ(id("Inter"), inter);
  EXPECT_EQ(family(id("JetBrains Mono")), "JetBrains Mono");
  EXPECT_EQ(family(id("dejavu sans")), "DejaVu Sans");

  // fontconfig offers some other family for these; that is an error here.
  for (const char* missing : {"Helvetica", "No Such Family"}) {
    auto result = platform->font_id(font(SharedString(std::string_view(missing))));
    ASSERT_FALSE(result.has_value()) << missing;
    EXPECT_THAT(std::string(result.error().message()), testing::HasSubstr("no font found"));
  }
}

TEST_F(LinuxTextSystemTest, WeightAndStyleChooseTheFace) {
  Font bold = font("Inter");
  bold.weight = FontWeight::bold();
  Font italic = font("Inter");
  italic.style = FontStyle::Italic;
  auto regular_id = id("Inter");
  auto bold_id = *platform->font_id(bold);
  auto italic_id = *platform->font_id(italic);
  EXPECT_NE(bold_id, regular_id);
  EXPECT_EQ(platform->describe(bold_id).postscript_name, "Inter-Bold");
  EXPECT_EQ(platform->describe(italic_id).postscript_name, "Inter-Italic");
}

TEST_F(LinuxTextSystemTest, ApplicationFamiliesMapToPackagedFonts) {
  EXPECT_EQ(family(id(".ZozSans")), "Inter");
  EXPECT_EQ(family(id(".ZozMono")), "JetBrains Mono");
  EXPECT_EQ(family(id(".SystemUIFont")), "Inter");
}

TEST_F(LinuxTextSystemTest, FeaturesArePartOfTheFontId) {
  Font with_ligatures = font("JetBrains Mono");
  Font without = with_ligatures;
  without.features = FontFeatures::disable_ligatures();
  FontId on = *platform->font_id(with_ligatures);
  FontId off = *platform->font_id(without);
  ASSERT_NE(on, off);

  // Contextual alternates turn "->" into an arrow made of two glyphs.
  auto glyph_ids = [](const LineLayout& layout) {
    std::vector<uint32_t> ids;
    for (const auto& run : layout.runs) {
      for (const auto& glyph : run.glyphs) ids.push_back(glyph.id.value);
    }
    return ids;
  };
  auto plain = glyph_ids(shape("->", off));
  EXPECT_EQ(plain, (std::vector<uint32_t>{platform->glyph_for_char(off, U'-')->value,
                                          platform->glyph_for_char(off, U'>')->value}));
  EXPECT_NE(glyph_ids(shape("->", on)), plain);
}

TEST_F(LinuxTextSystemTest, MetricsAreInFontUnitsWithTheDescentBelowZero) {
  FontMetrics m = platform->font_metrics(id("Inter"));
  EXPECT_GT(m.units_per_em, 0u);
  EXPECT_GT(m.ascent, 0.0f);
  EXPECT_LT(m.descent, 0.0f);
  EXPECT_LT(m.underline_position, 0.0f);
  EXPECT_GT(m.underline_thickness, 0.0f);
  EXPECT_GT(m.cap_height, m.x_height);
  EXPECT_GT(m.x_height, 0.0f);
  EXPECT_GT(m.bounding_box.size.height, m.ascent - m.descent - 1);

  // A shaped line's ascent and descent are both positive pixels.
  LineLayout line = shape("Hxg", id("Inter"));
  float scale = kSize.value / static_cast<float>(m.units_per_em);
  EXPECT_FLOAT_EQ(line.ascent.value, m.ascent * scale);
  EXPECT_FLOAT_EQ(line.descent.value, -m.descent * scale);

  auto a = platform->glyph_for_char(id("Inter"), U'A');
  ASSERT_TRUE(a.has_value());
  EXPECT_GT(platform->advance(id("Inter"), *a)->width, 0.0f);
  auto bounds = platform->typographic_bounds(id("Inter"), *a);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_NEAR(bounds->origin.y, 0.0f, 1.0f);  // "A" sits on the baseline
  EXPECT_NEAR(bounds->size.height, m.cap_height, 2.0f);
  EXPECT_FALSE(platform->glyph_for_char(id("Inter"), U'\U0001F600').has_value());
}

TEST_F(LinuxTextSystemTest, MissingCharactersFallBackPerCharacterAndTheLookupIsCached) {
  FontId inter = id("Inter");
  LineLayout line = shape("a中b", inter);
  ASSERT_EQ(line.runs.size(), 3u);
  EXPECT_EQ(line.runs[0].font_id, inter);
  EXPECT_NE(line.runs[1].font_id, inter);
  EXPECT_EQ(line.runs[2].font_id, inter);
  EXPECT_TRUE(platform->glyph_for_char(line.runs[1].font_id, U'中').has_value());
  EXPECT_EQ(line.runs[1].glyphs[0].index, 1u);
  EXPECT_EQ(line.runs[2].glyphs[0].index, 4u);

  size_t lookups = platform->fallback_lookups();
  EXPECT_GE(lookups, 1u);
  LineLayout again = shape("中文中", inter);
  EXPECT_EQ(again.runs[0].font_id, line.runs[1].font_id);
  EXPECT_EQ(platform->fallback_lookups(), lookups + 1);  // only 文 is new
  shape("x中文", inter);
  EXPECT_EQ(platform->fallback_lookups(), lookups + 1);
}

TEST_F(LinuxTextSystemTest, FontFallbackFamiliesComeBeforeFontconfig) {
  Font mono_first = font("Inter");
  mono_first.fallbacks = FontFallbacks({SharedString("No Such Family"), SharedString("DejaVu Sans")});
  FontId with_fallbacks = *platform->font_id(mono_first);
  // Inter lacks U+2603 (snowman); DejaVu Sans has it.
  LineLayout line = shape("a\u2603", with_fallbacks);
  ASSERT_EQ(line.runs.size(), 2u);
  EXPECT_EQ(family(line.runs[1].font_id), "DejaVu Sans");
}

TEST_F(LinuxTextSystemTest, EmojiAreOneColourGlyphEach) {
  FontId inter = id("Inter");
  struct Case {
    const char* text;
    size_t glyphs;
  };
  for (auto [text, glyphs] : std::vector<Case>{{"\U0001F600", 1},
                                               {"\U0001F44D\U0001F3FD", 1},                          // with a skin tone
                                               {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},    // a family
                                               {"\U0001F1EB\U0001F1F7", 1},                          // a flag
                                               {"\u2764\uFE0F", 1}}) {                               // emoji presentation
    LineLayout line = shape(std::string("a") + text + "b", inter);
    ASSERT_EQ(line.runs.size(), 3u) << text;
    EXPECT_EQ(family(line.runs[1].font_id), "Noto Color Emoji") << text;
    ASSERT_EQ(line.runs[1].glyphs.size(), glyphs) << text;
    EXPECT_TRUE(line.runs[1].glyphs[0].is_emoji);
    EXPECT_FALSE(line.runs[0].glyphs[0].is_emoji);
    EXPECT_EQ(line.runs[1].glyphs[0].index, 1u);
  }
}

TEST_F(LinuxTextSystemTest, GlyphIndexesFallOnCharacterStarts) {
  std::string text = "e\u0301 na\u00EFve \u4E2D\u6587 \U0001F600\U0001F44D\U0001F3FD \u05E9\u05DC\u05D5\u05DD x";
  LineLayout line = shape(text, id("Inter"));
  EXPECT_EQ(line.len, text.size());
  size_t glyphs = 0;
  for (const auto& run : line.runs) {
    for (const auto& glyph : run.glyphs) {
      ASSERT_LT(glyph.index, text.size());
      EXPECT_NE(static_cast<uint8_t>(text[glyph.index]) & 0xC0, 0x80) << "index " << glyph.index;
      ++glyphs;
    }
  }
  EXPECT_GT(glyphs, 10u);
  EXPECT_GT(line.width, px(0));
}

TEST_F(LinuxTextSystemTest, EmptyRunListGivesAnEmptyLine) {
  LineLayout line = platform->layout_line("", kSize, {});
  EXPECT_EQ(line.width, px(0));
  EXPECT_TRUE(line.runs.empty());
  EXPECT_EQ(line.ascent, px(0));
  EXPECT_EQ(line.descent, px(0));
}

TEST_F(LinuxTextSystemTest, GlyphsRasteriseWithinTheirBoundsAndShiftBySubpixels) {
  FontId inter = id("Inter");
  GlyphRenderParams params{.font_id = inter,
                           .glyph_id = *platform->glyph_for_char(inter, U'l'),
                           .font_size = kSize,
                           .scale_factor = 2.0f};
  auto centroid_x = [&](const GlyphRenderParams& p) {
    auto bounds = platform->glyph_raster_bounds(p);
    EXPECT_TRUE(bounds.has_value());
    auto glyph = platform->rasterize_glyph(p, *bounds);
    EXPECT_TRUE(glyph.has_value());
    EXPECT_EQ(glyph->size, bounds->size);
    EXPECT_EQ(glyph->bytes.size(), static_cast<size_t>(bounds->size.width.value * bounds->size.height.value));
    double sum = 0;
    double weighted = 0;
    for (int32_t y = 0; y < bounds->size.height.value; ++y) {
      for (int32_t x = 0; x < bounds->size.width.value; ++x) {
        double a = glyph->bytes[static_cast<size_t>(y * bounds->size.width.value + x)];
        sum += a;
        weighted += a * (x + bounds->origin.x.value + 0.5);
      }
    }
    EXPECT_GT(sum, 0);
    // The glyph stands on the baseline: its box ends near y 0.
    EXPECT_NEAR(bounds->origin.y.value + bounds->size.height.value, 0, 1);
    return weighted / sum;
  };
  double at_zero = centroid_x(params);
  params.subpixel_variant = {2, 0};
  double at_half = centroid_x(params);
  EXPECT_NEAR(at_half - at_zero, 0.5, 0.15);

  EXPECT_EQ(platform->recommended_rendering_mode(inter, kSize), TextRenderingMode::Grayscale);
  auto empty = platform->rasterize_glyph(params, Bounds<DevicePixels>{});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message(), "glyph bounds are empty");
}

TEST_F(LinuxTextSystemTest, EmojiRasteriseInColourAtTheRequestedSize) {
  LineLayout line = shape("\U0001F600", id("Inter"));
  ASSERT_EQ(line.runs.size(), 1u);
  GlyphRenderParams params{.font_id = line.runs[0].font_id,
                           .glyph_id = line.runs[0].glyphs[0].id,
                           .font_size = kSize,
                           .scale_factor = 2.0f,
                           .is_emoji = true};
  auto bounds = platform->glyph_raster_bounds(params);
  ASSERT_TRUE(bounds.has_value());
  // The bitmap strike is scaled to the size: as wide as the glyph's advance
  // (in device pixels), about one em tall.
  EXPECT_NEAR(bounds->size.width.value, line.width.value * 2, 2);
  EXPECT_NEAR(bounds->size.height.value, 32 * 1.15, 5);
  auto glyph = platform->rasterize_glyph(params, *bounds);
  ASSERT_TRUE(glyph.has_value());
  ASSERT_EQ(glyph->bytes.size(), static_cast<size_t>(bounds->size.width.value * bounds->size.height.value * 4));
  size_t yellowish = 0;
  for (size_t i = 0; i < glyph->bytes.size(); i += 4) {
    uint8_t b = glyph->bytes[i], g = glyph->bytes[i + 1], r = glyph->bytes[i + 2], a = glyph->bytes[i + 3];
    if (a == 255 && r > 200 && g > 120 && b < 100) ++yellowish;
  }
  EXPECT_GT(yellowish, 50u);
}

TEST_F(LinuxTextSystemTest, FontsFromMemoryAreSearchedFirst) {
  auto bytes = read_file("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf");
  ASSERT_FALSE(bytes.empty());
  std::vector<FontBlob> blobs;
  blobs.push_back(FontBlob::owned(std::move(bytes)));
  ASSERT_TRUE(platform->add_fonts(std::move(blobs)).has_value());

  FontId mono = id("JetBrains Mono");
  EXPECT_TRUE(platform->describe(mono).from_memory);
  // A weight the memory family lacks still comes from it: the family decides.
  Font bold = font("JetBrains Mono");
  bold.weight = FontWeight::bold();
  EXPECT_TRUE(platform->describe(*platform->font_id(bold)).from_memory);
  EXPECT_FALSE(platform->describe(id("Inter")).from_memory);
  EXPECT_EQ(shape("abc", mono).runs[0].glyphs.size(), 3u);

  auto names = platform->all_font_names();
  EXPECT_THAT(names, testing::Contains("Inter"));
  EXPECT_EQ(names.back(), "JetBrains Mono");
}

TEST_F(LinuxTextSystemTest, UnreadableFontBytesRegisterNothing) {
  std::vector<FontBlob> blobs;
  blobs.push_back(FontBlob::owned(read_file("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf")));
  blobs.push_back(FontBlob::owned({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}));
  auto result = platform->add_fonts(std::move(blobs));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Could not load an embedded font.");
  EXPECT_FALSE(platform->describe(id("JetBrains Mono")).from_memory);
}

TEST(LinuxTextSystemFramework, FallbackStackAndShapingThroughTheWindowTextSystem) {
  auto platform = std::make_shared<LinuxTextSystem>();
  auto text_system =
      std::make_shared<TextSystem>(platform, std::vector<Font>{font("Helvetica"), font("DejaVu Sans")});
  FontId resolved = text_system->resolve_font(font("No Such Family"));
  EXPECT_EQ(platform->describe(resolved).family, "DejaVu Sans");

  WindowTextSystem window_text(text_system);
  TextRun run{.len = 0, .font = font("Inter"), .color = black()};
  SharedString text("Hello, 世界 \U0001F44B");
  run.len = text.size();
  auto lines = window_text.shape_text(text, px(14), std::vector<TextRun>{run}, px(60), std::nullopt);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GE(lines[0].wrap_boundaries().size(), 1u);
  for (const auto& boundary : lines[0].wrap_boundaries()) {
    size_t index = lines[0].layout->boundary_glyph(boundary).index;
    EXPECT_NE(static_cast<uint8_t>(text.view()[index]) & 0xC0, 0x80);
  }

  auto wrapper = text_system->line_wrapper(font("Inter"), px(14));
  auto cut = wrapper->truncate_line(text, px(50), "…", {run}, TruncateFrom::End);
  EXPECT_TRUE(cut.truncated);
  EXPECT_TRUE(cut.text.view().ends_with("…"));
  EXPECT_EQ(cut.runs[0].len, cut.text.size());
}

}  // namespace
}  // namespace duve
