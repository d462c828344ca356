#include "sum_tree/sum_tree.h"

#include <gtest/gtest.h>

#include "tree_check.h"

namespace sum_tree::testing {
namespace {

Tree numbered(int64_t n) { return Tree::from_items(items_of(iota_values(0, n))); }

TEST(CursorTest, NewCursorIsExhaustedOnlyOnAnEmptyTree) {
  Tree empty;
  EXPECT_TRUE(empty.cursor<ItemCount>().exhausted());
  Tree tree = numbered(3);
  EXPECT_FALSE(tree.cursor<ItemCount>().exhausted());
}

TEST(CursorTest, SeekCountWithPassLandsOnThatItem) {
  Tree tree = numbered(100);
  auto cursor = tree.cursor<ItemCount>();
  for (uint64_t k : {0u, 1u, 11u, 12u, 13u, 99u}) {
    cursor.seek(ItemCount{k}, SeekBias::Pass);
    ASSERT_NE(cursor.current_item(), nullptr);
    EXPECT_EQ(cursor.current_item()->value, static_cast<int64_t>(k));
    EXPECT_EQ(cursor.position().count, k);
  }
  cursor.seek(ItemCount{100}, SeekBias::Pass);
  EXPECT_TRUE(cursor.exhausted());
  EXPECT_EQ(cursor.current_item(), nullptr);
  EXPECT_EQ(cursor.position().count, 100u);
}

TEST(CursorTest, SeekCountWithStayLandsOnThePreviousItem) {
  Tree tree = numbered(100);
  auto cursor = tree.cursor<ItemCount>();
  for (uint64_t k : {1u, 12u, 13u, 100u}) {
    EXPECT_TRUE(cursor.seek(ItemCount{k}, SeekBias::Stay));
    ASSERT_NE(cursor.current_item(), nullptr);
    EXPECT_EQ(cursor.current_item()->value, static_cast<int64_t>(k) - 1);
  }
}

TEST(CursorTest, TakeRestAfterPositioningReturnsTheTail) {
  Tree tree = numbered(200);
  auto cursor = tree.cursor<ItemCount>();
  cursor.seek(ItemCount{37}, SeekBias::Pass);
  Tree rest = cursor.take_rest();
  EXPECT_EQ(values_of(rest), iota_values(37, 200));
  EXPECT_EQ(structure_fault(rest), "");
  EXPECT_TRUE(cursor.take_rest().is_empty());
}

TEST(CursorTest, SliceAndSumUntilCoverWhatWasPassed) {
  Tree tree = numbered(300);
  auto cursor = tree.cursor<ItemCount>();
  cursor.seek(ItemCount{10}, SeekBias::Pass);
  Tree middle = cursor.slice(ItemCount{250}, SeekBias::Pass);
  EXPECT_EQ(values_of(middle), iota_values(10, 250));
  EXPECT_EQ(structure_fault(middle), "");
  ValueSummary tail = cursor.sum_until(End{}, SeekBias::Pass);
  EXPECT_EQ(tail.count, 50u);
  EXPECT_EQ(tail.last, 299);
}

TEST(CursorTest, SliceSharesWholeSubtrees) {
  Tree tree = numbered(2000);
  auto cursor = tree.cursor<ItemCount>();
  Tree head = cursor.slice(ItemCount{1000}, SeekBias::Pass);
  auto first_leaf = [](const Tree& of) {
    const Tree::Node* node = &of.root();
    while (!node->is_leaf()) node = &node->children.front().root();
    return node;
  };
  EXPECT_EQ(first_leaf(head), first_leaf(tree));
  EXPECT_EQ(values_of(head), iota_values(0, 1000));
}

TEST(CursorTest, NextAndPrevWalkBothWays) {
  Tree tree = numbered(30);
  auto cursor = tree.cursor<ItemCount>();
  cursor.prev();
  ASSERT_NE(cursor.current_item(), nullptr);
  EXPECT_EQ(cursor.current_item()->value, 29);
  EXPECT_EQ(cursor.position().count, 29u);
  for (int64_t v = 28; v >= 0; --v) {
    cursor.prev();
    ASSERT_NE(cursor.current_item(), nullptr);
    EXPECT_EQ(cursor.current_item()->value, v);
    EXPECT_EQ(cursor.position().count, static_cast<uint64_t>(v));
  }
  cursor.prev();
  EXPECT_EQ(cursor.current_item(), nullptr);
  cursor.next();
  ASSERT_NE(cursor.current_item(), nullptr);
  EXPECT_EQ(cursor.current_item()->value, 0);
  for (int64_t v = 1; v < 30; ++v) {
    cursor.next();
    EXPECT_EQ(cursor.current_item()->value, v);
    EXPECT_EQ(cursor.position().count, static_cast<uint64_t>(v));
  }
  cursor.next();
  EXPECT_TRUE(cursor.exhausted());
  EXPECT_EQ(cursor.position().count, 30u);
  cursor.prev();
  EXPECT_EQ(cursor.current_item()->value, 29);
}

TEST(CursorTest, SearchForwardSkipsSubtreesThatFailThePredicate) {
  std::vector<int64_t> values(500, 0);
  values[7] = 1;
  values[401] = 1;
  Tree tree = Tree::from_items(items_of(values));
  auto cursor = tree.cursor<ItemCount>();
  auto has_one = [](const ValueSummary& summary) { return summary.sum > 0; };
  cursor.search_forward(has_one);
  EXPECT_EQ(cursor.position().count, 7u);
  cursor.search_forward(has_one);
  EXPECT_EQ(cursor.position().count, 401u);
  cursor.search_backward(has_one);
  EXPECT_EQ(cursor.position().count, 7u);
  cursor.search_forward(has_one);
  cursor.search_forward(has_one);
  EXPECT_TRUE(cursor.exhausted());
}

TEST(CursorDeathTest, SeekingBackwardIsFatal) {
  Tree tree = numbered(10);
  auto cursor = tree.cursor<ItemCount>();
  cursor.seek(ItemCount{5}, SeekBias::Pass);
  EXPECT_DEATH(cursor.seek_onward(ItemCount{2}, SeekBias::Pass), "cannot seek backward");
}

TEST(CursorDeathTest, CurrentItemBeforePositioningIsFatal) {
  Tree tree = numbered(10);
  auto cursor = tree.cursor<ItemCount>();
  EXPECT_DEATH(cursor.current_item(), "Must call `seek`, `next` or `prev` before calling this method");
}

}  // namespace
}  // namespace sum_tree::testing
