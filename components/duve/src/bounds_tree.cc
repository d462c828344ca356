#include "duve/bounds_tree.h"

#include <algorithm>
#include <cmath>

namespace duve {
namespace {

inline bool overlaps(const Bounds<ScaledPixels>& a, const Bounds<ScaledPixels>& b) {
  return a.origin.x < b.right() && b.origin.x < a.right() && a.origin.y < b.bottom() && b.origin.y < a.bottom();
}

int32_t cell_index(float coordinate, float cell_size, int32_t count) {
  return std::clamp(saturating_cast<int32_t>(std::floor(coordinate / cell_size)), 0, count - 1);
}

}  // namespace

void BoundsTree::clear() {
  for (uint32_t cell : used_cells_) cells_[cell].clear();
  used_cells_.clear();
  max_order_ = 0;
}

BoundsTree::CellRange BoundsTree::cells_under(const Bounds<ScaledPixels>& b) {
  return {cell_index(b.left().value, kCellSize, kColumns), cell_index(b.right().value, kCellSize, kColumns),
          cell_index(b.top().value, kCellSize, kRows), cell_index(b.bottom().value, kCellSize, kRows)};
}

uint32_t BoundsTree::insert(const Bounds<ScaledPixels>& bounds) {
  CellRange range = cells_under(bounds);
  uint32_t order;
  if (max_order_ > 0 && overlaps(bounds, max_bounds_)) {
    // Nothing can be above the highest order there is.
    order = max_order_ + 1;
  } else {
    order = max_overlapping_order(bounds, range) + 1;
  }

  size_t rows_needed = static_cast<size_t>(range.last_row + 1) * kColumns;
  if (cells_.size() < rows_needed) cells_.resize(rows_needed);
  for (int32_t row = range.first_row; row <= range.last_row; ++row) {
    for (int32_t column = range.first_column; column <= range.last_column; ++column) {
      uint32_t index = static_cast<uint32_t>(row * kColumns + column);
      std::vector<Entry>& cell = cells_[index];
      if (cell.empty()) used_cells_.push_back(index);
      uint32_t max_so_far = cell.empty() ? order : std::max(cell.back().max_so_far, order);
      cell.push_back({bounds, order, max_so_far});
    }
  }

  if (order > max_order_) {
    max_order_ = order;
    max_bounds_ = bounds;
  }
  return order;
}

uint32_t BoundsTree::max_overlapping_order(const Bounds<ScaledPixels>& bounds, const CellRange& range) const {
  uint32_t max = 0;
  for (int32_t row = range.first_row; row <= range.last_row; ++row) {
    size_t row_start = static_cast<size_t>(row) * kColumns;
    if (row_start >= cells_.size()) break;
    for (int32_t column = range.first_column; column <= range.last_column; ++column) {
      const std::vector<Entry>& cell = cells_[row_start + static_cast<size_t>(column)];
      for (size_t i = cell.size(); i-- > 0;) {
        const Entry& entry = cell[i];
        if (entry.max_so_far <= max) break;
        if (entry.order > max && overlaps(entry.bounds, bounds)) max = entry.order;
      }
    }
  }
  return max;
}

}  // namespace duve
