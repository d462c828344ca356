#include "duve/text_system/fake_text_system.h"

#include <algorithm>
#include <cmath>

#include "util/utf8.h"

namespace duve {
namespace {

constexpr uint32_t kUnitsPerEm = 1000;
constexpr float kAscent = 800.0f;
constexpr float kDescent = -200.0f;

bool is_wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

bool is_emoji(char32_t c) { return c >= 0x1F000 && c <= 0x1FAFF; }

}  // namespace

FakeTextSystem::FakeTextSystem(std::vector<std::string> families) : families_(std::move(families)) {}

float FakeTextSystem::advance_in_ems(char32_t c) { return is_wide(c) || is_emoji(c) ? 1.0f : 0.5f; }

Font FakeTextSystem::font(FontId id) const {
  std::lock_guard guard(lock_);
  return fonts_.at(id.value);
}

std::vector<FakeTextSystem::LayoutRequest> FakeTextSystem::layout_requests() const {
  std::lock_guard guard(lock_);
  return layout_requests_;
}

util::Result<void> FakeTextSystem::add_fonts(std::vector<FontBlob> fonts) { return {}; }

std::vector<std::string> FakeTextSystem::all_font_names() { return families_; }

util::Result<FontId> FakeTextSystem::font_id(const Font& font) {
  ++calls_.font_id;
  if (!families_.empty() && std::find(families_.begin(), families_.end(), font.family.view()) == families_.end()) {
    return util::fail("no font found for family \"{}\"", font.family);
  }
  std::lock_guard guard(lock_);
  auto [it, inserted] = ids_.try_emplace(font, FontId{fonts_.size()});
  if (inserted) fonts_.push_back(font);
  return it->second;
}

FontMetrics FakeTextSystem::font_metrics(FontId) {
  ++calls_.font_metrics;
  return FontMetrics{
      .units_per_em = kUnitsPerEm,
      .ascent = kAscent,
      .descent = kDescent,
      .line_gap = 0.0f,
      .underline_position = -100.0f,
      .underline_thickness = 50.0f,
      .cap_height = 700.0f,
      .x_height = 500.0f,
      .bounding_box = {{0.0f, kDescent}, {1000.0f, kAscent - kDescent}},
  };
}

util::Result<Bounds<float>> FakeTextSystem::typographic_bounds(FontId, GlyphId glyph_id) {
  float width = advance_in_ems(glyph_id.value) * kUnitsPerEm;
  return Bounds<float>{{0.0f, kDescent}, {width, kAscent - kDescent}};
}

util::Result<Size<float>> FakeTextSystem::advance(FontId, GlyphId glyph_id) {
  ++calls_.advance;
  return Size<float>{advance_in_ems(glyph_id.value) * kUnitsPerEm, 0.0f};
}

std::optional<GlyphId> FakeTextSystem::glyph_for_char(FontId, char32_t c) {
  ++calls_.glyph_for_char;
  if (c == 0) return std::nullopt;
  return GlyphId{static_cast<uint32_t>(c)};
}

util::Result<Bounds<DevicePixels>> FakeTextSystem::glyph_raster_bounds(const GlyphRenderParams& params) {
  ++calls_.glyph_raster_bounds;
  if (fail_raster_bounds_) return util::fail("glyph bounds are unavailable");
  float size = params.font_size.value * params.scale_factor;
  int32_t width = static_cast<int32_t>(std::ceil(advance_in_ems(params.glyph_id.value) * size));
  int32_t ascent = static_cast<int32_t>(std::ceil(size * kAscent / kUnitsPerEm));
  int32_t height = static_cast<int32_t>(std::ceil(size));
  return Bounds<DevicePixels>{{device_px(0), device_px(-ascent)}, {device_px(width), device_px(height)}};
}

util::Result<RasterizedGlyph> FakeTextSystem::rasterize_glyph(const GlyphRenderParams& params,
                                                              const Bounds<DevicePixels>& raster_bounds) {
  ++calls_.rasterize_glyph;
  if (raster_bounds.size.width.value <= 0 || raster_bounds.size.height.value <= 0) {
    return util::fail("glyph bounds are empty");
  }
  size_t pixels = static_cast<size_t>(raster_bounds.size.width.value) * raster_bounds.size.height.value;
  return RasterizedGlyph{raster_bounds.size, std::vector<uint8_t>(pixels * (params.is_emoji ? 4 : 1), 0xff)};
}

LineLayout FakeTextSystem::layout_line(std::string_view text, Pixels font_size, std::span<const FontRun> runs) {
  ++calls_.layout_line;
  {
    std::lock_guard guard(lock_);
    layout_requests_.push_back({std::string(text), std::vector<FontRun>(runs.begin(), runs.end())});
  }
  LineLayout layout;
  layout.font_size = font_size;
  layout.len = text.size();
  if (!runs.empty()) {
    layout.ascent = font_size * (kAscent / kUnitsPerEm);
    layout.descent = font_size * (-kDescent / kUnitsPerEm);
  }
  Pixels x = px(0);
  size_t offset = 0;
  for (const FontRun& run : runs) {
    size_t end = std::min(text.size(), offset + run.len);
    if (offset < end && (layout.runs.empty() || layout.runs.back().font_id != run.font_id)) {
      layout.runs.push_back(ShapedRun{run.font_id, {}});
    }
    while (offset < end) {
      auto d = util::utf8::decode(text.substr(offset));
      layout.runs.back().glyphs.push_back(ShapedGlyph{
          .position = {x, px(0)},
          .index = offset,
          .id = GlyphId{static_cast<uint32_t>(d.scalar)},
          .is_emoji = is_emoji(d.scalar),
      });
      x += font_size * advance_in_ems(d.scalar);
      offset += d.length;
    }
  }
  layout.width = x;
  return layout;
}

TextRenderingMode FakeTextSystem::recommended_rendering_mode(FontId, Pixels) { return TextRenderingMode::Grayscale; }

}  // namespace duve
