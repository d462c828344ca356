#pragma once
// A deterministic platform text system for tests of elements and of the text
// system itself: no font files, fixed advances, and counts of every call.
//
// Every character is one glyph (its code point as the glyph id) advancing
// half an em, or a whole em for wide characters (CJK, Hangul, full-width
// forms) and emoji (U+1F000 and above, which are flagged as emoji). Fonts
// have 1000 units per em, ascent 800 and descent -200, so a line at 10 px is
// 8 px above and 2 px below its baseline.
//
//   auto platform = std::make_shared<FakeTextSystem>();
//   auto text_system = std::make_shared<TextSystem>(platform, std::vector{font("Fake Sans")});
//
// Any thread may call it.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "duve/text_system/platform_text_system.h"

namespace duve {

class FakeTextSystem : public PlatformTextSystem {
 public:
  // How often each operation was asked.
  struct Calls {
    std::atomic<size_t> font_id{0};
    std::atomic<size_t> font_metrics{0};
    std::atomic<size_t> advance{0};
    std::atomic<size_t> glyph_for_char{0};
    std::atomic<size_t> glyph_raster_bounds{0};
    std::atomic<size_t> rasterize_glyph{0};
    std::atomic<size_t> layout_line{0};
  };

  // With no families every family exists; otherwise only those listed.
  explicit FakeTextSystem(std::vector<std::string> families = {});

  // The advance of a character in ems.
  static float advance_in_ems(char32_t c);

  // The next `glyph_raster_bounds` calls fail (for tests of error paths).
  void fail_raster_bounds(bool fail) { fail_raster_bounds_ = fail; }

  // One `layout_line` call: the text and the runs it was asked with.
  struct LayoutRequest {
    std::string text;
    std::vector<FontRun> runs;
  };

  Calls& calls() { return calls_; }
  std::vector<LayoutRequest> layout_requests() const;
  // The request a font id was handed out for.
  Font font(FontId id) const;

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

 private:
  std::vector<std::string> families_;
  mutable std::mutex lock_;
  std::unordered_map<Font, FontId, FontHash> ids_;
  std::vector<Font> fonts_;
  std::vector<LayoutRequest> layout_requests_;
  std::atomic<bool> fail_raster_bounds_{false};
  Calls calls_;
};

}  // namespace duve
