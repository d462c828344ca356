#include <gtest/gtest.h>

#include <numbers>

#include "gl_test_support.h"

namespace duve::linux_platform::testing {
namespace {

using reference::Color;
using reference::hsla_to_rgba;
using reference::saturate;

TEST_F(RendererTest, QuadWithoutBordersOrCornersIsItsFillAtEveryPixel) {
  const Quad q = quad(rect(10, 20, 30, 40), solid_background(rgb(0x336699, 0.8f)));
  Scene scene;
  scene.insert_primitive(q);
  RgbaImage frame = render(scene);
  const Color fill = hsla_to_rgba(q.background.solid);
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const bool inside = x >= 10 && x < 40 && y >= 20 && y < 60;
      ASSERT_TRUE(pixel_near(frame, x, y, inside ? fill : Color{0, 0, 0, 0}, 1.0f));
    }
  }
}

// Probes every pixel of quads with fractional edges, rounded corners and
// borders of different widths against the formula.
struct QuadCase {
  const char* name;
  Bounds<ScaledPixels> bounds;
  Edges<ScaledPixels> widths;
  Corners<ScaledPixels> radii;
};

void PrintTo(const QuadCase& c, std::ostream* out) { *out << c.name; }

class QuadProbes : public RendererTest, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(QuadProbes, EveryPixelMatchesTheFormula) {
  const QuadCase& c = GetParam();
  Quad q = quad(c.bounds, solid_background(rgb(0xffeecc)));
  q.border_widths = c.widths;
  q.corner_radii = c.radii;
  q.border_color = rgb(0x2040c0, 0.9f);
  Scene scene;
  scene.insert_primitive(q);
  RgbaImage frame = render(scene);
  const auto& b = c.bounds;
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const float cx = x + 0.5f, cy = y + 0.5f;
      // The rasteriser covers the pixel centres inside the bounds.
      const bool covered = cx >= b.left().value && cx < b.right().value && cy >= b.top().value && cy < b.bottom().value;
      ASSERT_TRUE(pixel_near(frame, x, y, covered ? reference::quad_color(cx, cy, q) : Color{0, 0, 0, 0}, 3.0f));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Quads, QuadProbes,
    ::testing::Values(
        QuadCase{"one_pixel_border", rect(10, 10, 40, 30), Edges<ScaledPixels>::all(scaled_px(1)), {}},
        QuadCase{"fractional_edges", rect(10.25f, 20.75f, 50.5f, 30.3f), Edges<ScaledPixels>::all(scaled_px(1)), {}},
        QuadCase{"uneven_borders", rect(8, 8, 100, 80), {scaled_px(2), scaled_px(4), scaled_px(6), scaled_px(8)}, {}},
        QuadCase{"rounded_no_border", rect(4.5f, 6, 90, 70), {}, Corners<ScaledPixels>::all(scaled_px(20))},
        QuadCase{"rounded_uneven",
                 rect(6, 6, 110, 100),
                 {scaled_px(3), scaled_px(6), scaled_px(3), scaled_px(6)},
                 {scaled_px(30), scaled_px(10), scaled_px(0), scaled_px(45)}},
        QuadCase{"border_on_one_side",
                 rect(20, 20, 60, 60),
                 {scaled_px(0), scaled_px(0), scaled_px(5), scaled_px(0)},
                 Corners<ScaledPixels>::all(scaled_px(8))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererTest, OnePixelBorderCoversTheOuterPixelFully) {
  Quad q = quad(rect(10, 10, 20, 20), solid_background(rgb(0xffffff)));
  q.border_widths = Edges<ScaledPixels>::all(scaled_px(1));
  q.border_color = rgb(0xff0000);
  Scene scene;
  scene.insert_primitive(q);
  RgbaImage frame = render(scene);
  EXPECT_TRUE(pixel_near(frame, 10, 20, {1, 0, 0, 1}, 0.5f));  // centre 0.5 inside the left edge
  EXPECT_TRUE(pixel_near(frame, 9, 20, {0, 0, 0, 0}, 0.5f));   // centre 0.5 outside
  EXPECT_TRUE(pixel_near(frame, 11, 20, {1, 1, 1, 1}, 0.5f));  // inside the border
}

// Dash coverage as the outline formula gives it.
float dash_alpha(float t, float period, float velocity) {
  const float length = 2.0f / 3.0f;
  float shifted = t + period / 2 - length / 2;
  float centred = shifted - period * std::floor(shifted / period) - period / 2;
  return saturate(0.5f - (std::fabs(centred) - length / 2) / velocity);
}

TEST_F(RendererTest, DashedSideTenWidthsLongShowsThreeDashesFromEndToEnd) {
  // 60 pixels with 6-pixel borders: dashes 12 pixels long, the period
  // stretched to 24 pixels so that the side starts and ends with a dash.
  Quad q = quad(rect(20, 20, 60, 60), solid_background(rgb(0xffffff, 0.0f)));
  q.border_widths = Edges<ScaledPixels>::all(scaled_px(6));
  q.border_color = rgb(0x000000);
  q.border_style = BorderStyle::Dashed;
  Scene scene;
  scene.insert_primitive(q);
  RgbaImage frame = render(scene);
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t x = 20; x < 80; ++x) {
    if (frame.pixel(x, 23)[3] < 128) continue;
    if (!runs.empty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], std::make_pair(20, 31));
  EXPECT_EQ(runs[1], std::make_pair(44, 55));
  EXPECT_EQ(runs[2], std::make_pair(68, 79));
}

TEST_F(RendererTest, DashesFollowTheStretchedPeriodAlongStraightSides) {
  // A 7-pixel-wide border on a 100-pixel side: the side is 100/21 - 2/3
  // periods long, stretched to a whole number of dashes.
  Quad q = quad(rect(10, 10, 100, 40), solid_background(rgb(0xffffff, 0.0f)));
  q.border_widths = Edges<ScaledPixels>::all(scaled_px(7));
  q.border_color = rgb(0x000000);
  q.border_style = BorderStyle::Dashed;
  Scene scene;
  scene.insert_primitive(q);
  RgbaImage frame = render(scene);
  const float velocity = (1.0f / 3.0f) / 7.0f;
  const float total = 100 * velocity - 2.0f / 3.0f;
  const float period = total / std::floor(total);
  for (int32_t x = 20; x < 100; ++x) {
    const float t = (x + 0.5f - 10) * velocity;
    EXPECT_TRUE(channel_near(frame.pixel(x, 13)[3], dash_alpha(t, period, velocity), 3.0f)) << x;
  }
}

TEST_F(RendererTest, RoundedDashesRunClockwiseAroundTheOutline) {
  const float width = 4, radius = 12;
  Quad q = quad(rect(10, 10, 100, 60), solid_background(rgb(0xffffff, 0.0f)));
  q.border_widths = Edges<ScaledPixels>::all(scaled_px(width));
  q.corner_radii = Corners<ScaledPixels>::all(scaled_px(radius));
  q.border_color = rgb(0x000000);
  q.border_style = BorderStyle::Dashed;
  Scene scene;
  scene.insert_primitive(q);
  RgbaImage frame = render(scene);
  const float v = (1.0f / 3.0f) / width;
  const float side_top = (100 - 2 * radius) * v, side_right = (60 - 2 * radius) * v;
  const float corner = radius * std::numbers::pi_v<float> / 2 * v;
  const float total = 2 * side_top + 2 * side_right + 4 * corner;
  const float period = total / std::floor(total);
  // Top side, left to right from where it leaves the top-left corner.
  for (int32_t x = 24; x < 96; ++x) {
    const float t = (x + 0.5f - 10 - radius) * v;
    EXPECT_TRUE(channel_near(frame.pixel(x, 11)[3], dash_alpha(t, period, v), 3.0f)) << "top " << x;
  }
  // Right side, top to bottom, after the top side and the top-right corner.
  for (int32_t y = 24; y < 56; ++y) {
    const float t = side_top + corner + (y + 0.5f - 10 - radius) * v;
    EXPECT_TRUE(channel_near(frame.pixel(108, y)[3], dash_alpha(t, period, v), 3.0f)) << "right " << y;
  }
}

// The fill of a two-stop gradient at a pixel, from the gradient formula.
Color gradient_color(float angle_degrees, Bounds<ScaledPixels> b, LinearColorStop from, LinearColorStop to, float x,
                     float y) {
  const float theta = (std::fmod(angle_degrees, 360.0f) - 90.0f) * std::numbers::pi_v<float> / 180.0f;
  float dx = std::cos(theta), dy = std::sin(theta);
  const float w = b.size.width.value, h = b.size.height.value;
  if (w > h) {
    dy *= h / w;
  } else {
    dx *= w / h;
  }
  float t = ((x - b.origin.x.value - w / 2) * dx + (y - b.origin.y.value - h / 2) * dy) / std::hypot(dx, dy);
  t = std::fabs(dx) > std::fabs(dy) ? (t + w / 2) / w : (t + h / 2) / h;
  t = saturate((t - from.percentage) / (to.percentage - from.percentage));
  return reference::mix(hsla_to_rgba(from.color), hsla_to_rgba(to.color), t);
}

struct GradientCase {
  const char* name;
  float angle;
  Bounds<ScaledPixels> bounds;
};

void PrintTo(const GradientCase& c, std::ostream* out) { *out << c.name; }

class GradientProbes : public RendererTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(GradientProbes, StopsAndDirectionFollowTheFormula) {
  const GradientCase& c = GetParam();
  const LinearColorStop from{rgb(0xff2000), 0.2f};
  const LinearColorStop to{rgb(0x0040ff, 0.6f), 0.75f};
  Scene scene;
  scene.insert_primitive(quad(c.bounds, linear_gradient(c.angle, from, to)));
  RgbaImage frame = render(scene);
  for (int32_t y = c.bounds.top().value; y < c.bounds.bottom().value; y += 3) {
    for (int32_t x = c.bounds.left().value; x < c.bounds.right().value; x += 3) {
      ASSERT_TRUE(pixel_near(frame, x, y, gradient_color(c.angle, c.bounds, from, to, x + 0.5f, y + 0.5f), 3.0f));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Gradients, GradientProbes,
                         ::testing::Values(GradientCase{"left_to_right", 90, rect(4, 10, 120, 30)},
                                           GradientCase{"top_to_bottom", 180, rect(10, 4, 40, 120)},
                                           GradientCase{"diagonal_wide", 45, rect(0, 20, 128, 60)},
                                           GradientCase{"diagonal_tall", 135, rect(30, 0, 50, 128)},
                                           GradientCase{"negative_angle", -90, rect(4, 10, 120, 30)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererTest, OklabGradientsMixInOklab) {
  Background background = linear_gradient(90, {rgb(0xff0000), 0}, {rgb(0x0000ff), 1});
  background.color_space = static_cast<ColorSpace>(1);
  Scene scene;
  scene.insert_primitive(quad(rect(0, 0, 128, 10), background));
  RgbaImage frame = render(scene);
  // Red and blue meet at (139, 84, 161) in Oklab, not at (128, 0, 128).
  auto middle = frame.pixel(63, 5);
  EXPECT_NEAR(middle[0], 139, 3);
  EXPECT_NEAR(middle[1], 84, 3);
  EXPECT_NEAR(middle[2], 161, 3);
}

TEST_F(RendererTest, SlashPatternStripesFollowTheFormula) {
  // Stripes 4 pixels wide with 2-pixel gaps, packed as the fill's parameter.
  const float packed = 4.0f * 255.0f * 65535.0f + 2.0f * 255.0f;
  const Bounds<ScaledPixels> bounds = rect(10, 10, 100, 60);
  Scene scene;
  scene.insert_primitive(quad(bounds, pattern_slash(rgb(0x00ff00, 0.9f), packed)));
  RgbaImage frame = render(scene);
  const float stripe = packed / 65535.0f / 255.0f;
  const float gap = std::fmod(packed, 65535.0f) / 255.0f;
  const float pitch = stripe + gap;
  const float s45 = std::sin(std::numbers::pi_v<float> / 4);
  const float period = pitch * s45;
  for (int32_t y = 10; y < 70; ++y) {
    for (int32_t x = 10; x < 110; ++x) {
      const float rotated = (x + 0.5f - 10) * s45 + (y + 0.5f - 10) * s45;
      const float r = std::fmod(rotated, period);
      const float distance = std::min(r, period - r) - period * (stripe / pitch) / 2;
      ASSERT_TRUE(pixel_near(frame, x, y, {0, 1, 0, 0.9f * saturate(0.5f - distance)}, 3.0f)) << x << "," << y;
    }
  }
}

TEST_F(RendererTest, HolesClearTheirRoundedRectangleAndNothingElse) {
  offscreen_->renderer().set_opaque(true);
  Scene scene;
  scene.insert_primitive(quad(rect(0, 0, 128, 128), solid_background(rgb(0x808080))));
  Quad hole;
  hole.bounds = rect(30, 30, 60, 60);
  hole.content_mask = whole();
  hole.corner_radii = Corners<ScaledPixels>::all(scaled_px(20));
  scene.insert_primitive(TransparentHole{hole});
  RgbaImage frame = render(scene);
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const float d = reference::quad_sdf(x + 0.5f, y + 0.5f, hole.bounds, hole.corner_radii);
      auto p = frame.pixel(x, y);
      if (d <= 0) {
        ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
      } else {
        ASSERT_EQ(p[3], 255) << x << "," << y;
        ASSERT_EQ(p[0], 128) << x << "," << y;
      }
    }
  }
}

TEST_F(RendererTest, AnEmptySceneClearsToBlackOfTheTargetsOpacity) {
  Scene transparent;
  RgbaImage frame = render(transparent);
  EXPECT_TRUE(pixel_near(frame, 5, 5, {0, 0, 0, 0}, 0));
  offscreen_->renderer().set_opaque(true);
  Scene opaque;
  frame = render(opaque);
  EXPECT_TRUE(pixel_near(frame, 5, 5, {0, 0, 0, 1}, 0));
}

}  // namespace
}  // namespace duve::linux_platform::testing
