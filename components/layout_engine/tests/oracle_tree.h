#pragma once
// Builds engine trees from the oracle fixture's JSON form (see
// tools/layout-oracle) and measures its text-like leaves the way the browser
// flows their boxes.

#include <string>
#include <vector>

#include "layout_engine/layout_tree.h"
#include "util/json.h"

namespace layout_engine::testing {

struct OracleTree {
  LayoutTree tree;
  NodeId root;
  std::vector<NodeId> preorder;
  // Per node index: count, width and height of the leaf's boxes.
  std::vector<std::array<float, 3>> measures;
};

Style style_from_json(const util::Json& style);
void build_oracle_tree(const util::Json& root, OracleTree& out);
// Lays the tree out in `available` with rounding, measuring leaves.
void layout_oracle_tree(OracleTree& t, Size<AvailableSpace> available);
// Size of `count` boxes of `w` x `h` flowing into rows.
Size<float> measure_flow(const std::array<float, 3>& boxes, Size<std::optional<float>> known,
                         Size<AvailableSpace> available);

}  // namespace layout_engine::testing
