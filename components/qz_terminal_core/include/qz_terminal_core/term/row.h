#pragma once
// One row of the grid: its cells and the side table of their extras.

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

#include "qz_terminal_core/term/cell.h"

namespace qz_terminal_core::term {

// Whole-cell copies: one 16-byte store per cell instead of one per field.
inline void fill_blank(Cell* out, size_t count, const Cell& blank) {
  for (size_t i = 0; i < count; ++i) std::memcpy(out + i, &blank, sizeof(Cell));
}

struct Row {
  std::vector<Cell> cells;
  std::vector<CellExtra> extras;
  // Cells from here on are default blanks: clearing a row for reuse only
  // writes what was used, since scrolling clears a row per line of output.
  size_t touched = 0;

  size_t size() const { return cells.size(); }
  Cell& operator[](size_t column) { return cells[column]; }
  const Cell& operator[](size_t column) const { return cells[column]; }

  // Every cell becomes `blank` (its extra dropped) and the row `columns` wide.
  void reset(size_t columns, Cell blank) {
    blank.extra = 0;
    const bool default_blank = blank.same_visible(Cell{});
    if (default_blank && cells.size() == columns) {
      fill_blank(cells.data(), std::min(touched, columns), blank);
    } else {
      cells.assign(columns, blank);
    }
    touched = default_blank ? 0 : columns;
    extras.clear();
  }
  // Notes that cells before `end` may have been written.
  void touch(size_t end) { touched = std::max(touched, std::min(end, cells.size())); }

  bool wrapped() const { return !cells.empty() && cells.back().has_flag(flags::kWrapline); }

  const CellExtra* extra(const Cell& cell) const {
    return cell.extra == 0 ? nullptr : &extras[cell.extra - 1];
  }
  CellExtra* extra(const Cell& cell) { return cell.extra == 0 ? nullptr : &extras[cell.extra - 1]; }

  // The slot for a new extra; reuses the last one when it is equal, and
  // compacts the table when overwritten cells left too much garbage behind.
  uint16_t add_extra(const CellExtra& value);
  // A private copy of the cell's extra that may be changed (creating one).
  CellExtra& own_extra(Cell& cell);

  // Number of cells up to the last one that is not a default blank.
  size_t occupied() const;

 private:
  void compact();
};

}  // namespace qz_terminal_core::term
