#pragma once
// Where a shaped line breaks into rows at a wrap width.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "duve/text_system/font.h"
#include "duve/text_system/line_layout.h"

namespace duve {

// Breaks before the last word start (or other break candidate) of a row that
// overflows `wrap_width`, or before the overflowing glyph when the row has
// none. Padded runs count `kPaddedRunRoom` to their left, and a padded run is
// kept together with a non-space character glued to its end. With
// `max_lines`, at most that many rows (0 places no limit).
std::vector<WrapBoundary> compute_wrap_boundaries(const LineLayout& layout, std::string_view text,
                                                  std::span<const FontRun> runs, Pixels wrap_width,
                                                  std::optional<size_t> max_lines);

}  // namespace duve
