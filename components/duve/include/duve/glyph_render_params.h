#pragma once
// Everything that decides how one glyph is rasterised: the face, the glyph,
// the size, the scale factor and the glyph's position within a device pixel
// in quarter pixels. The window builds it when it paints a glyph; the text
// system rasterises from it and the sprite atlas keys the glyph's tile by it,
// so a glyph that reappears at another fractional position within the same
// quarter pixel reuses its tile.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace duve {

// A loaded font face, as the platform text system hands it out.
struct FontId {
  size_t value = 0;

  constexpr bool operator==(const FontId&) const = default;
};

struct GlyphId {
  uint32_t value = 0;

  constexpr bool operator==(const GlyphId&) const = default;
};

struct GlyphRenderParams {
  FontId font_id;
  GlyphId glyph_id;
  float font_size = 0.0f;
  // Quarter pixels, 0 to 3 on each axis.
  uint8_t subpixel_variant_x = 0;
  uint8_t subpixel_variant_y = 0;
  float scale_factor = 1.0f;
  bool is_emoji = false;
  bool subpixel_rendering = false;

  // Field by field; the float fields compare bitwise so that the type can key
  // a hash map.
  bool operator==(const GlyphRenderParams& o) const {
    return font_id == o.font_id && glyph_id == o.glyph_id &&
           std::bit_cast<uint32_t>(font_size) == std::bit_cast<uint32_t>(o.font_size) &&
           subpixel_variant_x == o.subpixel_variant_x && subpixel_variant_y == o.subpixel_variant_y &&
           std::bit_cast<uint32_t>(scale_factor) == std::bit_cast<uint32_t>(o.scale_factor) && is_emoji == o.is_emoji &&
           subpixel_rendering == o.subpixel_rendering;
  }
};

// Combines the fields in declaration order.
inline size_t hash_value(const GlyphRenderParams& p) {
  uint64_t h = 0;
  auto mix = [&h](uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(p.font_id.value);
  mix(p.glyph_id.value);
  mix(std::bit_cast<uint32_t>(p.font_size));
  mix(p.subpixel_variant_x);
  mix(p.subpixel_variant_y);
  mix(std::bit_cast<uint32_t>(p.scale_factor));
  mix(p.is_emoji);
  mix(p.subpixel_rendering);
  return static_cast<size_t>(h);
}

}  // namespace duve

template <>
struct std::hash<duve::GlyphRenderParams> {
  size_t operator()(const duve::GlyphRenderParams& p) const { return duve::hash_value(p); }
};
