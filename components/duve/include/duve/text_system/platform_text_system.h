#pragma once
// The platform's font and shaping interface: what the framework's text system
// asks of the fonts installed on the machine.
//
// One implementation exists per process (the platform layer makes it) and is
// shared by the application's `TextSystem`, every window's line layout cache
// and every line wrapper. Every operation may be called from any thread.
// Measurements are in font units unless they say otherwise; `layout_line`
// answers in pixels at the given size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "duve/geometry.h"
#include "duve/text_system/font.h"
#include "duve/text_system/hasher.h"
#include "duve/text_system/line_layout.h"
#include "util/error.h"

namespace duve {

// How glyphs are rasterised: 1 means with per-channel (subpixel) coverage.
enum class TextRenderingMode : uint8_t { PlatformDefault = 0, Subpixel = 1, Grayscale = 2 };

// Everything that decides a glyph's pixels. Subpixel variants are quarter
// pixels (0 to 3) of the glyph's device position.
struct GlyphRenderParams {
  FontId font_id;
  GlyphId glyph_id;
  Pixels font_size;
  Point<uint8_t> subpixel_variant;
  float scale_factor = 1.0f;
  bool is_emoji = false;
  bool subpixel_rendering = false;

  bool operator==(const GlyphRenderParams&) const = default;
};

struct GlyphRenderParamsHash {
  size_t operator()(const GlyphRenderParams& p) const {
    FastHasher h;
    h.write_usize(p.font_id.value);
    h.write_u32(p.glyph_id.value);
    h.write_f32(p.font_size.value);
    h.write_u8(p.subpixel_variant.x);
    h.write_u8(p.subpixel_variant.y);
    h.write_f32(p.scale_factor);
    h.write_bool(p.is_emoji);
    h.write_bool(p.subpixel_rendering);
    return h.finish();
  }
};

// A rasterised glyph: alpha coverage, one byte per pixel, rows of `size.width`
// bytes; for emoji four bytes per pixel, blue, green, red, alpha, with
// straight (not premultiplied) alpha.
struct RasterizedGlyph {
  Size<DevicePixels> size;
  std::vector<uint8_t> bytes;
};

// A font file's bytes handed to `add_fonts`: either bytes that live for the
// whole run (embedded in the program) or an owned copy.
struct FontBlob {
  std::variant<std::span<const uint8_t>, std::vector<uint8_t>> bytes;

  static FontBlob from_static(std::span<const uint8_t> bytes) { return FontBlob{bytes}; }
  static FontBlob owned(std::vector<uint8_t> bytes) { return FontBlob{std::move(bytes)}; }

  std::span<const uint8_t> view() const {
    if (auto* s = std::get_if<std::span<const uint8_t>>(&bytes)) return *s;
    return std::get<std::vector<uint8_t>>(bytes);
  }
};

class PlatformTextSystem {
 public:
  virtual ~PlatformTextSystem() = default;

  // Registers fonts from memory; they are searched before the installed ones.
  virtual util::Result<void> add_fonts(std::vector<FontBlob> fonts) = 0;
  // Family names of every installed and added face (duplicates kept).
  virtual std::vector<std::string> all_font_names() = 0;
  // The loaded face for a request, or an error when no face of that family
  // can be loaded.
  virtual util::Result<FontId> font_id(const Font& font) = 0;
  // Never fails for an id this system handed out.
  virtual FontMetrics font_metrics(FontId font_id) = 0;
  // The glyph's box in font units, y up.
  virtual util::Result<Bounds<float>> typographic_bounds(FontId font_id, GlyphId glyph_id) = 0;
  virtual util::Result<Size<float>> advance(FontId font_id, GlyphId glyph_id) = 0;
  // None when the font has no glyph for the character.
  virtual std::optional<GlyphId> glyph_for_char(FontId font_id, char32_t c) = 0;
  // Device-pixel box of the glyph as `rasterize_glyph` draws it, relative to
  // the glyph's device origin (y down).
  virtual util::Result<Bounds<DevicePixels>> glyph_raster_bounds(const GlyphRenderParams& params) = 0;
  virtual util::Result<RasterizedGlyph> rasterize_glyph(const GlyphRenderParams& params,
                                                        const Bounds<DevicePixels>& raster_bounds) = 0;
  // Shapes one line: `runs` cover `text` exactly (only their lengths and font
  // ids are read). Glyph runs come out grouped by font id in visual order,
  // each glyph's index at the start of a character.
  virtual LineLayout layout_line(std::string_view text, Pixels font_size, std::span<const FontRun> runs) = 0;
  virtual TextRenderingMode recommended_rendering_mode(FontId font_id, Pixels font_size) = 0;
};

}  // namespace duve

template <>
struct std::hash<duve::GlyphRenderParams> {
  size_t operator()(const duve::GlyphRenderParams& p) const { return duve::GlyphRenderParamsHash{}(p); }
};
