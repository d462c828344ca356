#include "duve/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace duve {
namespace {

TEST(GeometryLength, ResolvesRemsAndFractions) {
  EXPECT_EQ(AbsoluteLength(rems(1.5f)).to_pixels(px(16)), px(24));
  EXPECT_EQ(AbsoluteLength(px(7)).to_pixels(px(16)), px(7));
  EXPECT_EQ(relative(0.25f).to_pixels(px(16), px(10)), px(4));
  // The base may itself be in rems.
  EXPECT_EQ(relative(0.5f).to_pixels(rems(2), px(10)), px(10));
  EXPECT_EQ(DefiniteLength(rems(2)).to_pixels(px(100), px(10)), px(20));
}

TEST(GeometryLength, ConversionsKeepTheVariant) {
  Length l = px(3);
  ASSERT_TRUE(l.definite());
  EXPECT_EQ(l.definite()->absolute(), AbsoluteLength(px(3)));
  EXPECT_TRUE(Length().is_auto());
  Length f = relative(0.5f);
  EXPECT_TRUE(f.definite()->is_fraction());
  EXPECT_FALSE(f.definite()->absolute());
  EXPECT_NE(Length(px(1)), Length(rems(1)));
}

TEST(GeometryDebugText, Units) {
  struct Case {
    std::string actual;
    std::string expected;
  };
  const Case cases[] = {
      {fmt::format("{}", px(1.5f)), "1.5px"},
      {fmt::format("{}", px(24)), "24px"},
      {fmt::format("{}", device_px(3)), "3 px (device)"},
      {fmt::format("{}", rems(2)), "2rem"},
      {fmt::format("{}", relative(0.505f)), "50%"},
      {fmt::format("{}", relative(0.25f)), "25%"},
      {fmt::format("{}", Length(relative(1.0f))), "100%"},
      {fmt::format("{}", auto_length()), "auto"},
      {fmt::format("{}", Length(rems(0.5f))), "0.5rem"},
      {fmt::format("{}", Size<DevicePixels>{device_px(3), device_px(4)}), "Size { 3 px (device) × 4 px (device) }"},
      {fmt::format("{}", Size<Pixels>{px(1), px(2)}), "Size { 1px × 2px }"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(GeometryDebugText, RefinementsListOnlySetComponents) {
  EdgesRefinement<Length> left_only;
  left_only.left = px(5);
  EXPECT_EQ(fmt::format("{}", left_only), "EdgesRefinement { left: 5px, .. }");
  EXPECT_EQ(fmt::format("{}", SizeRefinement<Length>{}), "SizeRefinement { .. }");
  SizeRefinement<Length> both{px(1), auto_length()};
  EXPECT_EQ(fmt::format("{}", both), "SizeRefinement { width: 1px, height: auto }");
}

TEST(GeometryBounds, Intersection) {
  Bounds<Pixels> a{{px(0), px(0)}, {px(10), px(10)}};
  Bounds<Pixels> touching{{px(10), px(0)}, {px(5), px(5)}};
  Bounds<Pixels> overlapping{{px(5), px(5)}, {px(10), px(10)}};
  Bounds<Pixels> apart{{px(20), px(20)}, {px(1), px(1)}};

  Bounds<Pixels> edge = a.intersect(touching);
  EXPECT_EQ(edge.size.width, px(0));
  EXPECT_TRUE(edge.is_empty());

  EXPECT_EQ(a.intersect(overlapping), (Bounds<Pixels>{{px(5), px(5)}, {px(5), px(5)}}));
  EXPECT_FALSE(a.intersect(overlapping).is_empty());
  EXPECT_TRUE(a.intersect(apart).is_empty());
  EXPECT_TRUE(a.intersect(apart).size.width < px(0));
}

TEST(GeometryBounds, UnionScaleAndContains) {
  Bounds<Pixels> a{{px(0), px(0)}, {px(10), px(10)}};
  Bounds<Pixels> b{{px(5), px(-5)}, {px(10), px(10)}};
  EXPECT_EQ(a.union_with(b), (Bounds<Pixels>{{px(0), px(-5)}, {px(15), px(15)}}));

  Bounds<ScaledPixels> scaled = b.scale(2.0f);
  EXPECT_EQ(scaled, (Bounds<ScaledPixels>{{scaled_px(10), scaled_px(-10)}, {scaled_px(20), scaled_px(20)}}));

  EXPECT_TRUE(a.contains({px(0), px(0)}));
  EXPECT_FALSE(a.contains({px(10), px(5)}));
  EXPECT_FALSE(a.contains({px(5), px(10)}));
}

TEST(GeometryBounds, NanSizeIsEmpty) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE((Bounds<ScaledPixels>{{}, {scaled_px(nan), scaled_px(1)}}).is_empty());
}

TEST(GeometryUnits, OrderingIsTotal) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(px(-0.0f) < px(0.0f));
  EXPECT_EQ(px(-0.0f), px(0.0f));  // equality stays float equality
  EXPECT_TRUE(px(1e30f) < px(nan));
  EXPECT_TRUE(px(-nan) < px(-1e30f));
  EXPECT_EQ(std::max(px(0.0f), px(-0.0f)).value, 0.0f);
  EXPECT_FALSE(std::signbit(std::max(px(-0.0f), px(0.0f)).value));

  std::vector<Pixels> values = {px(3), px(nan), px(-1), px(0.0f), px(-0.0f)};
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values[0], px(-1));
  EXPECT_TRUE(std::signbit(values[1].value));
  EXPECT_EQ(values[3], px(3));
  EXPECT_TRUE(std::isnan(values[4].value));
}

TEST(GeometryRefinement, ReplacesOnlySetComponents) {
  Edges<Length> edges = Edges<Length>::all(px(1));
  EdgesRefinement<Length> top;
  top.top = px(9);
  refine(edges, top);
  EXPECT_EQ(edges, (Edges<Length>{px(9), px(1), px(1), px(1)}));

  // Layering one refinement over another keeps the earlier components.
  EdgesRefinement<Length> layered;
  layered.left = px(2);
  refine(layered, top);
  EXPECT_EQ(layered.left, Length(px(2)));
  EXPECT_EQ(layered.top, Length(px(9)));
  EXPECT_FALSE(layered.right);
}

}  // namespace
}  // namespace duve
