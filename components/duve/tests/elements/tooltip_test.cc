#include <gtest/gtest.h>

#include "elements/element_fixture.h"

namespace duve::testing {
namespace {

AnyView tip(App& app) { return AnyView::from(app.new_entity<TipView>([](Context<TipView>&) { return TipView{}; })); }

// Two elements with tooltips: A at (0, 0) and B at (200, 0), each 100 x 100.
struct TooltipFixture : ElementFixture {
  explicit TooltipFixture(bool hoverable = false, bool clickable = false) {
    open_root([hoverable, clickable](Window&, Context<ScriptedView>&) {
      auto with_tip = [hoverable, clickable](Stateful<Div> d) {
        auto build = [](Window&, App& app) { return tip(app); };
        if (clickable) d.on_click([](const ClickEvent&, Window&, App&) {});
        return hoverable ? std::move(d).hoverable_tooltip(build) : std::move(d).tooltip(build);
      };
      return into_any_element(div()
                                  .child(with_tip(box_at(0, 0, 100, 100).id("a")))
                                  .child(with_tip(box_at(200, 0, 100, 100).id("b"))));
    });
  }
};

TEST(DivTooltip, ShownAfterTheDelayAndNotBefore) {
  TooltipFixture f;
  f.move(50, 50);
  f.advance(149);
  EXPECT_FALSE(f.tooltip_shown());
  f.advance(1);
  EXPECT_TRUE(f.tooltip_shown());
}

TEST(DivTooltip, LeavingBeforeTheDelayShowsNothing) {
  TooltipFixture f;
  f.move(50, 50);
  f.advance(100);
  f.move(500, 500);
  f.advance(200);
  EXPECT_FALSE(f.tooltip_shown());
}

TEST(DivTooltip, NeighbourShowsAtOnceWhileOneIsOnScreenOrRecentlyHidden) {
  TooltipFixture f;
  f.move(50, 50);
  f.advance(150);
  ASSERT_TRUE(f.tooltip_shown());
  f.move(250, 50);
  EXPECT_TRUE(f.tooltip_shown());
}

TEST(DivTooltip, RecentHideSkipsTheDelayOnlyWithin300ms) {
  for (int gap : {250, 350}) {
    SCOPED_TRACE(gap);
    TooltipFixture f;
    f.move(50, 50);
    f.advance(150);
    ASSERT_TRUE(f.tooltip_shown());
    f.move(150, 50);  // between the two: the tooltip lingers, then goes
    f.advance(60);
    ASSERT_FALSE(f.tooltip_shown());
    f.advance(gap);
    f.move(250, 50);
    EXPECT_EQ(f.tooltip_shown(), gap < 300);
    f.advance(150);
    EXPECT_TRUE(f.tooltip_shown());
  }
}

TEST(DivTooltip, NonHoverableLingers60msAndComingBackKeepsIt) {
  TooltipFixture f;
  f.move(50, 50);
  f.advance(150);
  ASSERT_TRUE(f.tooltip_shown());
  f.move(150, 50);
  f.advance(30);
  EXPECT_TRUE(f.tooltip_shown());
  f.move(50, 50);
  f.advance(100);
  EXPECT_TRUE(f.tooltip_shown());
  f.move(150, 50);
  f.advance(60);
  EXPECT_TRUE(f.tooltip_shown());  // now counts as hoverable: 500 ms
  f.advance(440);
  EXPECT_FALSE(f.tooltip_shown());
}

TEST(DivTooltip, PressClosesANonHoverableTooltipButNotAHoverableOne) {
  for (bool hoverable : {false, true}) {
    SCOPED_TRACE(hoverable);
    TooltipFixture f(hoverable);
    f.move(50, 50);
    f.advance(150);
    ASSERT_TRUE(f.tooltip_shown());
    f.down(50, 50);
    EXPECT_EQ(f.tooltip_shown(), hoverable);
  }
}

TEST(DivTooltip, HoldingAPressBeforeTheDelayCancelsTheShow) {
  TooltipFixture f(false, true);
  f.move(50, 50);
  f.down(50, 50);
  f.move(51, 50);
  f.advance(300);
  EXPECT_FALSE(f.tooltip_shown());
}

}  // namespace
}  // namespace duve::testing

namespace duve::testing {
namespace {

TEST(DivTooltip, HoverableTooltipStaysWhileThePointerMovesIntoIt) {
  ElementFixture f;
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(
        box_at(0, 0, 100, 100).id("a").hoverable_tooltip([](Window&, App& app) { return tip(app); }));
  });
  f.move(90, 90);
  f.advance(150);
  ASSERT_TRUE(f.tooltip_shown());
  // The tooltip sits just below and right of the pointer, across the edge.
  auto bounds = f.update_window(f.handle, [](Window& w, App&) { return w.tooltip_bounds()->second; });
  Point<Pixels> inside = bounds.origin + Point<Pixels>{px(30), px(15)};
  ASSERT_FALSE(rect(0, 0, 100, 100).contains(inside));
  f.move(inside.x.value, inside.y.value);
  f.advance(600);
  EXPECT_TRUE(f.tooltip_shown());
  f.move(400, 400);
  f.advance(499);
  EXPECT_TRUE(f.tooltip_shown());
  f.advance(1);
  EXPECT_FALSE(f.tooltip_shown());
}

TEST(DivTooltip, DroppingTheBuilderDropsTheTooltip) {
  ElementFixture f;
  auto with_tooltip = std::make_shared<bool>(true);
  f.open_root([&, with_tooltip](Window&, Context<ScriptedView>&) {
    Div d = box_at(0, 0, 100, 100).id("a").on_click([](const ClickEvent&, Window&, App&) {});
    if (*with_tooltip) d.tooltip([](Window&, App& app) { return tip(app); });
    return into_any_element(std::move(d));
  });
  f.move(50, 50);
  f.advance(150);
  ASSERT_TRUE(f.tooltip_shown());
  *with_tooltip = false;
  f.w->request_frame({.force_render = true});
  EXPECT_FALSE(f.tooltip_shown());
}

}  // namespace
}  // namespace duve::testing
