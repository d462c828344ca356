#pragma once
// Placing grid items in rows and columns: explicit lines (negative ones count
// from the end of the explicit grid), spans, and sparse row-major auto
// placement. Rows and columns outside the explicit grid are implicit.

#include <cstdint>
#include <vector>

#include "layout_engine/style.h"

namespace layout_engine::detail {

struct GridArea {
  int row_start = 0, row_end = 1;  // track indices in the whole grid, end exclusive
  int col_start = 0, col_end = 1;
};

struct GridShape {
  std::vector<GridArea> areas;  // one per item, in item order
  int rows = 0, cols = 0;
  int row_offset = 0, col_offset = 0;  // implicit tracks before the explicit ones
};

// `placements[k]` is item k's (row, column) placement.
GridShape place_grid_items(const std::vector<std::pair<Line<GridPlacement>, Line<GridPlacement>>>& placements,
                           int explicit_rows, int explicit_cols);

}  // namespace layout_engine::detail
