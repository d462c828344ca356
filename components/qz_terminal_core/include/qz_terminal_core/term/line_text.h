#pragma once
// The text of a range of grid rows with the grid point of every byte, so
// that regular-expression byte offsets map straight back to cells.

#include <string>
#include <vector>

#include "qz_terminal_core/term/grid.h"

namespace qz_terminal_core::term {

struct LineText {
  std::string text;
  std::vector<Point> positions;  // one per byte of `text`

  // Index of the first byte that came from `p`, or npos.
  size_t byte_index_of(Point p) const;
};

// Rows `first` to `last` (inclusive), cell by cell; wide-character spacers
// are skipped and zero-width characters follow their base character.
// In URL mode, rows joined by a hard break are joined as a program that broke
// a long URL by hand would expect: the leading spaces of a row after a hard
// break and the trailing spaces of a row ending in one are left out.
LineText collect_line_range(const Grid& grid, int32_t first, int32_t last, bool url_mode);

// Removes trailing Unicode white space.
void trim_trailing_whitespace(std::string& text);

}  // namespace qz_terminal_core::term
