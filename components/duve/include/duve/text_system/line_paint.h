#pragma once
// Painting a laid-out line: glyphs, colour emoji, underlines and
// strikethroughs, row by row at the line's wrap boundaries, each row aligned
// within the alignment width.
//
// `paint_line` reaches the window only through `LinePaintTarget`, the handful
// of paint operations and frame state it needs; the window implements it.
// Main thread only, during the paint phase.

#include <cstdint>
#include <optional>
#include <span>

#include "duve/color.h"
#include "duve/geometry.h"
#include "duve/primitives.h"
#include "duve/text_style.h"
#include "duve/text_system/font.h"
#include "duve/text_system/line_layout.h"
#include "util/error.h"

namespace duve {

class TextSystem;

// The painting side of a text run.
struct DecorationRun {
  uint32_t len = 0;
  Hsla color;
  std::optional<Hsla> background_color;
  std::optional<Hsla> background_border_color;
  Pixels background_corner_radius;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;

  // `len` bytes styled like `run`.
  static DecorationRun from_run(const TextRun& run, uint32_t len);
  // Whether `run`'s style fields equal these, so that the two can be one run.
  bool mergeable_with(const TextRun& run) const;
};

// What line painting needs of the window, in logical pixels unless named
// otherwise.
class LinePaintTarget {
 public:
  virtual ~LinePaintTarget() = default;

  // The font's glyph bounding box at `font_size`.
  virtual Bounds<Pixels> font_bounding_box(FontId font_id, Pixels font_size) = 0;
  virtual float scale_factor() const = 0;
  // The top of the content-mask stack (the whole window when it is empty).
  virtual ContentMask<Pixels> content_mask() const = 0;
  // The element opacity in force (not clamped).
  virtual float element_opacity() const = 0;

  // Opens a paint layer over `bounds` when they are not empty once clipped to
  // the content mask, and tells whether it did; an opened layer is closed with
  // `pop_paint_layer`.
  virtual bool push_paint_layer(const Bounds<Pixels>& bounds) = 0;
  virtual void pop_paint_layer() = 0;

  // A glyph at its baseline origin in the given colour; rasterised on first use.
  virtual util::Result<void> paint_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id, Pixels font_size,
                                         Hsla color) = 0;
  // A colour glyph at its baseline origin; rasterised on first use.
  virtual util::Result<void> paint_emoji(Point<Pixels> origin, FontId font_id, GlyphId glyph_id,
                                         Pixels font_size) = 0;
  // Adds an underline primitive (device pixels, content mask set, colour
  // final) to the frame's scene.
  virtual void insert_underline(const Underline& underline) = 0;
};

// Paints `layout` at `origin`: one row per wrap boundary plus one, each
// `line_height` tall and placed by `align` within `align_width` (the layout's
// width when none). Returns the first painting error; what follows it is not
// painted.
util::Result<void> paint_line(Point<Pixels> origin, const LineLayout& layout, Pixels line_height, TextAlign align,
                              std::optional<Pixels> align_width, std::span<const DecorationRun> decoration_runs,
                              std::span<const WrapBoundary> wrap_boundaries, LinePaintTarget& window);

}  // namespace duve
