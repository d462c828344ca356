// The List element driven as a user would: frames drawn by the test
// platform, wheel events over the window, owners splicing and remeasuring.

#include <gtest/gtest.h>

#include "elements/list_fixture.h"

namespace duve::testing {
namespace {

std::vector<float> uniform(size_t count, float height) { return std::vector<float>(count, height); }

TEST(ListElementTest, RendersOnlyTheVisibleItemsWithoutOverscan) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 0);
  list.frame();
  EXPECT_EQ(list.rendered, range_of(0, 8));
  EXPECT_EQ(list.placed_top(0), 0.0f);
  EXPECT_EQ(list.placed_top(7), 350.0f);
  EXPECT_EQ(list.state.item_tree().summary().rendered_count, 8u);
}

TEST(ListElementTest, MeasuredItemsInTheOverscanBandAreNotRenderedAgain) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 200);
  // The window's first frame: 8 visible, 4 measured below.
  EXPECT_EQ(list.rendered, range_of(0, 12));
  EXPECT_EQ(list.placed.size(), 8u);
  list.frame();
  EXPECT_EQ(list.rendered, range_of(0, 8));
  // A width change drops every measurement.
  list.window().simulate_resize({px(301), px(400)});
  list.frame();
  EXPECT_EQ(list.rendered, range_of(0, 12));
  // A height change alone keeps them: only the visible items and the
  // unmeasured one the band now reaches render.
  list.window().simulate_resize({px(301), px(450)});
  list.frame();
  std::vector<uint64_t> expected = range_of(0, 9);
  expected.push_back(12);
  EXPECT_EQ(list.rendered, expected);
}

TEST(ListElementTest, EstimatesStandInForRemeasuredItemsBelowTheView) {
  ListHarness list(uniform(30, 50), ListAnchor::Top, 400);
  list.frame();
  list.heights.assign(30, 80);
  list.state.remeasure();
  list.frame();
  // Visible items render at their new height; those below keep their old
  // height as an estimate and stay unmeasured.
  EXPECT_EQ(list.rendered, range_of(0, 5));
  ListItemSummary summary = list.state.item_tree().summary();
  EXPECT_EQ(summary.rendered_count, 5u);
  EXPECT_EQ(summary.height, px(5 * 80 + 11 * 50));
}

TEST(ListElementTest, WheelScrollsFromThePaintedAnchor) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 100);
  list.frame();
  list.wheel_lines(-3);  // 60 px down
  EXPECT_EQ(list.state.logical_scroll_top(), (ListOffset{1, px(10)}));
  list.frame(/*force=*/false);  // the wheel notified the view
  EXPECT_EQ(list.placed_top(1), -10.0f);
  EXPECT_EQ(list.placed.size(), 9u);
  // Positive wheel y moves the view back toward the top, and stops there.
  list.wheel_lines(10);
  list.frame();
  EXPECT_EQ(list.state.logical_scroll_top(), (ListOffset{0, px(0)}));
  EXPECT_EQ(list.placed_top(0), 0.0f);
}

TEST(ListElementTest, WheelEventsBetweenFramesCoalesce) {
  struct Case {
    const char* name;
    std::vector<ScrollDelta> events;
    float expected_change;
  };
  const Case cases[] = {
      {"lines add up", {ScrollDelta::in_lines({0, 3}), ScrollDelta::in_lines({0, 3})}, -120},
      {"a reversal starts over", {ScrollDelta::in_lines({0, 3}), ScrollDelta::in_lines({0, -1})}, 20},
      {"another kind starts over", {ScrollDelta::in_lines({0, 3}), ScrollDelta::in_pixels({px(0), px(10)})}, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListHarness list(uniform(100, 50), ListAnchor::Top, 1000);
    list.state.jump_to({20, px(0)});
    list.frame();
    EXPECT_EQ(list.scroll_top(), 1000.0f);
    for (const ScrollDelta& delta : c.events) list.window().simulate_scroll({px(150), px(200)}, delta);
    EXPECT_EQ(list.scroll_top(), 1000 + c.expected_change);
  }
}

TEST(ListElementTest, WheelOverAnElementCoveringTheListStillScrollsIt) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 100, {.cover = true});
  list.frame();
  list.wheel_pixels(-75);
  EXPECT_EQ(list.scroll_top(), 75.0f);
}

TEST(ListElementTest, WheelAfterResetDoesNothingUntilTheNextFrame) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 100);
  list.frame();
  list.state.reset_to_count(100);
  list.wheel_lines(-3);
  EXPECT_FALSE(list.state.scroll_anchor().has_value());
  list.frame();
  list.wheel_lines(-3);
  EXPECT_EQ(list.scroll_top(), 60.0f);
}

TEST(ListElementTest, ScrollListenerHearsTheVisibleRangeOfThePaintedFrame) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 100);
  std::vector<ListScrolled> events;
  list.state.set_scroll_listener([&](const ListScrolled& e, Window&, App&) { events.push_back(e); });
  list.frame();
  list.wheel_lines(-3);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].visible_items, (ListRange{0, 8}));
  EXPECT_EQ(events[0].total_items, 100u);
  EXPECT_TRUE(events[0].explicitly_scrolled);
}

TEST(ListElementTest, ShortBottomListDrawsAgainstTheBottomEdgeAndFollowsAppends) {
  ListHarness list(uniform(3, 50), ListAnchor::Bottom, 0);
  list.frame();
  EXPECT_EQ(list.placed_top(0), 250.0f);
  EXPECT_EQ(list.placed_top(2), 350.0f);
  EXPECT_FALSE(list.state.scroll_anchor().has_value());

  list.heights.push_back(50);
  list.state.splice(3, 3, 1);
  list.frame();
  EXPECT_EQ(list.placed_top(3), 350.0f);
  EXPECT_EQ(list.placed_top(0), 200.0f);
}

TEST(ListElementTest, LongBottomListStartsAtItsEndAndScrollingToTheEndFollowsAgain) {
  ListHarness list(uniform(100, 50), ListAnchor::Bottom, 100);
  list.frame();
  EXPECT_EQ(list.placed_top(99), 350.0f);
  EXPECT_EQ(list.placed.size(), 8u);
  EXPECT_EQ(list.placed_top(92), 0.0f);
  list.wheel_lines(5);
  EXPECT_TRUE(list.state.scroll_anchor().has_value());
  list.frame();
  list.wheel_lines(-50);
  EXPECT_FALSE(list.state.scroll_anchor().has_value());
}

TEST(ListElementTest, ShortTopListIsNotPushedDown) {
  ListHarness list(uniform(3, 50), ListAnchor::Top, 0);
  list.frame();
  EXPECT_EQ(list.placed_top(0), 0.0f);
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{0, px(0)}));
}

TEST(ListElementTest, SpliceAboveTheViewKeepsTheVisibleItemsInPlace) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 0);
  list.state.jump_to({50, px(10)});
  list.frame();
  EXPECT_EQ(list.placed_top(50), -10.0f);

  list.heights.erase(list.heights.begin() + 10, list.heights.begin() + 20);
  list.heights.insert(list.heights.begin() + 10, 3, 70.0f);
  list.state.splice(10, 20, 3);
  list.frame();
  EXPECT_EQ(list.state.logical_scroll_top(), (ListOffset{43, px(10)}));
  EXPECT_EQ(list.placed_top(43), -10.0f);

  // Removing the anchor's own item moves the view to where it stood.
  list.state.splice(40, 45, 0);
  list.frame();
  EXPECT_EQ(list.state.logical_scroll_top(), (ListOffset{40, px(0)}));
}

TEST(ListElementTest, RemeasureKeepsTheRelativePlaceInsideTheAnchorItem) {
  ListHarness list(uniform(20, 200), ListAnchor::Top, 0);
  list.state.jump_to({2, px(50)});
  list.frame();
  list.heights[2] = 400;
  list.state.remeasure_items(2, 3);
  list.frame();
  EXPECT_EQ(list.state.logical_scroll_top(), (ListOffset{2, px(100)}));
  EXPECT_EQ(list.placed_top(2), -100.0f);
}

TEST(ListElementTest, ScrollOperationsOverMeasuredItems) {
  ListHarness list(uniform(20, 50), ListAnchor::Top, 1000);
  list.frame();  // every item is measured: 1000 px of content
  list.state.jump_to({0, px(30)});
  list.state.scroll_by(px(-1000));
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{0, px(0)}));
  list.state.scroll_by(px(130));
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{2, px(30)}));

  list.state.set_offset_from_scrollbar({px(0), px(-40)});
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{0, px(40)}));
  list.state.set_offset_from_scrollbar({px(0), px(-900)});
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{12, px(0)}));
  EXPECT_EQ(list.state.max_scrollbar_offset(), (Point<Pixels>{px(0), px(600)}));

  list.state.jump_to({0, px(0)});
  list.state.scroll_to_reveal_item(12);  // bottom 650 at the view's bottom
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{4, px(50)}));
  list.frame();
  auto bounds = list.state.bounds_for_item(12);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->origin.y, px(350));
  EXPECT_EQ(bounds->size.height, px(50));
}

TEST(ListElementTest, ScrollbarRangeStaysFixedDuringADrag) {
  ListHarness list(uniform(20, 50), ListAnchor::Top, 1000);
  list.frame();
  list.state.jump_to({12, px(0)});  // item 19 is the last visible one
  list.frame();
  Point<Pixels> before = list.state.scroll_px_offset_for_scrollbar();
  list.state.begin_scrollbar_drag();
  list.heights[19] = 150;
  list.state.remeasure_items(19, 20);
  list.frame();
  EXPECT_EQ(list.state.scroll_px_offset_for_scrollbar().y, before.y + px(100));
  EXPECT_EQ(list.state.max_scrollbar_offset(), (Point<Pixels>{px(0), px(600)}));
  list.state.end_scrollbar_drag();
  EXPECT_EQ(list.state.max_scrollbar_offset(), (Point<Pixels>{px(0), px(700)}));
}

TEST(ListElementTest, ScrollbarToTheEndOfABottomListFollowsTheEndAgain) {
  ListHarness list(uniform(20, 50), ListAnchor::Bottom, 1000);
  list.frame();
  list.state.set_offset_from_scrollbar({px(0), px(-40)});
  EXPECT_TRUE(list.state.scroll_anchor().has_value());
  list.state.set_offset_from_scrollbar({px(0), px(-900)});
  EXPECT_FALSE(list.state.scroll_anchor().has_value());
}

TEST(ListElementTest, FittedListTakesTheHeightOfItsItemsUpToTheSpaceOffered) {
  struct Case {
    size_t items;
    ListAnchor anchor;
    float height;
    std::optional<ListOffset> anchor_after;
  };
  const Case cases[] = {
      {0, ListAnchor::Top, 0, ListOffset{0, px(0)}},
      {0, ListAnchor::Bottom, 0, std::nullopt},
      {3, ListAnchor::Top, 150, ListOffset{0, px(0)}},
      {30, ListAnchor::Top, 400, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    ListHarness list(uniform(c.items, 50), c.anchor, 500, {.sizing = ListSizing::FitItems});
    list.frame();
    EXPECT_EQ(list.state.viewport_bounds().size.height, px(c.height));
    EXPECT_EQ(list.state.scroll_anchor(), c.anchor_after);
  }
}

TEST(ListElementTest, PaddingInsetsTheItems) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 0, {.padding = 10});
  list.frame();
  EXPECT_EQ(list.placed_top(0), 10.0f);
  EXPECT_EQ(list.placed.at(0).origin.x, px(10));
  EXPECT_EQ(list.rendered, range_of(0, 8));  // 10 + 8 × 50 reaches past 400
}

TEST(ListElementDeathTest, UsingTheStateFromItsOwnListenerIsFatal) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 100);
  list.state.set_scroll_listener([&](const ListScrolled&, Window&, App&) { (void)list.state.item_count(); });
  list.frame();
  EXPECT_DEATH(list.wheel_lines(-3), "already borrowed");
}

}  // namespace
}  // namespace duve::testing
