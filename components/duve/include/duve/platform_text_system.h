#pragma once
// What the window needs of the text system, and no more: the platform's
// glyph rasteriser (`PlatformTextSystem`), the application's shared
// `TextSystem` with its cache of glyph raster bounds, and each window's
// `WindowTextSystem` with the line-layout counters that cached views replay.
//
// Shaping, line layout, wrapping and fonts belong to the text system proper;
// these declarations carry the same names and signatures as its types so
// that the window builds against either.
//
//   auto text_system = std::make_shared<TextSystem>(platform_text_system, fallback_fonts);
//   WindowTextSystem window_text(text_system);
//   auto bounds = window_text.raster_bounds(params);
//
// `PlatformTextSystem` and `TextSystem` may be used from any thread;
// `WindowTextSystem` from the thread that draws its window.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "duve/geometry.h"
#include "duve/glyph_render_params.h"
#include "duve/shared_string.h"
#include "duve/text_style.h"
#include "util/error.h"

namespace duve {

// How glyphs are rasterised: 1 means with per-channel (subpixel) coverage.
enum class TextRenderingMode : uint8_t { PlatformDefault = 0, Subpixel = 1, Grayscale = 2 };

// Coverage, one byte per pixel in rows of `size.width`; emoji: blue, green,
// red, alpha per pixel.
struct RasterizedGlyph {
  Size<DevicePixels> size;
  std::vector<uint8_t> bytes;
};

// A font request: family, features, fall-backs, weight and style.
struct Font {
  SharedString family;
  FontFeatures features;
  std::optional<FontFallbacks> fallbacks;
  FontWeight weight;
  FontStyle style = FontStyle::Normal;

  bool operator==(const Font&) const = default;
};

inline Font font(SharedString family) { return Font{.family = std::move(family)}; }

class PlatformTextSystem {
 public:
  virtual ~PlatformTextSystem() = default;

  // Device-pixel box of the glyph as `rasterize_glyph` draws it, relative to
  // its device origin (y down).
  virtual util::Result<Bounds<DevicePixels>> glyph_raster_bounds(const GlyphRenderParams& params) = 0;
  virtual util::Result<RasterizedGlyph> rasterize_glyph(const GlyphRenderParams& params,
                                                        const Bounds<DevicePixels>& raster_bounds) = 0;
  virtual TextRenderingMode recommended_rendering_mode(FontId font_id, Pixels font_size) = 0;
};

class TextSystem {
 public:
  TextSystem(std::shared_ptr<PlatformTextSystem> platform, std::vector<Font> fallback_font_stack);

  // Cached per parameters; errors are not remembered.
  util::Result<Bounds<DevicePixels>> raster_bounds(const GlyphRenderParams& params);
  util::Result<RasterizedGlyph> rasterize_glyph(const GlyphRenderParams& params,
                                                const Bounds<DevicePixels>& raster_bounds) {
    return platform_->rasterize_glyph(params, raster_bounds);
  }
  TextRenderingMode recommended_rendering_mode(FontId font_id, Pixels font_size) {
    return platform_->recommended_rendering_mode(font_id, font_size);
  }

  const std::shared_ptr<PlatformTextSystem>& platform() const { return platform_; }
  std::span<const Font> fallback_font_stack() const { return fallback_font_stack_; }

 private:
  std::shared_ptr<PlatformTextSystem> platform_;
  std::vector<Font> fallback_font_stack_;
  std::shared_mutex raster_bounds_lock_;
  std::unordered_map<GlyphRenderParams, Bounds<DevicePixels>> raster_bounds_;
};

// A position in a frame's lists of used line layouts (unwrapped, wrapped).
struct LineLayoutIndex {
  size_t lines_index = 0;
  size_t wrapped_lines_index = 0;

  constexpr bool operator==(const LineLayoutIndex&) const = default;
};

class WindowTextSystem {
 public:
  explicit WindowTextSystem(std::shared_ptr<TextSystem> text_system) : text_system_(std::move(text_system)) {}

  // Carries the previous frame's layouts in the range into this frame.
  void reuse_layouts(LineLayoutIndex start, LineLayoutIndex end);
  LineLayoutIndex layout_index() const { return current_; }
  // Ends the frame: this frame's layouts become the previous frame's.
  void finish_frame() { previous_ = std::exchange(current_, LineLayoutIndex{}); }

  TextSystem& text_system() { return *text_system_; }
  const std::shared_ptr<TextSystem>& shared_text_system() const { return text_system_; }
  util::Result<Bounds<DevicePixels>> raster_bounds(const GlyphRenderParams& params) {
    return text_system_->raster_bounds(params);
  }

 private:
  std::shared_ptr<TextSystem> text_system_;
  LineLayoutIndex previous_;
  LineLayoutIndex current_;
};

}  // namespace duve
