#include "duve/text_system/line_layout.h"

#include "util/fatal.h"

namespace duve {

std::optional<size_t> LineLayout::index_for_x(Pixels x) const {
  if (x >= width) return std::nullopt;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    for (auto glyph = run->glyphs.rbegin(); glyph != run->glyphs.rend(); ++glyph) {
      if (glyph->position.x <= x) return glyph->index;
    }
  }
  return 0;
}

size_t LineLayout::closest_index_for_x(Pixels x) const {
  size_t previous_index = 0;
  Pixels previous_x = px(0);
  for (const auto& run : runs) {
    for (const auto& glyph : run.glyphs) {
      if (glyph.position.x >= x) {
        // Ties go to the earlier boundary.
        return glyph.position.x - x < x - previous_x ? glyph.index : previous_index;
      }
      previous_index = glyph.index;
      previous_x = glyph.position.x;
    }
  }
  if (len == 1) return x > width / 2.0f ? 1 : 0;
  return len;
}

Pixels LineLayout::x_for_index(size_t index) const {
  for (const auto& run : runs) {
    for (const auto& glyph : run.glyphs) {
      if (glyph.index >= index) return glyph.position.x;
    }
  }
  return width;
}

const ShapedGlyph& WrappedLineLayout::boundary_glyph(const WrapBoundary& boundary) const {
  const auto& runs = unwrapped_layout->runs;
  if (boundary.run_ix >= runs.size() || boundary.glyph_ix >= runs[boundary.run_ix].glyphs.size()) {
    util::fatal("wrap boundary names a glyph outside its line layout");
  }
  return runs[boundary.run_ix].glyphs[boundary.glyph_ix];
}

Pixels WrappedLineLayout::max_row_width() const {
  Pixels widest = px(0);
  Pixels row_start = px(0);
  for (const auto& boundary : wrap_boundaries) {
    widest = max_of(widest, boundary.start_x - row_start);
    row_start = boundary.start_x;
  }
  return max_of(widest, width() - row_start);
}

std::optional<Point<Pixels>> WrappedLineLayout::position_for_index(size_t index, Pixels line_height) const {
  size_t row = 0;
  Pixels row_start = px(0);
  for (const auto& boundary : wrap_boundaries) {
    if (boundary_glyph(boundary).index >= index) break;
    ++row;
    row_start = boundary.start_x;
  }
  if (index > len()) return std::nullopt;
  return Point<Pixels>{unwrapped_layout->x_for_index(index) - row_start, line_height * static_cast<float>(row)};
}

}  // namespace duve
