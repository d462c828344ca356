#pragma once
// Shaped lines: what the platform's shaper produces and the line layout cache
// keeps.
//
// A `LineLayout` is one line of text shaped at one size: glyph runs grouped by
// font in visual order, each glyph with its x from the line start and the byte
// index of its first character. A `WrappedLineLayout` adds the rows the line
// breaks into at a wrap width. Both are shared and immutable once cached, so
// elements may keep them past the frame that made them.
//
// Text positions are byte indexes into the line's UTF-8 text, always at the
// start of a character.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "duve/geometry.h"
#include "duve/text_system/font.h"
#include "duve/units.h"

namespace duve {

struct ShapedGlyph {
  // x from the line start; y a vertical offset (down is positive).
  Point<Pixels> position;
  // Byte index of the glyph's first character.
  size_t index = 0;
  GlyphId id;
  bool is_emoji = false;

  bool operator==(const ShapedGlyph&) const = default;
};

struct ShapedRun {
  FontId font_id;
  std::vector<ShapedGlyph> glyphs;

  bool operator==(const ShapedRun&) const = default;
};

struct LineLayout {
  Pixels font_size;
  Pixels width;
  // Largest ascent and descent (both positive) of the fonts used.
  Pixels ascent;
  Pixels descent;
  std::vector<ShapedRun> runs;
  size_t len = 0;

  // The index of the last glyph starting at or before `x`; none at or past the
  // line's width, 0 before the first glyph.
  std::optional<size_t> index_for_x(Pixels x) const;
  // The glyph boundary nearest to `x` (ties go to the earlier one); past the
  // last glyph the line's length.
  size_t closest_index_for_x(Pixels x) const;
  // The x of the first glyph whose index is at or after `index`, else the
  // line's width.
  Pixels x_for_index(size_t index) const;

  bool operator==(const LineLayout&) const = default;
};

// Where a row of a wrapped line begins: the first glyph of the row (run and
// glyph index) and the row's start x in the unwrapped line.
struct WrapBoundary {
  size_t run_ix = 0;
  size_t glyph_ix = 0;
  Pixels start_x;

  bool operator==(const WrapBoundary&) const = default;
};

struct WrappedLineLayout {
  std::shared_ptr<const LineLayout> unwrapped_layout;
  std::vector<WrapBoundary> wrap_boundaries;
  std::optional<Pixels> wrap_width;

  size_t len() const { return unwrapped_layout->len; }
  Pixels width() const { return unwrapped_layout->width; }
  size_t row_count() const { return wrap_boundaries.size() + 1; }
  // The widest row.
  Pixels max_row_width() const;
  // The point of `index` relative to the line's origin; an index equal to a
  // boundary glyph's lies at the end of the row before it. None past the
  // text's length.
  std::optional<Point<Pixels>> position_for_index(size_t index, Pixels line_height) const;
  // The glyph a boundary names.
  const ShapedGlyph& boundary_glyph(const WrapBoundary& boundary) const;
};

}  // namespace duve
