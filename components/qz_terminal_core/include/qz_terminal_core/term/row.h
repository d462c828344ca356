#pragma once
// One row of the grid: its cells and the side table of their extras.

#include <cstdint>
#include <vector>

#include "qz_terminal_core/term/cell.h"

namespace qz_terminal_core::term {

struct Row {
  std::vector<Cell> cells;
  std::vector<CellExtra> extras;

  size_t size() const { return cells.size(); }
  Cell& operator[](size_t column) { return cells[column]; }
  const Cell& operator[](size_t column) const { return cells[column]; }

  // Every cell becomes `blank` (its extra dropped) and the row `columns` wide.
  void reset(size_t columns, const Cell& blank) {
    cells.assign(columns, blank);
    for (auto& cell : cells) cell.extra = 0;
    extras.clear();
  }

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
