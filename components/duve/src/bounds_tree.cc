#include "duve/bounds_tree.h"

#include <algorithm>
#include <cmath>

namespace duve {
namespace {

inline bool overlaps(const Bounds<ScaledPixels>& a, const Bounds<ScaledPixels>& b) {
  return a.origin.x < b.right() && b.origin.x < a.right() && a.origin.y < b.bottom() && b.origin.y < a.bottom();
}

int32_t sub_cell_index(float coordinate, float sub_cell_size, int32_t count) {
  return std::clamp(saturating_cast<int32_t>(std::floor(coordinate / sub_cell_size)), 0, count - 1);
}

}  // namespace

void BoundsTree::Cell::reset() {
  large.clear();
  small.clear();
  newest_small.fill(kNone);
  sub_cell_max.fill(0);
}

void BoundsTree::clear() {
  for (uint32_t index : used_cells_) cells_[index].reset();
  used_cells_.clear();
  max_order_ = 0;
}

BoundsTree::SubCellRange BoundsTree::sub_cells_under(const Bounds<ScaledPixels>& b) {
  // The sub-cells the open box touches: bounds that only share an edge share
  // no sub-cell, so a row of abutting primitives does not look crowded.
  auto span = [](float start, float end, int32_t count) {
    int32_t first = sub_cell_index(start, kSubCellSize, count);
    int32_t last = std::clamp(saturating_cast<int32_t>(std::ceil(end / kSubCellSize)) - 1, 0, count - 1);
    return std::pair{first, std::max(first, last)};
  };
  auto [first_x, last_x] = span(b.left().value, b.right().value, kColumns * kSubCellsPerCell);
  auto [first_y, last_y] = span(b.top().value, b.bottom().value, kRows * kSubCellsPerCell);
  return {first_x, last_x, first_y, last_y};
}

uint32_t BoundsTree::limit_in(const Cell& cell, int32_t column, int32_t row, const SubCellRange& range) {
  int32_t x0 = std::max(range.first_x - column * kSubCellsPerCell, 0);
  int32_t x1 = std::min(range.last_x - column * kSubCellsPerCell, kSubCellsPerCell - 1);
  int32_t y0 = std::max(range.first_y - row * kSubCellsPerCell, 0);
  int32_t y1 = std::min(range.last_y - row * kSubCellsPerCell, kSubCellsPerCell - 1);
  uint32_t limit = 0;
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) limit = std::max(limit, cell.sub_cell_max[y * kSubCellsPerCell + x]);
  }
  return limit;
}

uint32_t BoundsTree::insert(const Bounds<ScaledPixels>& bounds) {
  SubCellRange range = sub_cells_under(bounds);
  uint32_t order = max_order_under(bounds, range) + 1;
  file(bounds, range, order);
  return order;
}

uint32_t BoundsTree::max_order_under(const Bounds<ScaledPixels>& bounds) const {
  return max_order_under(bounds, sub_cells_under(bounds));
}

uint32_t BoundsTree::max_order_under(const Bounds<ScaledPixels>& bounds, const SubCellRange& range) const {
  // Nothing can be above the highest order there is.
  if (max_order_ > 0 && overlaps(bounds, max_bounds_)) return max_order_;
  return max_overlapping_order(bounds, range);
}

void BoundsTree::file(const Bounds<ScaledPixels>& bounds, uint32_t order) {
  file(bounds, sub_cells_under(bounds), order);
}

void BoundsTree::file(const Bounds<ScaledPixels>& bounds, const SubCellRange& range, uint32_t order) {
  int32_t first_row = range.first_y / kSubCellsPerCell, last_row = range.last_y / kSubCellsPerCell;
  int32_t first_column = range.first_x / kSubCellsPerCell, last_column = range.last_x / kSubCellsPerCell;
  size_t rows_needed = static_cast<size_t>(last_row + 1) * kColumns;
  if (cells_.size() < rows_needed) cells_.resize(rows_needed);
  bool small = range.first_x == range.last_x && range.first_y == range.last_y;
  for (int32_t row = first_row; row <= last_row; ++row) {
    for (int32_t column = first_column; column <= last_column; ++column) {
      uint32_t index = static_cast<uint32_t>(row * kColumns + column);
      Cell& cell = cells_[index];
      if (cell.large.empty() && cell.small.empty()) used_cells_.push_back(index);
      int32_t x0 = std::max(range.first_x - column * kSubCellsPerCell, 0);
      int32_t x1 = std::min(range.last_x - column * kSubCellsPerCell, kSubCellsPerCell - 1);
      int32_t y0 = std::max(range.first_y - row * kSubCellsPerCell, 0);
      int32_t y1 = std::min(range.last_y - row * kSubCellsPerCell, kSubCellsPerCell - 1);
      if (small) {
        int32_t sub = y0 * kSubCellsPerCell + x0;
        uint32_t older = cell.newest_small[sub];
        uint32_t max_so_far = older == kNone ? order : std::max(cell.small[older].max_so_far, order);
        cell.newest_small[sub] = static_cast<uint32_t>(cell.small.size());
        cell.small.push_back({bounds, order, max_so_far, older});
      } else {
        uint32_t max_so_far = cell.large.empty() ? order : std::max(cell.large.back().max_so_far, order);
        cell.large.push_back({bounds, order, max_so_far});
      }
      for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
          uint32_t& slot = cell.sub_cell_max[y * kSubCellsPerCell + x];
          slot = std::max(slot, order);
        }
      }
    }
  }

  if (order > max_order_) {
    max_order_ = order;
    max_bounds_ = bounds;
  }
}

uint32_t BoundsTree::max_overlapping_order(const Bounds<ScaledPixels>& bounds, const SubCellRange& range) const {
  int32_t first_row = range.first_y / kSubCellsPerCell, last_row = range.last_y / kSubCellsPerCell;
  int32_t first_column = range.first_x / kSubCellsPerCell, last_column = range.last_x / kSubCellsPerCell;
  uint32_t max = 0;
  for (int32_t row = first_row; row <= last_row; ++row) {
    size_t row_start = static_cast<size_t>(row) * kColumns;
    if (row_start >= cells_.size()) break;
    for (int32_t column = first_column; column <= last_column; ++column) {
      const Cell& cell = cells_[row_start + static_cast<size_t>(column)];
      uint32_t limit = limit_in(cell, column, row, range);
      if (limit <= max) continue;
      for (size_t i = cell.large.size(); i-- > 0 && max < limit;) {
        const Entry& entry = cell.large[i];
        if (entry.max_so_far <= max) break;
        if (entry.order > max && overlaps(entry.bounds, bounds)) max = entry.order;
      }
      int32_t x0 = std::max(range.first_x - column * kSubCellsPerCell, 0);
      int32_t x1 = std::min(range.last_x - column * kSubCellsPerCell, kSubCellsPerCell - 1);
      int32_t y0 = std::max(range.first_y - row * kSubCellsPerCell, 0);
      int32_t y1 = std::min(range.last_y - row * kSubCellsPerCell, kSubCellsPerCell - 1);
      for (int32_t y = y0; y <= y1 && max < limit; ++y) {
        for (int32_t x = x0; x <= x1 && max < limit; ++x) {
          for (uint32_t i = cell.newest_small[y * kSubCellsPerCell + x]; i != kNone && max < limit;) {
            const Entry& entry = cell.small[i];
            if (entry.max_so_far <= max) break;
            if (entry.order > max && overlaps(entry.bounds, bounds)) max = entry.order;
            i = entry.older;
          }
        }
      }
    }
  }
  return max;
}

}  // namespace duve
