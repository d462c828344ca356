#pragma once
// A window's text system: styled text in, shaped and paintable lines out.
//
// Elements describe text as a string plus `TextRun`s. `WindowTextSystem`
// splits the runs into what shaping needs (`FontRun`s, merged wherever the
// font and the decorations stay the same) and what painting needs
// (`DecorationRun`s), shapes single lines (`ShapedLine`) and multi-line,
// wrapped text (`WrappedLine`s) through the window's `LineLayoutCache`, and
// the results paint themselves through `paint_line`.
//
//   ShapedLine line = window_text.shape_line("Open", px(14), runs, std::nullopt);
//   line.paint(origin, line_height, window);
//
// One per window, used on the thread that builds the window's frames; the
// window rotates its cache at the end of every frame (`finish_frame`).

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "duve/shared_string.h"
#include "duve/text_system/line_layout.h"
#include "duve/text_system/line_layout_cache.h"
#include "duve/text_system/line_paint.h"
#include "duve/text_system/text_system.h"

namespace duve {

// One shaped line without wrapping.
struct ShapedLine {
  SharedString text;
  std::shared_ptr<const LineLayout> layout;
  std::vector<DecorationRun> decoration_runs;

  size_t len() const { return layout->len; }
  Pixels width() const { return layout->width; }
  std::optional<size_t> index_for_x(Pixels x) const { return layout->index_for_x(x); }
  size_t closest_index_for_x(Pixels x) const { return layout->closest_index_for_x(x); }
  Pixels x_for_index(size_t index) const { return layout->x_for_index(index); }

  // Left-aligned at `origin`, one row.
  util::Result<void> paint(Point<Pixels> origin, Pixels line_height, LinePaintTarget& window) const;
};

// One newline-separated line of a text, wrapped into rows.
struct WrappedLine {
  SharedString text;
  std::vector<DecorationRun> decoration_runs;
  std::shared_ptr<const WrappedLineLayout> layout;

  size_t len() const { return layout->len(); }
  Pixels width() const { return layout->width(); }
  std::span<const WrapBoundary> wrap_boundaries() const { return layout->wrap_boundaries; }
  const LineLayout& unwrapped_layout() const { return *layout->unwrapped_layout; }
  // The widest row by the line height times the rows.
  Size<Pixels> size(Pixels line_height) const;
  std::optional<Point<Pixels>> position_for_index(size_t index, Pixels line_height) const {
    return layout->position_for_index(index, line_height);
  }

  // Each row aligned by `align` within `align_width` (the line's width when
  // none).
  util::Result<void> paint(Point<Pixels> origin, Pixels line_height, TextAlign align,
                           std::optional<Pixels> align_width, LinePaintTarget& window) const;
};

class WindowTextSystem {
 public:
  explicit WindowTextSystem(std::shared_ptr<TextSystem> text_system);

  // One line without newlines; `runs` cover it exactly.
  ShapedLine shape_line(SharedString text, Pixels font_size, std::span<const TextRun> runs,
                        std::optional<Pixels> force_width);
  // One `WrappedLine` per newline-separated line (an empty one after a
  // trailing newline), wrapped at `wrap_width` with at most `max_lines` rows
  // over the whole text. Runs shorter than the text log a warning per line
  // they leave uncovered; runs longer than it are ignored past its end.
  std::vector<WrappedLine> shape_text(SharedString text, Pixels font_size, std::span<const TextRun> runs,
                                      std::optional<Pixels> wrap_width, std::optional<size_t> max_lines);
  // The line's layout alone; `runs` cover `text` exactly.
  std::shared_ptr<const LineLayout> layout_line(std::string_view text, Pixels font_size,
                                                std::span<const TextRun> runs, std::optional<Pixels> force_width);

  // The cache's frame bookkeeping, driven by the window.
  void reuse_layouts(LineLayoutIndex start, LineLayoutIndex end) { line_layout_cache_.reuse_layouts(start, end); }
  void truncate_layouts(LineLayoutIndex index) { line_layout_cache_.truncate_layouts(index); }
  LineLayoutIndex layout_index() const { return line_layout_cache_.layout_index(); }
  void finish_frame() { line_layout_cache_.rotate_frames(); }

  // The application's text system, whose operations are all available here.
  TextSystem& text_system() { return *text_system_; }
  const std::shared_ptr<TextSystem>& shared_text_system() const { return text_system_; }
  util::Result<FontId> font_id(const Font& font) { return text_system_->font_id(font); }
  FontId resolve_font(const Font& font) { return text_system_->resolve_font(font); }
  Bounds<Pixels> bounding_box(FontId font_id, Pixels font_size) {
    return text_system_->bounding_box(font_id, font_size);
  }
  uint32_t units_per_em(FontId font_id) { return text_system_->units_per_em(font_id); }
  util::Result<Size<Pixels>> advance(FontId font_id, Pixels font_size, char32_t c) {
    return text_system_->advance(font_id, font_size, c);
  }
  util::Result<Bounds<DevicePixels>> raster_bounds(const GlyphRenderParams& params) {
    return text_system_->raster_bounds(params);
  }
  LineWrapperHandle line_wrapper(const Font& font, Pixels font_size) {
    return text_system_->line_wrapper(font, font_size);
  }

 private:
  std::shared_ptr<TextSystem> text_system_;
  LineLayoutCache line_layout_cache_;
};

}  // namespace duve
