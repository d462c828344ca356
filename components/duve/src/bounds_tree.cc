#include "duve/bounds_tree.h"

#include <algorithm>
#include <utility>

#include "util/fatal.h"

namespace duve {
namespace {

bool overlaps(const Bounds<ScaledPixels>& a, const Bounds<ScaledPixels>& b) {
  return a.origin.x < b.right() && b.origin.x < a.right() && a.origin.y < b.bottom() && b.origin.y < a.bottom();
}

ScaledPixels half_perimeter(const Bounds<ScaledPixels>& b) { return b.size.width + b.size.height; }

}  // namespace

void BoundsTree::clear() {
  root_.reset();
  max_leaf_.reset();
  nodes_.clear();
  search_stack_.clear();
  insert_path_.clear();
}

uint32_t BoundsTree::insert(const Bounds<ScaledPixels>& bounds) {
  uint32_t order;
  if (!root_) {
    order = 1;
  } else if (max_leaf_ && overlaps(bounds, nodes_[*max_leaf_].bounds)) {
    order = nodes_[*max_leaf_].max_order + 1;
  } else {
    order = find_max_overlapping_order(bounds) + 1;
  }

  uint32_t leaf = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back(Node{bounds, order, true, 0, {}});
  place(leaf);

  if (!max_leaf_ || nodes_[*max_leaf_].max_order < order) max_leaf_ = leaf;
  return order;
}

uint32_t BoundsTree::find_max_overlapping_order(const Bounds<ScaledPixels>& bounds) {
  uint32_t max = 0;
  search_stack_.clear();
  search_stack_.push_back(*root_);
  while (!search_stack_.empty()) {
    const Node& node = nodes_[search_stack_.back()];
    search_stack_.pop_back();
    if (node.max_order <= max || !overlaps(node.bounds, bounds)) continue;
    if (node.is_leaf) {
      max = std::max(max, node.max_order);
      continue;
    }
    for (uint8_t slot = 0; slot < node.child_count; ++slot) {
      uint32_t child = node.children[slot];
      if (nodes_[child].max_order > max) search_stack_.push_back(child);
    }
  }
  return max;
}

// A new internal node over two nodes, the lower order in slot 0; on equal
// orders `b` (the newer) takes slot 0.
uint32_t BoundsTree::push_internal(uint32_t a, uint32_t b) {
  const Node& na = nodes_[a];
  const Node& nb = nodes_[b];
  Node node;
  node.is_leaf = false;
  node.child_count = 2;
  node.bounds = na.bounds.union_with(nb.bounds);
  node.max_order = std::max(na.max_order, nb.max_order);
  if (na.max_order < nb.max_order) {
    node.children[0] = a;
    node.children[1] = b;
  } else {
    node.children[0] = b;
    node.children[1] = a;
  }
  uint32_t index = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back(node);
  return index;
}

void BoundsTree::place(uint32_t leaf) {
  const Bounds<ScaledPixels> bounds = nodes_[leaf].bounds;
  const uint32_t order = nodes_[leaf].max_order;

  if (!root_) {
    root_ = leaf;
    return;
  }
  if (nodes_[*root_].is_leaf) {
    root_ = push_internal(*root_, leaf);
    return;
  }

  insert_path_.clear();
  uint32_t current = *root_;
  for (;;) {
    if (nodes_[current].is_leaf) util::fatal("internal error: entered unreachable code: Should only traverse internal nodes");
    insert_path_.push_back(current);
    const Node& node = nodes_[current];
    uint8_t best_slot = 0;
    if (node.child_count > 1) {
      ScaledPixels best_cost = half_perimeter(nodes_[node.children[0]].bounds.union_with(bounds));
      for (uint8_t slot = 1; slot < node.child_count; ++slot) {
        ScaledPixels cost = half_perimeter(nodes_[node.children[slot]].bounds.union_with(bounds));
        if (cost < best_cost) {
          best_cost = cost;
          best_slot = slot;
        }
      }
    }
    uint32_t chosen = node.children[best_slot];
    if (!nodes_[chosen].is_leaf) {
      current = chosen;
      continue;
    }

    if (node.child_count < kMaxChildren) {
      Node& parent = nodes_[current];
      uint8_t slot = parent.child_count++;
      parent.children[slot] = leaf;
      // The child with the highest order stays in the last slot.
      if (order <= parent.max_order) std::swap(parent.children[slot], parent.children[slot - 1]);
      parent.bounds = parent.bounds.union_with(bounds);
      parent.max_order = std::max(parent.max_order, order);
    } else {
      // A full node grows one level deeper under the chosen leaf.
      uint32_t pair = push_internal(chosen, leaf);
      Node& parent = nodes_[current];
      parent.children[best_slot] = pair;
      uint8_t last = parent.child_count - 1;
      if (nodes_[pair].max_order > parent.max_order) std::swap(parent.children[best_slot], parent.children[last]);
    }
    break;
  }

  for (size_t i = insert_path_.size(); i-- > 0;) {
    Node& node = nodes_[insert_path_[i]];
    node.bounds = node.bounds.union_with(bounds);
    if (node.max_order < order) {
      node.max_order = order;
      if (i + 1 < insert_path_.size()) {
        uint32_t via = insert_path_[i + 1];
        uint8_t last = node.child_count - 1;
        auto* slot = std::find(node.children.begin(), node.children.begin() + node.child_count, via);
        if (slot != node.children.begin() + last) std::swap(*slot, node.children[last]);
      }
    }
  }
}

}  // namespace duve
