#include "sum_tree/sum_tree.h"

#include <gtest/gtest.h>

#include "tree_check.h"

namespace sum_tree::testing {
namespace {

TEST(SumTreeTest, EmptyTreeHasZeroSummary) {
  Tree tree;
  EXPECT_TRUE(tree.is_empty());
  EXPECT_EQ(tree.summary(), ValueSummary::zero());
  EXPECT_TRUE(Tree::from_items(std::vector<Value>{}).is_empty());
}

TEST(SumTreeTest, FromItemsBuildsFullLeavesAndParents) {
  Tree tree = Tree::from_items(items_of(iota_values(0, 30)));
  EXPECT_EQ(tree.height(), 1);
  ASSERT_EQ(tree.root().children.size(), 3u);
  EXPECT_EQ(tree.root().children[0].root().items.size(), 12u);
  EXPECT_EQ(tree.root().children[2].root().items.size(), 6u);
  EXPECT_EQ(tree.summary().count, 30u);
  EXPECT_EQ(tree.summary().last, 29);
  EXPECT_EQ(values_of(tree), iota_values(0, 30));
}

TEST(SumTreeTest, AppendToEmptySharesTheOtherTree) {
  Tree other = Tree::from_items(items_of({1, 2, 3}));
  Tree tree;
  tree.append(other);
  EXPECT_EQ(&tree.root(), &other.root());

  Tree before = tree;
  tree.append(Tree());
  EXPECT_EQ(&tree.root(), &before.root());
}

TEST(SumTreeTest, ThirteenSingleAppendsSplitSevenAndSix) {
  Tree tree;
  for (int64_t v = 0; v < 13; ++v) tree.append(Tree::from_items(items_of({v})));
  EXPECT_EQ(tree.height(), 1);
  ASSERT_EQ(tree.root().children.size(), 2u);
  EXPECT_EQ(tree.root().children[0].root().items.size(), 7u);
  EXPECT_EQ(tree.root().children[1].root().items.size(), 6u);
  EXPECT_EQ(values_of(tree), iota_values(0, 13));
  EXPECT_EQ(structure_fault(tree), "");
}

TEST(SumTreeTest, MergingFiveIntoTwelveLeavesNineAndEight) {
  Tree tree = Tree::from_items(items_of(iota_values(0, 5)));
  tree.append(Tree::from_items(items_of(iota_values(5, 29))));
  ASSERT_EQ(tree.height(), 1);
  ASSERT_EQ(tree.root().children.size(), 3u);
  EXPECT_EQ(tree.root().children[0].root().items.size(), 9u);
  EXPECT_EQ(tree.root().children[1].root().items.size(), 8u);
  EXPECT_EQ(values_of(tree), iota_values(0, 29));
  EXPECT_EQ(structure_fault(tree), "");
}

TEST(SumTreeTest, AppendingTallTreeAfterSmallOneStaysBalanced) {
  for (int64_t small : {1, 5, 6, 12, 40}) {
    for (int64_t tall : {13, 144, 1729, 20000}) {
      Tree tree = Tree::from_items(items_of(iota_values(0, small)));
      tree.append(Tree::from_items(items_of(iota_values(small, small + tall))));
      EXPECT_EQ(structure_fault(tree), "") << small << " + " << tall;
      EXPECT_EQ(values_of(tree), iota_values(0, small + tall)) << small << " + " << tall;
      EXPECT_EQ(tree.summary().last, small + tall - 1);
    }
  }
}

TEST(SumTreeTest, WritingASharedTreeLeavesTheOtherHolderUnchanged) {
  Tree original = Tree::from_items(items_of(iota_values(0, 50)));
  Tree copy = original;
  copy.append(Tree::from_items(items_of({99})));
  copy.append(copy);
  EXPECT_EQ(values_of(original), iota_values(0, 50));
  EXPECT_EQ(copy.summary().count, 102u);
  EXPECT_EQ(structure_fault(copy), "");
}

TEST(SumTreeTest, FindReturnsTheItemContainingTheTarget) {
  Tree tree = Tree::from_items(items_of({10, 20, 30}));
  auto found = tree.find<Sum>(Sum{10}, SeekBias::Pass);
  ASSERT_NE(found.item, nullptr);
  EXPECT_EQ(found.item->value, 20);
  EXPECT_EQ(found.start.sum, 10);
  EXPECT_EQ(found.end.sum, 30);

  found = tree.find<Sum>(Sum{10}, SeekBias::Stay);
  ASSERT_NE(found.item, nullptr);
  EXPECT_EQ(found.item->value, 10);

  for (int64_t beyond : {60, 61}) {
    found = tree.find<Sum>(Sum{beyond}, SeekBias::Pass);
    EXPECT_EQ(found.item, nullptr);
    EXPECT_EQ(found.start.sum, 60);
    EXPECT_EQ(found.end.sum, 60);
  }
}

}  // namespace
}  // namespace sum_tree::testing
