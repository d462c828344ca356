#pragma once
// Hands out draw orders. Each primitive's clipped bounds go into the tree when
// it is added to a frame's scene; the answer is one above the highest order
// of everything already in the tree that the new bounds overlap (1 when
// nothing is). Primitives that overlap are therefore ordered by paint
// sequence, while disjoint ones may share an order and batch together.
//
//   BoundsTree tree;
//   tree.insert(a);   // 1
//   tree.insert(b);   // 2 if b overlaps a, else 1
//
// Overlap is strict: bounds that only touch along an edge do not overlap.
//
// Underneath is a grid of 64-pixel cells; each cell lists the bounds that
// reach into it in paint order, each with the highest order listed up to it.
// A search walks the cells under the new bounds from their newest entry back
// and stops where nothing older can beat what it already found, which is
// usually after the handful of primitives painted just before (a glyph stops
// at its row's background). Bounds beyond the grid go to its border cells,
// which stays correct, only slower. The tree lives in the scene, only grows
// during a frame, and is emptied with it (storage kept). Main thread only.

#include <cstdint>
#include <vector>

#include "duve/geometry.h"
#include "duve/units.h"

namespace duve {

class BoundsTree {
 public:
  // Files the bounds and returns their order (at least 1).
  uint32_t insert(const Bounds<ScaledPixels>& bounds);
  void clear();

 private:
  static constexpr float kCellSize = 64.0f;
  static constexpr int32_t kColumns = 128;
  static constexpr int32_t kRows = 128;

  struct Entry {
    Bounds<ScaledPixels> bounds;
    uint32_t order;
    // The highest order of this entry and every older one in the cell.
    uint32_t max_so_far;
  };

  struct CellRange {
    int32_t first_column, last_column, first_row, last_row;
  };

  static CellRange cells_under(const Bounds<ScaledPixels>& bounds);
  uint32_t max_overlapping_order(const Bounds<ScaledPixels>& bounds, const CellRange& range) const;

  // Row-major, grown a row at a time as bounds reach further down.
  std::vector<std::vector<Entry>> cells_;
  std::vector<uint32_t> used_cells_;
  // The highest order filed so far and the bounds that got it.
  uint32_t max_order_ = 0;
  Bounds<ScaledPixels> max_bounds_;
};

}  // namespace duve
