#pragma once
// Structural checks and item listing shared by the tree's tests.

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "test_item.h"

namespace sum_tree::testing {

inline std::vector<int64_t> values_of(const Tree& tree) {
  std::vector<int64_t> values;
  auto cursor = tree.cursor<ItemCount>();
  while (const Value* item = cursor.next_item()) values.push_back(item->value);
  return values;
}

inline std::vector<int64_t> iota_values(int64_t from, int64_t to) {
  std::vector<int64_t> values;
  for (int64_t v = from; v < to; ++v) values.push_back(v);
  return values;
}

inline std::vector<Value> items_of(const std::vector<int64_t>& values) {
  std::vector<Value> items;
  for (int64_t v : values) items.push_back({v});
  return items;
}

// Empty when the tree is well formed: no node above 12 entries, every leaf at
// the same depth, heights consistent, every cached summary equal to the
// combination of what is below it.
inline std::string structure_fault(const Tree& tree) {
  std::string fault;
  std::optional<size_t> leaf_depth;
  tree.for_each_node([&](const Tree::Node& node, size_t depth) {
    if (!fault.empty()) return;
    if (node.entry_count() > kMaxEntries) fault = fmt::format("node with {} entries", node.entry_count());
    if (node.is_leaf()) {
      if (leaf_depth && *leaf_depth != depth) fault = "leaves at different depths";
      leaf_depth = depth;
      if (node.items.size() != node.item_summaries.size()) fault = "item summaries out of step";
      for (size_t i = 0; i < node.items.size(); ++i) {
        if (!(node.items[i].summarize() == node.item_summaries[i])) fault = "stale item summary";
      }
    } else {
      if (node.children.empty()) fault = "internal node without children";
      for (size_t i = 0; i < node.children.size(); ++i) {
        if (node.children[i].height() + 1 != node.height) fault = "child height mismatch";
        if (!(node.children[i].summary() == node.child_summaries[i])) fault = "stale child summary";
      }
    }
    ValueSummary total;
    for (const auto& entry : node.entry_summaries()) total.combine(entry);
    if (!(total == node.summary)) fault = "stale node total";
  });
  return fault;
}

}  // namespace sum_tree::testing
