#include <gtest/gtest.h>

#include "elements/element_fixture.h"

namespace duve::testing {
namespace {

TEST(ScrollHandle, TopItemAndLogicalScrollTop) {
  ScrollHandle handle;
  EXPECT_EQ(handle.top_item(), 0u);
  EXPECT_EQ(handle.offset(), (Point<Pixels>{}));
  EXPECT_EQ(handle.content_size(), (Size<Pixels>{}));
  ScrollHandleState& s = handle.state();
  s.bounds = rect(0, 0, 100, 100);
  s.child_bounds = {rect(0, 0, 100, 100), rect(0, 100, 100, 100), rect(0, 200, 100, 100)};
  struct Case {
    float offset;
    size_t top;
  };
  for (const Case& c : std::vector<Case>{{0, 0}, {-150, 1}, {-100, 1}, {-350, 2}}) {
    SCOPED_TRACE(c.offset);
    handle.set_offset({px(0), px(c.offset)});
    EXPECT_EQ(handle.top_item(), c.top);
  }
  handle.set_offset({px(0), px(-150)});
  EXPECT_EQ(handle.logical_scroll_top(), (std::pair<size_t, Pixels>{1, px(-50)}));
}

// A 100 x 300 vertical scroller with padding 10 over one 1000 px child, or
// over `rows` children 100 px high.
struct ScrollFixture : ElementFixture {
  ScrollHandle scroll;
  explicit ScrollFixture(int rows = 0, bool restrict_axis = false) {
    open_root([this, rows, restrict_axis](Window&, Context<ScriptedView>&) {
      Div scroller = box_at(0, 0, 100, 300).id("scroller").flex().flex_col().overflow_y_scroll().track_scroll(
          scroll);
      scroller.line_height(px(20));
      if (restrict_axis) scroller.style().restrict_scroll_to_axis = true;
      if (rows == 0) {
        scroller.p_y(px(10)).child(div().w(px(100)).h(px(1000)).flex_shrink_0().bg(color(0.2f)));
      } else {
        for (int i = 0; i < rows; ++i) scroller.child(div().w(px(100)).h(px(100)).flex_shrink_0());
      }
      return into_any_element(std::move(scroller));
    });
  }
  float offset_y() { return scroll.offset().y.value; }
};

TEST(Scroll, OffsetsAreClampedToTheContentPlusPadding) {
  ScrollFixture f;
  EXPECT_EQ(f.scroll.max_offset().height, px(720));
  f.scroll.set_offset({px(0), px(-800)});
  f.w->request_frame({.force_render = true});
  EXPECT_EQ(f.offset_y(), -720.0f);
  f.scroll.set_offset({px(0), px(5)});
  f.w->request_frame({.force_render = true});
  EXPECT_EQ(f.offset_y(), 0.0f);
  f.scroll.scroll_to_bottom();
  f.w->request_frame({.force_render = true});
  EXPECT_EQ(f.offset_y(), -720.0f);
}

TEST(Scroll, WheelMovesByLinesAndTurnsHorizontalIntoVertical) {
  ScrollFixture f;
  f.w->simulate_scroll({px(50), px(50)}, ScrollDelta::in_lines({0.0f, -3.0f}));
  f.frame();
  EXPECT_EQ(f.offset_y(), -60.0f);
  f.w->simulate_scroll({px(50), px(50)}, ScrollDelta::in_pixels({px(-5), px(0)}));
  f.frame();
  EXPECT_EQ(f.offset_y(), -65.0f);
  // The next frame clamps what the wheel added.
  f.w->simulate_scroll({px(50), px(50)}, ScrollDelta::in_pixels({px(0), px(-5000)}));
  f.frame();
  EXPECT_EQ(f.offset_y(), -720.0f);
  // Outside the container nothing moves.
  f.w->simulate_scroll({px(500), px(50)}, ScrollDelta::in_pixels({px(0), px(100)}));
  f.frame();
  EXPECT_EQ(f.offset_y(), -720.0f);
}

TEST(Scroll, RestrictedAxisIgnoresTheOtherAxisAndDoesNotRender) {
  ScrollFixture f(0, true);
  int before = f.renders(f.handle);
  f.w->simulate_scroll({px(50), px(50)}, ScrollDelta::in_pixels({px(-5), px(0)}));
  f.frame();
  EXPECT_EQ(f.offset_y(), 0.0f);
  EXPECT_EQ(f.renders(f.handle), before);
}

TEST(Scroll, ChildrenAreShiftedByTheOffset) {
  ScrollFixture f;
  f.w->simulate_scroll({px(50), px(50)}, ScrollDelta::in_pixels({px(0), px(-40)}));
  f.frame();
  EXPECT_EQ(f.scroll.child_bounds().at(0), rect(0, 10, 100, 1000));
  EXPECT_EQ(f.quads_at(rect(0, -30, 100, 1000)).size(), 1u);
}

TEST(Scroll, BringIntoViewAndAlignToTop) {
  ScrollFixture f(10);
  f.scroll.scroll_to_item(5);
  f.w->request_frame({.force_render = true});
  // Row 5 spans 500..600: its bottom meets the container's bottom.
  EXPECT_EQ(f.offset_y(), -300.0f);
  f.scroll.scroll_to_item(7, ScrollStrategy::AlignToTop);
  f.w->request_frame({.force_render = true});
  EXPECT_EQ(f.offset_y(), -700.0f);
  // Already visible: nothing moves.
  f.scroll.scroll_to_item(8);
  f.w->request_frame({.force_render = true});
  EXPECT_EQ(f.offset_y(), -700.0f);
  EXPECT_EQ(f.scroll.top_item(), 7u);
}

TEST(Scroll, RequestForAMissingChildWaits) {
  auto rows = std::make_shared<int>(3);
  ElementFixture f;
  ScrollHandle handle;
  f.open_root([&, rows](Window&, Context<ScriptedView>&) {
    Div scroller = box_at(0, 0, 100, 100).id("s").flex().flex_col().overflow_y_scroll().track_scroll(handle);
    for (int i = 0; i < *rows; ++i) scroller.child(div().w(px(100)).h(px(100)).flex_shrink_0());
    return into_any_element(std::move(scroller));
  });
  handle.scroll_to_item(10);
  f.w->request_frame({.force_render = true});
  EXPECT_EQ(handle.offset().y, px(0));
  *rows = 11;
  f.w->request_frame({.force_render = true});  // records the new children
  f.w->request_frame({.force_render = true});
  EXPECT_EQ(handle.offset().y, px(-1000));
}

}  // namespace
}  // namespace duve::testing

namespace duve::testing {
namespace {

TEST(Scroll, AnchorRecordsTheOriginWithoutTheOuterScroll) {
  ElementFixture f;
  ScrollHandle outer;
  ScrollAnchor anchor{outer};
  f.open_root([&](Window&, Context<ScriptedView>&) {
    Div list = box_at(0, 0, 100, 100).id("outer").flex().flex_col().overflow_y_scroll().track_scroll(outer);
    list.child(div().w(px(100)).h(px(150)).flex_shrink_0());
    list.child(div().w(px(100)).h(px(50)).flex_shrink_0().anchor_scroll(anchor));
    return into_any_element(std::move(list));
  });
  EXPECT_EQ(*anchor.last_origin, (Point<Pixels>{px(0), px(150)}));
  outer.set_offset({px(0), px(-60)});
  f.w->request_frame({.force_render = true});
  EXPECT_EQ(*anchor.last_origin, (Point<Pixels>{px(0), px(150)}));
}

}  // namespace
}  // namespace duve::testing
