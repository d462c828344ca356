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
// Overlap is strict: bounds that only touch along an edge do not overlap. The
// tree lives in the scene, only grows during a frame, and is emptied with it
// (storage kept). Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "duve/geometry.h"
#include "duve/units.h"

namespace duve {

class BoundsTree {
 public:
  // Files the bounds as a new leaf and returns its order (at least 1).
  uint32_t insert(const Bounds<ScaledPixels>& bounds);
  void clear();

 private:
  static constexpr uint32_t kMaxChildren = 12;

  struct Node {
    Bounds<ScaledPixels> bounds;
    uint32_t max_order = 0;
    bool is_leaf = true;
    uint8_t child_count = 0;
    // Internal nodes: the child holding the highest order sits in the last
    // used slot, so the search meets high orders first.
    std::array<uint32_t, kMaxChildren> children{};
  };

  uint32_t find_max_overlapping_order(const Bounds<ScaledPixels>& bounds);
  uint32_t push_internal(uint32_t a, uint32_t b);
  void place(uint32_t leaf);

  std::optional<uint32_t> root_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> search_stack_;
  std::vector<uint32_t> insert_path_;
  std::optional<uint32_t> max_leaf_;
};

}  // namespace duve
