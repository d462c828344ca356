#include <gtest/gtest.h>

#include "window/window_fixture.h"

namespace duve::testing {
namespace {

namespace le = layout_engine;

template <class F>
void with_engine(F&& f) {
  WindowFixture fixture;
  auto handle = fixture.open([](Window&, Context<ScriptedView>&) { return into_any_element(Empty{}); });
  fixture.update_window(handle, [&](Window& window, App& app) {
    LayoutEngine engine;
    f(engine, window, app);
  });
}

Size<AvailableSpace> definite(float w, float h) {
  return {AvailableSpace::definite(px(w)), AvailableSpace::definite(px(h))};
}

TEST(LayoutGlue, LengthsAreScaledAndRemsResolvedWhenANodeIsMade) {
  Style style;
  style.size = {px(10), rems(1.5f)};
  style.padding.left = relative(0.5f);
  style.gap.width = relative(0.25f);
  style.margin.top = auto_length();
  style.border_widths.bottom = rems(0.5f);
  le::Style engine = to_engine_style(style, px(16), 2.0f);
  EXPECT_EQ(engine.size.width, le::Dimension::length(20));
  EXPECT_EQ(engine.size.height, le::Dimension::length(48));
  EXPECT_EQ(engine.padding.left, le::LengthPercentage::percent(0.5f));
  EXPECT_EQ(engine.gap.width, le::LengthPercentage::percent(0.25f));
  EXPECT_EQ(engine.margin.top, le::Dimension::automatic());
  EXPECT_EQ(engine.border.bottom, 16.0f);
}

TEST(LayoutGlue, GridTemplatesFollowTheirPrecedence) {
  Style style;
  style.grid_rows = 2;
  style.grid_cols = 3;
  EXPECT_EQ(to_engine_style(style, px(16), 1).grid_template_columns,
            le::repeat_tracks(3, le::TrackSizing::fixed_fr(0, 1)));
  EXPECT_EQ(to_engine_style(style, px(16), 1).grid_template_rows, le::repeat_tracks(2, le::TrackSizing::fixed_fr(0, 1)));
  style.grid_cols_min_content = 4;
  EXPECT_EQ(to_engine_style(style, px(16), 1).grid_template_columns,
            le::repeat_tracks(4, le::TrackSizing::min_content_fr(1)));
  style.grid_cols_auto = 5;
  EXPECT_EQ(to_engine_style(style, px(16), 1).grid_template_columns,
            le::repeat_tracks(5, le::TrackSizing::max_content()));
  style.grid_location = GridLocation{{GridPlacement::at_line(-1), GridPlacement::spanning(2)}, {}};
  le::Style engine = to_engine_style(style, px(16), 1);
  EXPECT_EQ(engine.grid_row.start, le::GridPlacement::line(-1));
  EXPECT_EQ(engine.grid_row.end, le::GridPlacement::span(2));
  EXPECT_EQ(engine.grid_column.start, le::GridPlacement::automatic());
}

TEST(LayoutGlue, BoundsComeBackInLogicalPixelsRelativeToTheWindow) {
  with_engine([](LayoutEngine& engine, Window& window, App& app) {
    Style leaf_style;
    leaf_style.size = {px(10), px(10)};
    leaf_style.margin.left = px(5);
    leaf_style.margin.top = px(7);
    LayoutId leaf = engine.request_layout(leaf_style, px(16), 2.0f, {});
    Style parent_style;
    parent_style.position = Position::Absolute;
    parent_style.inset.left = px(100);
    parent_style.inset.top = px(50);
    parent_style.size = {px(200), px(200)};
    LayoutId parent = engine.request_layout(parent_style, px(16), 2.0f, std::span(&leaf, 1));
    Style root_style;
    root_style.size = {relative(1.0f), relative(1.0f)};
    LayoutId root = engine.request_layout(root_style, px(16), 2.0f, std::span(&parent, 1));
    engine.compute_layout(root, definite(800, 600), 2.0f, window, app);
    EXPECT_EQ(engine.layout_bounds(leaf, 2.0f), (Bounds<Pixels>{{px(105), px(57)}, {px(10), px(10)}}));
    EXPECT_EQ(engine.layout_bounds(root, 2.0f).size, (Size<Pixels>{px(800), px(600)}));
  });
}

TEST(LayoutGlue, MeasuredLeavesGetAndGiveLogicalPixels) {
  with_engine([](LayoutEngine& engine, Window& window, App& app) {
    std::optional<Pixels> known_width;
    Style leaf_style;
    leaf_style.size.width = px(40);
    LayoutId leaf = engine.request_measured_layout(
        leaf_style, px(16), 2.0f, [&](Size<std::optional<Pixels>> known, Size<AvailableSpace>, Window&, App&) {
          known_width = known.width;
          return Size<Pixels>{px(30), px(12)};
        });
    Style root_style;
    root_style.display = Display::Flex;
    root_style.align_items = AlignItems::FlexStart;
    LayoutId root = engine.request_layout(root_style, px(16), 2.0f, std::span(&leaf, 1));
    engine.compute_layout(root, definite(400, 400), 2.0f, window, app);
    EXPECT_EQ(known_width, px(40));
    EXPECT_EQ(engine.layout_bounds(leaf, 2.0f).size, (Size<Pixels>{px(40), px(12)}));
  });
}

TEST(LayoutGlue, LayingOutARootAgainRefreshesItsCachedBounds) {
  with_engine([](LayoutEngine& engine, Window& window, App& app) {
    Style leaf_style;
    leaf_style.size = {relative(0.5f), px(10)};
    LayoutId leaf = engine.request_layout(leaf_style, px(16), 1.0f, {});
    LayoutId root = engine.request_layout(Style{}, px(16), 1.0f, std::span(&leaf, 1));
    LayoutId other = engine.request_layout(sized(33, 33), px(16), 1.0f, {});
    engine.compute_layout(other, definite(100, 100), 1.0f, window, app);
    engine.compute_layout(root, definite(100, 100), 1.0f, window, app);
    EXPECT_EQ(engine.layout_bounds(leaf, 1.0f).size.width, px(50));
    EXPECT_EQ(engine.layout_bounds(other, 1.0f).size.width, px(33));
    engine.compute_layout(root, definite(300, 100), 1.0f, window, app);
    EXPECT_EQ(engine.layout_bounds(leaf, 1.0f).size.width, px(150));
    EXPECT_EQ(engine.layout_bounds(other, 1.0f).size.width, px(33));
  });
}

TEST(LayoutGlue, RoundsToWholeDevicePixelsWithoutGaps) {
  with_engine([](LayoutEngine& engine, Window& window, App& app) {
    std::vector<LayoutId> thirds;
    for (int i = 0; i < 3; ++i) {
      Style s;
      s.flex_grow = 1;
      s.flex_basis = Length(px(0));
      thirds.push_back(engine.request_layout(s, px(16), 1.0f, {}));
    }
    Style row;
    row.display = Display::Flex;
    row.size = {px(100), px(10)};
    LayoutId root = engine.request_layout(row, px(16), 1.0f, thirds);
    engine.compute_layout(root, definite(100, 10), 1.0f, window, app);
    float right = 0;
    for (LayoutId id : thirds) {
      Bounds<Pixels> b = engine.layout_bounds(id, 1.0f);
      EXPECT_EQ(b.origin.x.value, right);
      EXPECT_EQ(b.size.width.value, std::round(b.size.width.value));
      right = b.right().value;
    }
    EXPECT_EQ(right, 100.0f);
  });
}

}  // namespace
}  // namespace duve::testing
