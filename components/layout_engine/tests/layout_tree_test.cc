// The tree's own contract: keys, caches, rounding and the measure callback.
// How boxes are sized and placed is checked against a browser in
// oracle_test.cc.

#include "layout_engine/layout_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace layout_engine {
namespace {

constexpr Size<AvailableSpace> kWindow{AvailableSpace::definite(800), AvailableSpace::definite(600)};

auto no_measure = [](NodeId, std::uint64_t, Size<std::optional<float>>, Size<AvailableSpace>) {
  return Size<float>{0, 0};
};

Style flex_row(float width, float height) {
  Style s;
  s.display = Display::Flex;
  s.size = {Dimension::length(width), Dimension::length(height)};
  return s;
}

Style grow(float factor) {
  Style s;
  s.flex_grow = factor;
  return s;
}

// Counts calls and answers like a line of text: 10 px per character.
struct TextMeasure {
  int calls = 0;
  std::vector<std::uint64_t> contexts;
  std::vector<Size<std::optional<float>>> known;
  std::vector<Size<AvailableSpace>> available;
  Size<float> operator()(NodeId, std::uint64_t context, Size<std::optional<float>> k, Size<AvailableSpace> a) {
    ++calls;
    contexts.push_back(context);
    known.push_back(k);
    available.push_back(a);
    return {static_cast<float>(context) * 10, 20};
  }
};

TEST(LayoutTree, RoundsThirdsWithoutGaps) {
  LayoutTree tree;
  std::vector<NodeId> kids;
  for (int k = 0; k < 3; ++k) kids.push_back(tree.new_leaf(grow(1)));
  Style root = flex_row(100, 10);
  root.padding.left = LengthPercentage::length(0.4f);
  NodeId r = tree.new_with_children(root, kids);
  tree.compute_layout(r, kWindow, no_measure);
  float right = tree.layout(kids[0]).location.x;
  for (NodeId k : kids) {
    const Layout& l = tree.layout(k);
    EXPECT_EQ(l.location.x, right);
    EXPECT_EQ(l.size.width, std::round(l.size.width));
    right = l.location.x + l.size.width;
  }
  EXPECT_EQ(right, 100);
  EXPECT_NEAR(tree.unrounded_layout(kids[1]).size.width, 99.6f / 3, 1e-4);
}

TEST(LayoutTree, RoundingFollowsAbsolutePositions) {
  // Each level is 0.4 px further right: rounding locations one by one would
  // lose the sum.
  LayoutTree tree;
  Style nested;
  nested.padding.left = LengthPercentage::length(0.4f);
  NodeId leaf = tree.new_leaf(Style{});
  NodeId inner = leaf;
  for (int k = 0; k < 5; ++k) inner = tree.new_with_children(nested, {&inner, 1});
  tree.compute_layout(inner, kWindow, no_measure);
  float x = 0;
  for (NodeId n = leaf;; n = *tree.parent(n)) {
    x += tree.layout(n).location.x;
    if (!tree.parent(n)) break;
  }
  EXPECT_EQ(x, 2);  // round(5 * 0.4)
}

TEST(LayoutTree, MeasuredLeafGetsContentSizesAndContext) {
  LayoutTree tree;
  TextMeasure measure;
  Style text;
  text.padding = {LengthPercentage::length(2), LengthPercentage::length(3), LengthPercentage::length(2),
                  LengthPercentage::length(5)};
  NodeId leaf = tree.new_leaf_with_context(text, 7);
  Style root;
  root.size.width = Dimension::length(300);
  NodeId r = tree.new_with_children(root, {&leaf, 1});
  tree.compute_layout(r, kWindow, measure);
  ASSERT_GE(measure.calls, 1);
  EXPECT_EQ(measure.contexts.back(), 7u);
  // The block child is as wide as its parent; the callback sees the content box.
  EXPECT_EQ(measure.known.back().width, 292);
  EXPECT_FALSE(measure.known.back().height.has_value());
  EXPECT_EQ(tree.layout(leaf).size, (Size<float>{300, 24}));
}

TEST(LayoutTree, LeafWithoutContextHasNoContent) {
  LayoutTree tree;
  TextMeasure measure;
  Style padded;
  padded.padding.top = LengthPercentage::length(4);
  NodeId leaf = tree.new_leaf(padded);
  Style root = flex_row(50, 50);
  root.align_items = AlignItems::FlexStart;
  NodeId r = tree.new_with_children(root, {&leaf, 1});
  tree.compute_layout(r, kWindow, measure);
  EXPECT_EQ(measure.calls, 0);
  EXPECT_EQ(tree.layout(leaf).size, (Size<float>{0, 4}));
}

TEST(LayoutTree, UnchangedTreeReusesCaches) {
  LayoutTree tree;
  TextMeasure measure;
  std::vector<NodeId> rows;
  for (std::uint64_t k = 1; k <= 20; ++k) {
    NodeId text = tree.new_leaf_with_context(Style{}, k);
    Style row;
    row.display = Display::Flex;
    rows.push_back(tree.new_with_children(row, {&text, 1}));
  }
  Style column;
  column.display = Display::Flex;
  column.flex_direction = FlexDirection::Column;
  NodeId r = tree.new_with_children(column, rows);
  tree.compute_layout(r, kWindow, measure);
  const int first = measure.calls;
  const Layout before = tree.layout(rows[7]);
  tree.compute_layout(r, kWindow, measure);
  EXPECT_EQ(measure.calls, first);
  EXPECT_EQ(tree.layout(rows[7]), before);
}

TEST(LayoutTree, DirtyLeafIsMeasuredAgainAndMovesItsSiblings) {
  LayoutTree tree;
  int width = 40;
  int calls = 0;
  auto measure = [&](NodeId, std::uint64_t, Size<std::optional<float>>, Size<AvailableSpace>) {
    ++calls;
    return Size<float>{static_cast<float>(width), 10};
  };
  NodeId text = tree.new_leaf_with_context(Style{}, 0);
  NodeId after = tree.new_leaf(flex_row(5, 5));
  NodeId kids[] = {text, after};
  Style row;
  row.display = Display::Flex;
  NodeId r = tree.new_with_children(row, kids);
  tree.compute_layout(r, kWindow, measure);
  EXPECT_EQ(tree.layout(after).location.x, 40);

  width = 70;
  tree.compute_layout(r, kWindow, measure);
  EXPECT_EQ(tree.layout(after).location.x, 40) << "not dirty: the cached size stays";
  const int before = calls;
  tree.mark_dirty(text);
  tree.compute_layout(r, kWindow, measure);
  EXPECT_GT(calls, before);
  EXPECT_EQ(tree.layout(after).location.x, 70);
}

TEST(LayoutTree, SetStyleRelaysOut) {
  LayoutTree tree;
  NodeId a = tree.new_leaf(grow(1));
  NodeId b = tree.new_leaf(grow(1));
  NodeId kids[] = {a, b};
  NodeId r = tree.new_with_children(flex_row(90, 10), kids);
  tree.compute_layout(r, kWindow, no_measure);
  EXPECT_EQ(tree.layout(b).location.x, 45);
  tree.set_style(a, grow(2));
  tree.compute_layout(r, kWindow, no_measure);
  EXPECT_EQ(tree.layout(b).location.x, 60);
  tree.set_children(r, {&b, 1});
  tree.compute_layout(r, kWindow, no_measure);
  EXPECT_EQ(tree.layout(b).location.x, 0);
  EXPECT_FALSE(tree.parent(a).has_value());
}

TEST(LayoutTree, DisplayNoneZeroesTheSubtree) {
  LayoutTree tree;
  NodeId inner = tree.new_leaf(flex_row(30, 30));
  Style none;
  none.display = Display::None;
  none.size = {Dimension::length(50), Dimension::length(50)};
  NodeId hidden = tree.new_with_children(none, {&inner, 1});
  NodeId shown = tree.new_leaf(flex_row(20, 20));
  NodeId kids[] = {hidden, shown};
  NodeId r = tree.new_with_children(Style{}, kids);
  tree.compute_layout(r, kWindow, no_measure);
  EXPECT_EQ(tree.layout(hidden), Layout{});
  EXPECT_EQ(tree.layout(inner), Layout{});
  EXPECT_EQ(tree.layout(shown).location.y, 0);
}

TEST(LayoutTree, RootUnderContentConstraints) {
  LayoutTree tree;
  TextMeasure measure;
  NodeId word = tree.new_leaf_with_context(Style{}, 12);
  NodeId r = tree.new_with_children(Style{}, {&word, 1});
  tree.compute_layout(r, {AvailableSpace::max_content(), AvailableSpace::max_content()}, measure);
  EXPECT_EQ(tree.layout(r).size, (Size<float>{120, 20}));
  // Sized at its max-content width first, then laid out at that width.
  EXPECT_EQ(measure.available.front().width, AvailableSpace::max_content());
  EXPECT_EQ(measure.known.back().width, 120);
}

TEST(LayoutTree, ClearInvalidatesIdsAndReusesSlots) {
  LayoutTree tree;
  NodeId old = tree.new_leaf(Style{});
  tree.clear();
  EXPECT_FALSE(tree.contains(old));
  EXPECT_EQ(tree.node_count(), 0u);
  NodeId fresh = tree.new_leaf(flex_row(3, 4));
  EXPECT_EQ(fresh.index, old.index);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(NodeId::from_bits(fresh.to_bits()), fresh);
  tree.compute_layout(fresh, kWindow, no_measure);
  EXPECT_EQ(tree.layout(fresh).size, (Size<float>{3, 4}));
}

TEST(LayoutTreeDeathTest, StaleIdsAreFatal) {
  LayoutTree tree;
  NodeId old = tree.new_leaf(Style{});
  tree.clear();
  EXPECT_DEATH(tree.layout(old), "stale or unknown layout node");
  EXPECT_DEATH(tree.new_with_children(Style{}, {&old, 1}), "stale or unknown layout node");
  EXPECT_DEATH(tree.compute_layout(old, kWindow, no_measure), "stale or unknown layout node");
}

TEST(LayoutTreeDeathTest, ChildWithTwoParentsIsFatal) {
  LayoutTree tree;
  NodeId child = tree.new_leaf(Style{});
  tree.new_with_children(Style{}, {&child, 1});
  EXPECT_DEATH(tree.new_with_children(Style{}, {&child, 1}), "layout node already has a parent");
}

}  // namespace
}  // namespace layout_engine
