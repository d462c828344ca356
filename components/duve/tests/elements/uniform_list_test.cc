#include <gtest/gtest.h>

#include <cmath>

#include "duve/elements/uniform_list.h"
#include "elements/element_fixture.h"

namespace duve::testing {
namespace {

TEST(UniformListScroll, VisibleRangeForAnOffset) {
  struct Case {
    float y, top_padding, viewport;
    size_t count;
    UniformListRange range;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 200, 100, {0, 10}},
                                         {-30, 0, 200, 100, {1, 12}},
                                         {0, 0, 100, 100, {0, 5}},
                                         {-30, 0, 100, 100, {1, 7}},
                                         {-1800, 0, 200, 100, {90, 100}},
                                         {0, 0, 200, 3, {0, 3}},
                                         {0, 0, 200, 0, {0, 0}}}) {
    SCOPED_TRACE(::testing::Message() << c.y << " " << c.viewport << " " << c.count);
    EXPECT_EQ(uniform_list_visible_range(px(c.y), px(c.top_padding), px(c.viewport), px(20), c.count), c.range);
  }
  // Rows without height are not placed at all.
  EXPECT_EQ(uniform_list_visible_range(px(0), px(0), px(200), px(0), 100), (UniformListRange{}));
}

TEST(UniformListScroll, PlacementsOfARequestedItem) {
  struct Case {
    const char* name;
    UniformListScrollRequest request;
    float viewport;
    bool flipped;
    float y;
    float expected;
  };
  using enum ScrollPlacement;
  for (const Case& c : std::vector<Case>{
           {"top", {50, 0, Top, false}, 200, false, 0, -1000},
           {"top clamped to the end", {99, 0, Top, false}, 200, false, 0, -1800},
           {"center", {50, 0, Center, false}, 200, false, 0, -910},
           {"bottom", {50, 0, Bottom, false}, 200, false, 0, -820},
           {"nearest below aligns bottom", {50, 0, Nearest, false}, 200, false, 0, -820},
           {"nearest above aligns top", {5, 0, Nearest, false}, 200, false, -500, -100},
           {"visible, not strict", {3, 0, Top, false}, 200, false, 0, 0},
           {"visible, nearest", {3, 0, Nearest, false}, 200, false, -20, -20},
           {"visible, strict nearest", {3, 0, Nearest, true}, 200, false, -20, -20},
           {"visible, strict top", {3, 0, Top, true}, 200, false, 0, -60},
           {"covered rows, top", {10, 1, Top, false}, 100, false, 0, -180},
           {"covered rows, center", {10, 1, Center, false}, 100, false, 0, -150},
           {"covered row hides the item", {10, 1, Top, false}, 100, false, -200, -180},
           {"flipped: row 0 is the last", {0, 0, Top, false}, 200, true, 0, -1800},
           {"flipped: the last is row 0", {99, 0, Top, false}, 200, true, -500, 0},
           {"beyond the end clamps", {500, 0, Top, false}, 200, false, 0, -1800},
       }) {
    SCOPED_TRACE(c.name);
    Pixels y = uniform_list_scroll_target(c.request, c.flipped, px(c.y), px(c.viewport), px(20), 100);
    EXPECT_EQ(y.value, c.expected);
  }
  // Scrolling to the very top leaves -0, which must still count as the top.
  Pixels top = uniform_list_scroll_target({0, 0, ScrollPlacement::Top, true}, false, px(-300), px(200), px(20), 100);
  EXPECT_TRUE(std::signbit(top.value));
  EXPECT_EQ(uniform_list_settle_offset(top, px(200), px(60)).value, 0.0f);
}

TEST(UniformListScroll, SettlingAfterTheContentShrank) {
  struct Case {
    float y, viewport, content, expected;
  };
  for (const Case& c : std::vector<Case>{{-1800, 200, 1000, -800},
                                         {-500, 200, 1000, -500},
                                         {0, 200, 1000, 0},
                                         // Shorter than the viewport: rests at the top, never below it.
                                         {-0.0f, 200, 100, 0},
                                         {-40, 200, 100, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.y << " " << c.content);
    EXPECT_EQ(uniform_list_settle_offset(px(c.y), px(c.viewport), px(c.content)).value, c.expected);
  }
}

// A 100 x 200 list (at 0, 0) of `count` rows, 100 x 20 each, that records
// every range it was asked to render.
struct UniformListFixture : ElementFixture {
  UniformListScrollHandle scroll;
  std::shared_ptr<size_t> count;
  std::vector<UniformListRange> rendered;

  explicit UniformListFixture(size_t rows, float height = 200) : count(std::make_shared<size_t>(rows)) {
    open_root([this, height](Window&, Context<ScriptedView>&) {
      auto render = [this](UniformListRange range, Window&, App&) {
        rendered.push_back(range);
        std::vector<AnyElement> out;
        for (size_t i = range.start; i < range.end; ++i) {
          out.push_back(into_any_element(div().w(px(100)).h(px(20)).bg(color(static_cast<float>(i) / 200.0f))));
        }
        return out;
      };
      return into_any_element(box_at(0, 0, 100, height).child(
          uniform_list("rows", *count, render).size_full().line_height(px(20)).track_scroll(scroll)));
    });
  }
  void redraw() { w->request_frame({.force_render = true}); }
  UniformListRange shown() { return rendered.empty() ? UniformListRange{} : rendered.back(); }
  float offset_y() { return scroll.offset().y.value; }
  // Whether row `row` (its colour) is drawn at `y`.
  bool row_at(size_t row, float y) {
    for (const Quad& q : quads_at(rect(0, y, 100, 20))) {
      if (q.background.solid == color(static_cast<float>(row) / 200.0f)) return true;
    }
    return false;
  }
};

TEST(UniformList, RendersOnlyTheVisibleRowsAndRecordsItsSizes) {
  UniformListFixture f(100);
  EXPECT_EQ(f.shown(), (UniformListRange{0, 10}));
  EXPECT_TRUE(f.row_at(0, 0));
  EXPECT_TRUE(f.row_at(9, 180));
  ASSERT_TRUE(f.scroll.last_sizes());
  EXPECT_EQ(f.scroll.last_sizes()->viewport, (Size<Pixels>{px(100), px(200)}));
  EXPECT_EQ(f.scroll.last_sizes()->content, (Size<Pixels>{px(100), px(2000)}));
}

TEST(UniformList, WheelScrollsTheRows) {
  UniformListFixture f(100);
  f.w->simulate_scroll({px(50), px(50)}, ScrollDelta::in_pixels({px(0), px(-30)}));
  f.frame();
  EXPECT_EQ(f.offset_y(), -30.0f);
  EXPECT_EQ(f.shown(), (UniformListRange{1, 12}));
  EXPECT_TRUE(f.row_at(1, -10));
  EXPECT_TRUE(f.row_at(11, 190));
  // The wheel cannot scroll past the last row.
  f.w->simulate_scroll({px(50), px(50)}, ScrollDelta::in_pixels({px(0), px(-5000)}));
  f.frame();
  EXPECT_EQ(f.offset_y(), -1800.0f);
  EXPECT_EQ(f.shown(), (UniformListRange{90, 100}));
}

TEST(UniformList, ServesAScrollRequestOnce) {
  UniformListFixture f(100);
  f.scroll.scroll_to_item(50);
  f.redraw();
  EXPECT_EQ(f.offset_y(), -1000.0f);
  EXPECT_EQ(f.shown(), (UniformListRange{50, 60}));
  EXPECT_TRUE(f.row_at(50, 0));
  EXPECT_FALSE(f.scroll.state().pending_scroll);
  // Consumed: a wheel move afterwards is kept.
  f.w->simulate_scroll({px(50), px(50)}, ScrollDelta::in_pixels({px(0), px(40)}));
  f.frame();
  EXPECT_EQ(f.offset_y(), -960.0f);
}

TEST(UniformList, FlippedListMirrorsRequestsAndRows) {
  UniformListFixture f(100);
  f.scroll.set_flipped(true);
  f.scroll.scroll_to_item(0);
  f.redraw();
  EXPECT_EQ(f.offset_y(), -1800.0f);
  // Rows 90..99 on screen are items 9..0, item 0 at the bottom.
  EXPECT_EQ(f.shown(), (UniformListRange{0, 10}));
  EXPECT_TRUE(f.row_at(0, 180));
  EXPECT_TRUE(f.row_at(9, 0));
}

TEST(UniformList, AShortListIsNotPushedDown) {
  UniformListFixture f(3);
  f.scroll.set_offset({px(0), px(-0.0f)});
  f.redraw();
  EXPECT_EQ(f.offset_y(), 0.0f);
  EXPECT_TRUE(f.row_at(0, 0));
  EXPECT_TRUE(f.row_at(2, 40));
  // Also after a request for its top, which leaves -0.
  f.scroll.request_scroll({.item_index = 0, .placement = ScrollPlacement::Top, .strict = true});
  f.redraw();
  EXPECT_EQ(f.offset_y(), 0.0f);
  EXPECT_TRUE(f.row_at(0, 0));
}

TEST(UniformList, ShrinkingContentMovesTheOffsetUp) {
  UniformListFixture f(100);
  f.scroll.scroll_to_item(99);
  f.redraw();
  EXPECT_EQ(f.offset_y(), -1800.0f);
  *f.count = 50;
  f.redraw();
  EXPECT_EQ(f.offset_y(), -800.0f);
  EXPECT_EQ(f.shown(), (UniformListRange{40, 50}));
  EXPECT_TRUE(f.row_at(49, 180));
}

TEST(UniformList, EmptyListRendersNothing) {
  UniformListFixture f(0);
  EXPECT_TRUE(f.rendered.empty());
  ASSERT_TRUE(f.scroll.last_sizes());
  EXPECT_EQ(f.scroll.last_sizes()->content.height, px(0));
}

TEST(UniformList, InferredHeightIsTheRowsCappedByTheSpace) {
  for (auto [space, expected] : std::vector<std::pair<float, float>>{{50, 50}, {500, 200}}) {
    SCOPED_TRACE(space);
    ElementFixture f;
    UniformListScrollHandle scroll;
    f.open_root([&scroll, space](Window&, Context<ScriptedView>&) {
      auto render = [](UniformListRange range, Window&, App&) {
        std::vector<AnyElement> out;
        for (size_t i = range.start; i < range.end; ++i) out.push_back(into_any_element(div().w(px(100)).h(px(20))));
        return out;
      };
      return into_any_element(
          box_at(0, 0, 100, space).flex().flex_col().child(uniform_list("rows", 10, render).track_scroll(scroll)));
    });
    ASSERT_TRUE(scroll.last_sizes());
    EXPECT_EQ(scroll.last_sizes()->viewport.height, px(expected));
  }
}

}  // namespace
}  // namespace duve::testing
