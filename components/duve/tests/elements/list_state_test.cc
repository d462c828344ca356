// ListState on its own: summaries, seek targets, and the anchor's upkeep
// through splices and jumps, with no window involved.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "duve/elements/list_state.h"

namespace duve {
namespace {

using sum_tree::SeekBias;

TEST(ListItemSummaryTest, CountsMeasuredAndUnmeasuredItems) {
  ListItemTree tree = ListItemTree::from_items(std::vector<ListItem>{
      ListItem::sized({px(10), px(20)}), ListItem::unsized(Size<Pixels>{px(10), px(30)}), ListItem::unsized()});
  const ListItemSummary& summary = tree.summary();
  EXPECT_EQ(summary.count, 3u);
  EXPECT_EQ(summary.rendered_count, 1u);
  EXPECT_EQ(summary.unrendered_count, 2u);
  EXPECT_EQ(summary.height, px(50));
}

TEST(ListItemSummaryTest, HeightComparesByTheTotalOrderOfFloats) {
  ListItemSummary zero_height{1, 1, 0, px(0.0f)};
  EXPECT_TRUE(Height{px(-0.0f)}.cmp(zero_height) < 0);
  EXPECT_TRUE(Height{px(0.0f)}.cmp(zero_height) == 0);
  ListItemSummary tall{1, 1, 0, px(1e30f)};
  EXPECT_TRUE(Height{px(std::numeric_limits<float>::quiet_NaN())}.cmp(tall) > 0);
  EXPECT_TRUE(Height{px(-std::numeric_limits<float>::quiet_NaN())}.cmp(ListItemSummary{1, 1, 0, px(-1e30f)}) < 0);
}

TEST(ListItemSummaryTest, SeekingHeightZeroPassesLeadingZeroHeightItems) {
  ListItemTree tree = ListItemTree::from_items(
      std::vector<ListItem>{ListItem::unsized(), ListItem::unsized(), ListItem::sized({px(1), px(40)})});
  auto cursor = tree.cursor<ListItemSummary>();
  cursor.seek(Height{px(0)}, SeekBias::Pass);
  EXPECT_EQ(cursor.position().count, 2u);
}

TEST(ListStateTest, SpliceMovesTheAnchorWithItsItems) {
  struct Case {
    ListOffset anchor;
    uint64_t start, end, count;
    ListOffset expected;
  };
  const Case cases[] = {
      {{5, px(12.5)}, 0, 0, 3, {8, px(12.5)}},  // inserted above
      {{4, px(7)}, 2, 6, 1, {2, px(0)}},        // its item removed
      {{9, px(7)}, 2, 6, 1, {6, px(7)}},        // removed above
      {{1, px(7)}, 2, 6, 1, {1, px(7)}},        // changed below
      {{6, px(3)}, 2, 6, 0, {2, px(3)}},        // at the end of the removed range
  };
  for (const Case& c : cases) {
    ListState state(20, ListAnchor::Top, px(0));
    state.jump_to(c.anchor);
    state.splice(c.start, c.end, c.count);
    EXPECT_EQ(state.scroll_anchor(), c.expected) << fmt::format("{}", c.anchor);
    EXPECT_EQ(state.item_count(), 20 - (c.end - c.start) + c.count);
  }
}

TEST(ListStateTest, BottomListWithoutAnchorFollowsItsEnd) {
  ListState state(7, ListAnchor::Bottom, px(0));
  EXPECT_EQ(state.logical_scroll_top(), (ListOffset{7, px(0)}));
  for (uint64_t ix = 0; ix < 7; ++ix) EXPECT_FALSE(state.bounds_for_item(ix).has_value());
  state.splice(7, 7, 2);
  EXPECT_EQ(state.logical_scroll_top(), (ListOffset{9, px(0)}));
}

TEST(ListStateTest, JumpPastTheEndClampsAndScrollByZeroChangesNothing) {
  ListState state(5, ListAnchor::Top, px(0));
  state.scroll_by(px(0));
  EXPECT_FALSE(state.scroll_anchor().has_value());
  state.jump_to({12, px(30)});
  EXPECT_EQ(state.scroll_anchor(), (ListOffset{5, px(0)}));
}

TEST(ListStateTest, ResetForgetsItemsAndPosition) {
  ListState state(50, ListAnchor::Top, px(0));
  state.jump_to({10, px(4)});
  state.begin_scrollbar_drag();
  state.reset_to_count(3);
  EXPECT_EQ(state.item_count(), 3u);
  EXPECT_FALSE(state.scroll_anchor().has_value());
  EXPECT_EQ(state.item_tree().summary().unrendered_count, 3u);
}

TEST(ListStateTest, RevealingAnItemAboveTheAnchorPutsItOnTop) {
  ListState state(50, ListAnchor::Top, px(0));
  state.jump_to({10, px(4)});
  state.scroll_to_reveal_item(3);
  EXPECT_EQ(state.scroll_anchor(), (ListOffset{3, px(0)}));
}

}  // namespace
}  // namespace duve
