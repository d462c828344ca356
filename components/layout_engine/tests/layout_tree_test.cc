#include "layout_engine/layout_tree.h"

#include <gtest/gtest.h>

namespace layout_engine {
namespace {

auto no_measure = [](NodeId, std::uint64_t, Size<std::optional<float>>, Size<AvailableSpace>) { return Size<float>{0, 0}; };

TEST(LayoutTree, SmokeRow) {
  LayoutTree tree;
  Style item;
  item.flex_grow = 1;
  NodeId a = tree.new_leaf(item);
  NodeId b = tree.new_leaf(item);
  Style root;
  root.display = Display::Flex;
  root.size = {Dimension::length(100), Dimension::length(50)};
  NodeId ids[] = {a, b};
  NodeId r = tree.new_with_children(root, ids);
  tree.compute_layout(r, {AvailableSpace::definite(800), AvailableSpace::definite(600)}, no_measure);
  EXPECT_EQ(tree.layout(a).size, (Size<float>{50, 50}));
  EXPECT_EQ(tree.layout(b).location, (Point<float>{50, 0}));
}

}  // namespace
}  // namespace layout_engine
