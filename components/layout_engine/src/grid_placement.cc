#include "grid_placement.h"

#include <algorithm>
#include <optional>

namespace layout_engine::detail {
namespace {

struct AxisPlacement {
  std::optional<int> start;  // line index from 0, relative to the explicit grid
  int span = 1;
};

std::optional<int> line_index(GridPlacement p, int explicit_count) {
  if (p.kind != GridPlacement::Kind::Line || p.value == 0) return std::nullopt;
  return p.value > 0 ? p.value - 1 : explicit_count + 1 + p.value;
}

int span_of(GridPlacement p) { return p.kind == GridPlacement::Kind::Span ? std::max<int>(1, p.value) : 1; }

AxisPlacement resolve_axis(Line<GridPlacement> p, int explicit_count) {
  std::optional<int> start = line_index(p.start, explicit_count);
  std::optional<int> end = line_index(p.end, explicit_count);
  if (start && end) {
    if (*end < *start) std::swap(*start, *end);
    if (*end == *start) ++*end;
    return {start, *end - *start};
  }
  if (start) return {start, span_of(p.end)};
  if (end) {
    const int span = span_of(p.start);
    return {*end - span, span};
  }
  return {std::nullopt, p.start.kind == GridPlacement::Kind::Span ? span_of(p.start) : span_of(p.end)};
}

// Which cells are taken; grows downwards and to the right on demand.
class Occupancy {
 public:
  explicit Occupancy(int cols) : cols_(cols) {}
  int cols() const { return cols_; }
  bool free(int row, int col, int rspan, int cspan) const {
    for (int r = row; r < row + rspan; ++r) {
      if (r >= static_cast<int>(cells_.size())) return true;
      for (int c = col; c < col + cspan && c < cols_; ++c) {
        if (cells_[r][c]) return false;
      }
    }
    return true;
  }
  void take(const GridArea& a) {
    if (a.col_end > cols_) {
      cols_ = a.col_end;
      for (auto& row : cells_) row.resize(cols_, false);
    }
    if (a.row_end > static_cast<int>(cells_.size())) cells_.resize(a.row_end, std::vector<bool>(cols_, false));
    for (int r = a.row_start; r < a.row_end; ++r) {
      for (int c = a.col_start; c < a.col_end; ++c) cells_[r][c] = true;
    }
  }
  int rows() const { return static_cast<int>(cells_.size()); }

 private:
  int cols_;
  std::vector<std::vector<bool>> cells_;
};

}  // namespace

GridShape place_grid_items(const std::vector<std::pair<Line<GridPlacement>, Line<GridPlacement>>>& placements,
                           int explicit_rows, int explicit_cols) {
  GridShape shape;
  std::vector<AxisPlacement> rows, cols;
  rows.reserve(placements.size());
  cols.reserve(placements.size());
  int min_row = 0, min_col = 0;
  for (const auto& [row, col] : placements) {
    rows.push_back(resolve_axis(row, explicit_rows));
    cols.push_back(resolve_axis(col, explicit_cols));
    if (rows.back().start) min_row = std::min(min_row, *rows.back().start);
    if (cols.back().start) min_col = std::min(min_col, *cols.back().start);
  }
  shape.row_offset = -min_row;
  shape.col_offset = -min_col;

  int col_count = explicit_cols + shape.col_offset;
  for (std::size_t k = 0; k < placements.size(); ++k) {
    if (cols[k].start) col_count = std::max(col_count, *cols[k].start + shape.col_offset + cols[k].span);
    else col_count = std::max(col_count, cols[k].span);
  }
  Occupancy grid(col_count);
  shape.areas.resize(placements.size());
  std::vector<bool> placed(placements.size(), false);
  auto place = [&](std::size_t k, int row, int col) {
    GridArea& a = shape.areas[k];
    a = {row, row + rows[k].span, col, col + cols[k].span};
    grid.take(a);
    placed[k] = true;
  };

  // Items fixed in both axes, then those fixed to a row.
  for (std::size_t k = 0; k < placements.size(); ++k) {
    if (rows[k].start && cols[k].start) place(k, *rows[k].start + shape.row_offset, *cols[k].start + shape.col_offset);
  }
  std::vector<int> row_cursor;
  for (std::size_t k = 0; k < placements.size(); ++k) {
    if (placed[k] || !rows[k].start) continue;
    const int row = *rows[k].start + shape.row_offset;
    if (row >= static_cast<int>(row_cursor.size())) row_cursor.resize(row + 1, 0);
    int col = row_cursor[row];
    while (!grid.free(row, col, rows[k].span, cols[k].span)) ++col;
    place(k, row, col);
    row_cursor[row] = col + cols[k].span;
  }

  // Everything else, row by row.
  int cursor_row = 0, cursor_col = 0;
  for (std::size_t k = 0; k < placements.size(); ++k) {
    if (placed[k]) continue;
    const int rspan = rows[k].span, cspan = cols[k].span;
    if (cols[k].start) {
      const int col = *cols[k].start + shape.col_offset;
      if (col < cursor_col) ++cursor_row;
      cursor_col = col;
      while (!grid.free(cursor_row, col, rspan, cspan)) ++cursor_row;
      place(k, cursor_row, col);
      continue;
    }
    for (;;) {
      if (cursor_col + cspan > grid.cols()) {
        ++cursor_row;
        cursor_col = 0;
        continue;
      }
      if (grid.free(cursor_row, cursor_col, rspan, cspan)) break;
      ++cursor_col;
    }
    place(k, cursor_row, cursor_col);
    cursor_col += cspan;
  }

  shape.cols = std::max(grid.cols(), explicit_cols + shape.col_offset);
  shape.rows = std::max(grid.rows(), explicit_rows + shape.row_offset);
  return shape;
}

}  // namespace layout_engine::detail
