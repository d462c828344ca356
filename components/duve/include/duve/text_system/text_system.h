#pragma once
// The application's registry of fonts and cache of font measurements.
//
// `TextSystem` sits over the platform's text interface and answers, for the
// whole framework: which loaded face serves a `Font` (falling back through the
// application's fall-back fonts), how large a font's glyph box is at a size,
// how far a character advances, how large a rasterised glyph is. It lends
// per-(font, size) `LineWrapper`s and reusable `FontRun` buffers to the
// windows' text systems.
//
// The application makes one at start-up and shares it; any thread may use it
// (each cache has its own lock). Every cache only grows: an answer is asked
// of the platform once per key for the life of the application (failed font
// lookups included; failed raster bounds are asked again).
//
//   auto text_system = std::make_shared<TextSystem>(platform, fallback_fonts);
//   FontId id = text_system->resolve_font(font("Inter"));
//   Bounds<Pixels> box = text_system->bounding_box(id, px(14));

#include <cstddef>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "duve/text_system/font.h"
#include "duve/text_system/line_wrapper.h"
#include "duve/text_system/platform_text_system.h"
#include "util/error.h"

namespace duve {

class TextSystem : public std::enable_shared_from_this<TextSystem> {
 public:
  TextSystem(std::shared_ptr<PlatformTextSystem> platform, std::vector<Font> fallback_font_stack);

  // The loaded face for a request, cached per `Font`. A failed request is
  // remembered: asking again returns an error with the same message without
  // asking the platform.
  util::Result<FontId> font_id(const Font& font);
  // `font_id`, else the first fall-back font that loads; when none loads the
  // program stops.
  FontId resolve_font(const Font& font);

  // The font's glyph bounding box at `font_size`.
  Bounds<Pixels> bounding_box(FontId font_id, Pixels font_size);
  uint32_t units_per_em(FontId font_id);
  // The advance of the character's glyph at `font_size`; an error when the
  // font has no glyph for it.
  util::Result<Size<Pixels>> advance(FontId font_id, Pixels font_size, char32_t c);
  // The glyph's pixel box as rasterised with these parameters; errors are
  // not remembered.
  util::Result<Bounds<DevicePixels>> raster_bounds(const GlyphRenderParams& params);

  // A wrapper for the resolved font at `font_size`, from the pool.
  LineWrapperHandle line_wrapper(const Font& font, Pixels font_size);

  // Empty `FontRun` buffers kept for reuse by shaping.
  std::vector<FontRun> take_font_runs();
  void return_font_runs(std::vector<FontRun> runs);

  // Platform operations the window's painting and the application use as
  // they are.
  util::Result<void> add_fonts(std::vector<FontBlob> fonts) { return platform_->add_fonts(std::move(fonts)); }
  std::vector<std::string> all_font_names() { return platform_->all_font_names(); }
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
  friend class LineWrapperHandle;

  struct WrapperKey {
    FontId font_id;
    Pixels font_size;
    bool operator==(const WrapperKey& o) const { return font_id == o.font_id && font_size.value == o.font_size.value; }
  };
  struct WrapperKeyHash {
    size_t operator()(const WrapperKey& k) const {
      FastHasher h;
      h.write_usize(k.font_id.value);
      h.write_f32(k.font_size.value);
      return h.finish();
    }
  };
  struct FontIdHash {
    size_t operator()(FontId id) const {
      FastHasher h;
      h.write_usize(id.value);
      return h.finish();
    }
  };

  const FontMetrics& metrics(FontId font_id);
  void return_wrapper(std::unique_ptr<LineWrapper> wrapper);

  std::shared_ptr<PlatformTextSystem> platform_;
  std::shared_mutex font_ids_lock_;
  // A loaded id, or the message of the platform's error.
  std::unordered_map<Font, std::expected<FontId, std::string>, FontHash> font_ids_;
  std::shared_mutex metrics_lock_;
  std::unordered_map<FontId, FontMetrics, FontIdHash> font_metrics_;
  std::shared_mutex raster_bounds_lock_;
  std::unordered_map<GlyphRenderParams, Bounds<DevicePixels>, GlyphRenderParamsHash> raster_bounds_;
  std::mutex wrapper_pool_lock_;
  std::unordered_map<WrapperKey, std::vector<std::unique_ptr<LineWrapper>>, WrapperKeyHash> wrapper_pool_;
  std::mutex font_runs_pool_lock_;
  std::vector<std::vector<FontRun>> font_runs_pool_;
  std::vector<Font> fallback_font_stack_;
};

}  // namespace duve
