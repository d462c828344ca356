#pragma once
// A `LinePaintTarget` that records what line painting asks of the window.

#include <optional>
#include <vector>

#include "duve/text_system/line_paint.h"
#include "duve/text_system/text_system.h"

namespace duve::testing_support {

struct PaintedGlyph {
  Point<Pixels> origin;
  FontId font_id;
  GlyphId glyph_id;
  Pixels font_size;
  std::optional<Hsla> color;  // none for emoji
};

class RecordingWindow : public LinePaintTarget {
 public:
  explicit RecordingWindow(TextSystem& text_system) : text_system_(text_system) {}

  Bounds<Pixels> font_bounding_box(FontId font_id, Pixels font_size) override {
    return text_system_.bounding_box(font_id, font_size);
  }
  float scale_factor() const override { return scale; }
  ContentMask<Pixels> content_mask() const override { return mask; }
  float element_opacity() const override { return opacity; }
  bool push_paint_layer(const Bounds<Pixels>& bounds) override {
    if (bounds.intersect(mask.bounds).is_empty()) return false;
    layers.push_back(bounds);
    ++open_layers;
    return true;
  }
  void pop_paint_layer() override { --open_layers; }
  util::Result<void> paint_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size,
                                 Hsla color) override {
    if (fail_after && glyphs.size() >= *fail_after) return util::fail("atlas is full");
    glyphs.push_back({origin, font_id, glyph_id, font_size, color});
    return {};
  }
  util::Result<void> paint_emoji(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size) override {
    glyphs.push_back({origin, font_id, glyph_id, font_size, std::nullopt});
    return {};
  }
  void insert_underline(const Underline& underline) override { underlines.push_back(underline); }

  float scale = 1.0f;
  float opacity = 1.0f;
  ContentMask<Pixels> mask{{{px(0), px(0)}, {px(10000), px(10000)}}};
  std::optional<size_t> fail_after;

  std::vector<Bounds<Pixels>> layers;
  int open_layers = 0;
  std::vector<PaintedGlyph> glyphs;
  std::vector<Underline> underlines;

 private:
  TextSystem& text_system_;
};

}  // namespace duve::testing_support
