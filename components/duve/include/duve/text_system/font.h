#pragma once
// Fonts as the framework asks for them and as the platform hands them out.
//
// A `Font` is a request (family, features, fall-backs, weight, style), not a
// loaded face: the platform text system resolves it to a `FontId`, a number
// that stays valid for the life of the process. `FontMetrics` are in font
// units; the text system scales them to a size.
//
//   Font f = font("Inter");
//   f.weight = FontWeight::bold();
//   FontId id = text_system.resolve_font(f);
//
// `TextRun` is a stretch of styled text (bytes, font, colours, decorations)
// as elements describe it; `FontRun` is what shaping needs of it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <fmt/format.h>

#include "duve/color.h"
#include "duve/geometry.h"
#include "duve/shared_string.h"
#include "duve/text_style.h"
#include "duve/text_system/hasher.h"
#include "duve/units.h"

namespace duve {

struct FontId {
  size_t value = 0;
  constexpr auto operator<=>(const FontId&) const = default;
};

struct GlyphId {
  uint32_t value = 0;
  constexpr auto operator<=>(const GlyphId&) const = default;
};

struct Font {
  SharedString family;
  FontFeatures features;
  std::optional<FontFallbacks> fallbacks;
  FontWeight weight;
  FontStyle style = FontStyle::Normal;

  bool operator==(const Font&) const = default;

  // Family text; features (count, then each); fall-backs (presence, then
  // count and each); weight bits; style.
  void hash_into(FastHasher& h) const;
};

struct FontHash {
  size_t operator()(const Font& font) const {
    FastHasher h;
    font.hash_into(h);
    return h.finish();
  }
};

// A font of the family at normal weight and style, with no features or
// fall-backs.
inline Font font(SharedString family) { return Font{.family = std::move(family)}; }

// The font a text style asks for.
Font font_of(const TextStyle& style);

// In font units. `descent` follows the font's convention: below the baseline
// is negative. The bounding box is the union of every glyph's box, origin at
// its minimum corner.
struct FontMetrics {
  uint32_t units_per_em = 0;
  float ascent = 0.0f;
  float descent = 0.0f;
  float line_gap = 0.0f;
  float underline_position = 0.0f;
  float underline_thickness = 0.0f;
  float cap_height = 0.0f;
  float x_height = 0.0f;
  Bounds<float> bounding_box;

  bool operator==(const FontMetrics&) const = default;
};

// Room given on each side of the glyphs of a padded run.
inline constexpr Pixels kPaddedRunRoom = px(3.5f);

// A stretch of styled text: `len` bytes drawn with `font` and the colours and
// decorations around it.
struct TextRun {
  size_t len = 0;
  Font font;
  Hsla color;
  std::optional<Hsla> background_color;
  std::optional<Hsla> background_border_color;
  Pixels background_corner_radius;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;

  // A rounded background: drawn with rounded corners, and shaping leaves
  // `kPaddedRunRoom` on each side of the run's glyphs.
  bool padded() const { return background_corner_radius > px(0) && background_color.has_value(); }

  bool operator==(const TextRun&) const = default;
};

// The run a text style gives `len` bytes (no border, no corner radius).
TextRun text_run_of(const TextStyle& style, size_t len);

// What shaping needs of a text run.
struct FontRun {
  size_t len = 0;
  FontId font_id;
  bool padded = false;

  constexpr bool operator==(const FontRun&) const = default;
};

}  // namespace duve

template <>
struct std::hash<duve::FontId> {
  size_t operator()(duve::FontId id) const noexcept { return std::hash<size_t>{}(id.value); }
};

template <>
struct std::hash<duve::GlyphId> {
  size_t operator()(duve::GlyphId id) const noexcept { return std::hash<uint32_t>{}(id.value); }
};

template <>
struct fmt::formatter<duve::FontId> : fmt::formatter<size_t> {
  auto format(duve::FontId id, fmt::format_context& ctx) const { return fmt::format_to(ctx.out(), "FontId({})", id.value); }
};

template <>
struct fmt::formatter<duve::GlyphId> : fmt::formatter<uint32_t> {
  auto format(duve::GlyphId id, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "GlyphId({})", id.value);
  }
};

template <>
struct fmt::formatter<duve::Font> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(const duve::Font& font, fmt::format_context& ctx) const;
};
