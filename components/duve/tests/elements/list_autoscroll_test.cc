// Items that ask the window to scroll a rectangle into view: the list lays
// out again within the same frame from the corrected position, and the
// discarded pass leaves nothing behind in the frame.

#include <gtest/gtest.h>

#include "elements/list_fixture.h"

namespace duve::testing {
namespace {

std::vector<float> uniform(size_t count, float height) { return std::vector<float>(count, height); }

Bounds<Pixels> rect(float x, float y, float w, float h) { return {{px(x), px(y)}, {px(w), px(h)}}; }

TEST(ListAutoscrollTest, RectangleAboveTheTopLandsAtTheTopEdgePlusPadding) {
  struct Case {
    const char* name;
    float padding;
    float item_9_height;
    ListOffset corrected;
  };
  const Case cases[] = {
      {"inside the item", 0, 50, {10, px(10)}},
      {"at the item's top", 10, 50, {10, px(0)}},
      // The rectangle starts above its own item: the view steps back into
      // item 9, which was never measured and is rendered for its height.
      {"above the item", 20, 80, {9, px(70)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListHarness list(uniform(100, 50), ListAnchor::Top, 0, {.padding = c.padding});
    list.heights[9] = c.item_9_height;
    list.state.jump_to({10, px(40)});
    // Item 10 starts at padding − 40; the rectangle starts 30 px above the
    // list's top.
    float inside = 10 - c.padding;
    list.autoscroll_from[10] = rect(0, inside, 100, 20);
    list.frame();
    EXPECT_EQ(list.state.scroll_anchor(), c.corrected);
    EXPECT_EQ(list.placed_top(10) + inside, c.padding);

    // The rectangle is in view now: the next frame keeps the position.
    list.frame();
    EXPECT_EQ(list.state.scroll_anchor(), c.corrected);
  }
}

TEST(ListAutoscrollTest, RectangleBelowTheBottomLandsAtTheBottomEdgeMinusPadding) {
  struct Case {
    const char* name;
    float padding;
    uint64_t item;
    Bounds<Pixels> inside;
    ListOffset corrected;
  };
  const Case cases[] = {
      // Item 7 spans 350..400; the rectangle reaches 440.
      {"no padding", 0, 7, rect(0, 40, 100, 50), {0, px(40)}},
      // Item 6 spans 310..360; the rectangle reaches 410.
      {"padding", 10, 6, rect(0, 40, 100, 60), {0, px(20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListHarness list(uniform(100, 50), ListAnchor::Top, 0, {.padding = c.padding});
    list.autoscroll_from[c.item] = c.inside;
    list.frame();
    EXPECT_EQ(list.state.scroll_anchor(), c.corrected);
    EXPECT_EQ(list.placed_top(c.item) + c.inside.bottom().value, 400 - c.padding);
  }
}

TEST(ListAutoscrollTest, RectangleTallerThanTheViewShowsItsTopAndStaysPut) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 0);
  list.state.jump_to({10, px(40)});
  list.autoscroll_from[10] = rect(0, 0, 100, 500);
  list.frame();
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{10, px(0)}));
  // Its bottom is still below the view, but showing it would hide the top.
  list.frame();
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{10, px(0)}));
  list.autoscroll_from[10] = rect(0, 0, 100, 400);  // exactly fits
  list.state.jump_to({8, px(0)});
  list.frame();
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{10, px(0)}));
}

TEST(ListAutoscrollTest, RequestsRaisedOutsideTheItemsPrepaintAreDropped) {
  struct Case {
    const char* name;
    std::function<void(ListHarness&)> arrange;
  };
  const Case cases[] = {
      {"while the items are laid out",
       [](ListHarness& list) {
         list.on_render = [](uint64_t ix, Window& window) {
           if (ix == 22) window.request_autoscroll(rect(0, -500, 10, 10));
         };
       }},
      {"before the list prepaints",
       [](ListHarness& list) {
         list.before_list = [](Window& window) { window.request_autoscroll(rect(0, -500, 10, 10)); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListHarness list(uniform(100, 50), ListAnchor::Top, 0);
    list.state.jump_to({20, px(0)});
    c.arrange(list);
    list.frame();
    EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{20, px(0)}));
    EXPECT_EQ(list.placed_top(20), 0.0f);
  }
}

TEST(ListAutoscrollTest, TheDiscardedPassLeavesNoHitboxesFocusOrHandlers) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 0);
  std::map<uint64_t, int> clicks;
  FocusHandle focus = list.f.update([](App& app) { return app.focus_handle(); });
  list.decorate = [&](uint64_t ix, TestBox& box) {
    box.on_click = [&clicks, ix](Window&, App&) { ++clicks[ix]; };
    if (ix == 12) box.focus = focus;
  };
  // The first pass prepaints items 10..13, the focused item 12 among them,
  // until item 13 asks for a rectangle above the view; the corrected pass
  // shows items 4..11.
  list.state.jump_to({10, px(40)});
  list.autoscroll_from[13] = rect(0, -450, 100, 20);
  list.f.update_window(list.handle, [&](Window& window, App& app) { window.focus(focus, app); });
  list.frame();
  ASSERT_EQ(list.state.scroll_anchor(), (ListOffset{4, px(0)}));

  auto frame_facts = [&] {
    return list.f.update_window(list.handle, [&](Window& window, App&) {
      const Frame& frame = window.rendered_frame();
      return std::tuple(frame.hitboxes.size(), frame.focus, frame.dispatch_tree.focusable_node_id(focus.id()),
                        frame.dispatch_tree.len());
    });
  };
  auto [hitboxes, frame_focus, focus_node, nodes] = frame_facts();
  EXPECT_EQ(hitboxes, 9u);  // the list's and its eight items'
  EXPECT_FALSE(frame_focus.has_value());
  EXPECT_FALSE(focus_node.has_value());
  // A frame drawn from the corrected position without a correction
  // registers exactly as much.
  list.autoscroll_from.clear();
  list.frame();
  EXPECT_EQ(frame_facts(), std::tuple(hitboxes, frame_focus, focus_node, nodes));

  // Under y = 5 the first pass had item 4, the corrected one item 3.
  list.autoscroll_from[4] = rect(0, -30, 100, 20);
  list.state.jump_to({4, px(40)});
  list.frame();
  ASSERT_EQ(list.state.scroll_anchor(), (ListOffset{3, px(20)}));
  list.window().simulate_click({px(50), px(5)});
  EXPECT_EQ(clicks, (std::map<uint64_t, int>{{3, 1}}));
}

// A row drawn by its own cached view, with a click handler.
struct Row {
  int renders = 0;
  int clicks = 0;
  AnyElement render(Window&, Context<Row>& cx) {
    ++renders;
    TestBox box(sized(100, 50));
    box.on_click = [self = cx.weak_entity()](Window&, App& app) {
      if (auto row = self.upgrade()) app.update_entity(*row, [](Row& r, Context<Row>&) { ++r.clicks; });
    };
    return into_any_element(std::move(box));
  }
};

TEST(ListAutoscrollTest, CachedViewsInItemsStayWhole) {
  ListHarness list(uniform(20, 50), ListAnchor::Top, 0);
  Entity<Row> row = list.f.update([](App& app) { return app.new_entity<Row>([](Context<Row>&) { return Row{}; }); });
  list.decorate = [&](uint64_t ix, TestBox& box) {
    StyleRefinement size;
    size.size.width = px(100);
    size.size.height = px(50);
    if (ix == 19) box.child(AnyView::from(row).cached(size));
  };
  auto read = [&] { return list.f.update([&](App& app) { return app.read_entity(row); }); };
  // Shifts what the rows register in the frame of the correction.
  bool extra_hitbox = false;
  list.before_list = [&](Window& window) {
    if (extra_hitbox) (void)window.insert_hitbox(rect(0, 0, 1, 1), HitboxMode::Plain);
  };
  list.state.jump_to({12, px(0)});
  list.frame();
  list.frame();
  EXPECT_EQ(read().renders, 1);  // replayed from the previous frame
  // The last row asks to show 10 px below the list's end: the corrected
  // pass cannot scroll further and lays the rows out where they were.
  list.autoscroll_from[19] = rect(0, 0, 100, 60);
  extra_hitbox = true;
  list.frame();
  EXPECT_EQ(list.placed_top(19), 350.0f);
  EXPECT_EQ(read().renders, 2);  // drawn afresh after the discarded pass
  list.window().simulate_click({px(50), px(375)});
  EXPECT_EQ(read().clicks, 1);
}

TEST(ListAutoscrollTest, ARequestNoListTakesDoesNotOutliveItsFrame) {
  ListHarness list(uniform(100, 50), ListAnchor::Top, 0);
  bool request = true;
  std::vector<std::optional<Bounds<Pixels>>> seen;
  list.after_list = [&](Window& window) {
    if (request) window.request_autoscroll(rect(0, -500, 10, 10));
  };
  list.before_list = [&](Window& window) { seen.push_back(window.take_autoscroll_request()); };
  list.state.jump_to({20, px(0)});
  list.frame();
  request = false;
  list.frame();
  EXPECT_EQ(seen, (std::vector<std::optional<Bounds<Pixels>>>{std::nullopt, std::nullopt}));
  EXPECT_EQ(list.state.scroll_anchor(), (ListOffset{20, px(0)}));
}

TEST(WindowAutoscrollTest, KeepsTheLatestRequestUntilTaken) {
  ListHarness list(uniform(1, 50), ListAnchor::Top, 0);
  auto taken = list.f.update_window(list.handle, [](Window& window, App&) {
    window.request_autoscroll(rect(0, 0, 10, 10));
    window.request_autoscroll(rect(0, 20, 10, 10));
    std::optional<Bounds<Pixels>> first = window.take_autoscroll_request();
    return std::pair(first, window.take_autoscroll_request());
  });
  EXPECT_EQ(taken.first, rect(0, 20, 10, 10));
  EXPECT_FALSE(taken.second.has_value());
}

}  // namespace
}  // namespace duve::testing
