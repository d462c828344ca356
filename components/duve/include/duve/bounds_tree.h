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
// Underneath is a grid of 64-pixel cells, each split into 8 × 8 sub-cells.
// Bounds inside one sub-cell (glyphs, icons, small quads) are chained per
// sub-cell; larger ones are listed per cell they reach. Every list runs in
// paint order and carries, per entry, the highest order up to it, and each
// sub-cell knows the highest order of anything reaching into it. The
// sub-cells under new bounds thus give an upper limit on the answer (zero
// over empty space: disjoint primitives need no search at all), and a search
// walks the lists from their newest entry back only until nothing older can
// beat what it found or the limit is reached: usually a handful of entries
// (a glyph stops at its row's background). Bounds beyond the grid go to its
// border cells, which stays correct, only slower. The tree lives in the
// scene, only grows during a frame, and is emptied with it (storage kept).
// Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "duve/geometry.h"
#include "duve/units.h"

namespace duve {

class BoundsTree {
 public:
  // Files the bounds and returns their order (at least 1).
  uint32_t insert(const Bounds<ScaledPixels>& bounds);
  // The highest order of everything filed that overlaps `bounds`; 0 when
  // nothing does.
  uint32_t max_order_under(const Bounds<ScaledPixels>& bounds) const;
  // Files the bounds under an order the caller chose: one above
  // `max_order_under(bounds)` or higher.
  void file(const Bounds<ScaledPixels>& bounds, uint32_t order);
  void clear();

 private:
  static constexpr float kSubCellSize = 8.0f;
  static constexpr int32_t kSubCellsPerCell = 8;
  static constexpr int32_t kColumns = 128;
  static constexpr int32_t kRows = 128;

  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr int32_t kSubCells = kSubCellsPerCell * kSubCellsPerCell;

  struct Entry {
    Bounds<ScaledPixels> bounds;
    uint32_t order;
    // The highest order of this entry and every older one in its list.
    uint32_t max_so_far;
    // The next older entry of the same sub-cell (small entries only).
    uint32_t older = kNone;
  };

  struct Cell {
    // Bounds reaching more than one sub-cell.
    std::vector<Entry> large;
    // Bounds within one sub-cell, chained per sub-cell from `newest_small`.
    std::vector<Entry> small;
    // Row-major over the cell's sub-cells.
    std::array<uint32_t, kSubCells> newest_small;
    std::array<uint32_t, kSubCells> sub_cell_max;

    Cell() { reset(); }
    void reset();
  };

  // Sub-cells of the whole grid under the inside of a box. Boxes that overlap
  // always share one; the limit they give is never too low.
  struct SubCellRange {
    int32_t first_x, last_x, first_y, last_y;
  };

  static SubCellRange sub_cells_under(const Bounds<ScaledPixels>& bounds);
  // The highest order among the sub-cells of `cell` within `range`.
  static uint32_t limit_in(const Cell& cell, int32_t column, int32_t row, const SubCellRange& range);
  uint32_t max_overlapping_order(const Bounds<ScaledPixels>& bounds, const SubCellRange& range) const;
  uint32_t max_order_under(const Bounds<ScaledPixels>& bounds, const SubCellRange& range) const;
  void file(const Bounds<ScaledPixels>& bounds, const SubCellRange& range, uint32_t order);

  // Row-major, grown a row at a time as bounds reach further down.
  std::vector<Cell> cells_;
  std::vector<uint32_t> used_cells_;
  // The highest order filed so far and the bounds that got it.
  uint32_t max_order_ = 0;
  Bounds<ScaledPixels> max_bounds_;
};

}  // namespace duve
