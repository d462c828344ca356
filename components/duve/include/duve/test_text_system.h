#pragma once
// A deterministic glyph rasteriser for tests and benchmarks: no font files,
// every glyph's box follows from the font size and scale alone, and calls
// are counted.
//
// A glyph at size s and scale f is ceil(s·f/2) wide and ceil(s·f) tall, its
// top ceil(0.8·s·f) above the baseline; its coverage bytes are all 255
// (four bytes per pixel for emoji).

#include <atomic>

#include "duve/platform_text_system.h"

namespace duve {

class TestTextSystem final : public PlatformTextSystem {
 public:
  util::Result<Bounds<DevicePixels>> glyph_raster_bounds(const GlyphRenderParams& params) override;
  util::Result<RasterizedGlyph> rasterize_glyph(const GlyphRenderParams& params,
                                                const Bounds<DevicePixels>& raster_bounds) override;
  TextRenderingMode recommended_rendering_mode(FontId, Pixels) override { return rendering_mode; }

  // Later raster-bounds requests fail.
  std::atomic<bool> fail_raster_bounds{false};
  TextRenderingMode rendering_mode = TextRenderingMode::Grayscale;
  std::atomic<size_t> raster_bounds_calls{0};
  std::atomic<size_t> rasterize_calls{0};
};

}  // namespace duve
