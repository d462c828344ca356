#pragma once
// The platform text system on Linux: fontconfig finds faces, FreeType loads
// metrics and rasterises glyphs, HarfBuzz shapes.
//
// `font_id` resolves a `Font` to a face of that very family (fonts added with
// `add_fonts` first, then the installed ones) and fails when fontconfig can
// only offer another family, so that the framework falls back in its own
// order. A font id names a face together with the request's OpenType
// features, so a run with "calt" off shapes without contextual alternates.
// `layout_line` picks, per character cluster, a fallback face through
// fontconfig's coverage when the run's font has no glyph (cached per code
// point); colour emoji come from a colour face, are flagged as emoji and
// rasterise in colour.
//
// One per process, shared; every operation may be called from any thread
// (one reader-writer lock guards the font tables, each face its FreeType
// state).
//
//   auto platform = std::make_shared<LinuxTextSystem>();
//   auto text_system = std::make_shared<TextSystem>(platform, fallback_fonts);

#include <memory>

#include "duve/text_system/platform_text_system.h"

namespace duve {

class LinuxTextSystem final : public PlatformTextSystem {
 public:
  LinuxTextSystem();
  ~LinuxTextSystem() override;

  util::Result<void> add_fonts(std::vector<FontBlob> fonts) override;
  std::vector<std::string> all_font_names() override;
  util::Result<FontId> font_id(const Font& font) override;
  FontMetrics font_metrics(FontId font_id) override;
  util::Result<Bounds<float>> typographic_bounds(FontId font_id, GlyphId glyph_id) override;
  util::Result<Size<float>> advance(FontId font_id, GlyphId glyph_id) override;
  std::optional<GlyphId> glyph_for_char(FontId font_id, char32_t c) override;
  util::Result<Bounds<DevicePixels>> glyph_raster_bounds(const GlyphRenderParams& params) override;
  util::Result<RasterizedGlyph> rasterize_glyph(const GlyphRenderParams& params,
                                                const Bounds<DevicePixels>& raster_bounds) override;
  LineLayout layout_line(std::string_view text, Pixels font_size, std::span<const FontRun> runs) override;
  TextRenderingMode recommended_rendering_mode(FontId font_id, Pixels font_size) override;

  // Diagnostics: what face a font id names, and how many times a fallback
  // face has been looked up through fontconfig.
  struct FontDescription {
    std::string family;
    std::string postscript_name;
    bool from_memory = false;
  };
  FontDescription describe(FontId font_id);
  size_t fallback_lookups() const;

  // The font tables (opaque outside this library).
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace duve
