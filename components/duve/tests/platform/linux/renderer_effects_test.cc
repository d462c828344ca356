#include <gtest/gtest.h>

#include <numbers>

#include "gl_test_support.h"
#include "platform/linux/surface_image.h"

namespace duve::linux_platform::testing {
namespace {

using reference::Color;
using reference::saturate;

Shadow shadow(Bounds<ScaledPixels> bounds, float blur, float radius) {
  Shadow s;
  s.bounds = bounds;
  s.content_mask = whole();
  s.blur_radius = scaled_px(blur);
  s.corner_radii = Corners<ScaledPixels>::all(scaled_px(radius));
  s.color = rgb(0x000000, 0.8f);
  return s;
}

// The blurred coverage of a rounded rectangle: a Gaussian along y sampled at
// four points, times the closed-form blur along x with the erf approximation.
float shadow_coverage(float x, float y, const Shadow& s) {
  const float sigma = s.blur_radius.value;
  const float hx = s.bounds.size.width.value / 2, hy = s.bounds.size.height.value / 2;
  const float px = x - s.bounds.origin.x.value - hx, py = y - s.bounds.origin.y.value - hy;
  const float corner = s.corner_radii.top_left.value;
  auto blur_x = [&](float along, float row) {
    const float delta = std::min(hy - corner - std::fabs(row), 0.0f);
    const float w = hx - corner + std::sqrt(std::max(0.0f, corner * corner - delta * delta));
    const float k = std::sqrt(0.5f) / sigma;
    return 0.5f * reference::erf((along + w) * k) - 0.5f * reference::erf((along - w) * k);
  };
  auto gaussian = [&](float v) {
    return std::exp(-(v * v) / (2 * sigma * sigma)) / (std::sqrt(2 * std::numbers::pi_v<float>) * sigma);
  };
  const float start = std::clamp(-3 * sigma, py - hy, py + hy);
  const float end = std::clamp(3 * sigma, py - hy, py + hy);
  const float step = (end - start) / 4;
  float sample = start + step / 2;
  float coverage = 0;
  for (int i = 0; i < 4; ++i, sample += step) coverage += blur_x(px, py - sample) * gaussian(sample) * step;
  return coverage;
}

TEST_F(RendererTest, ShadowWithoutBlurIsAHardRoundedRectangle) {
  const Shadow s = shadow(rect(20.5f, 30.25f, 70, 50), 0, 12);
  Scene scene;
  scene.insert_primitive(s);
  RgbaImage frame = render(scene);
  for (int32_t y = 20; y < 90; ++y) {
    for (int32_t x = 10; x < 100; ++x) {
      // Pixel centres outside the bounds are not rasterised at all.
      const bool covered = s.bounds.contains({scaled_px(x + 0.5f), scaled_px(y + 0.5f)});
      const float coverage = saturate(0.5f - reference::quad_sdf(x + 0.5f, y + 0.5f, s.bounds, s.corner_radii));
      ASSERT_TRUE(channel_near(frame.pixel(x, y)[3], covered ? 0.8f * coverage : 0.0f)) << x << "," << y;
    }
  }
}

TEST_F(RendererTest, ShadowFalloffFollowsTheGaussianAndEndsThreeSigmasOut) {
  const Shadow s = shadow(rect(40, 44, 48, 40), 6, 8);
  Scene scene;
  scene.insert_primitive(s);
  RgbaImage frame = render(scene);
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      // The quad grows by three sigmas on every side and draws nothing beyond.
      const bool inside = x + 0.5f >= 22 && x + 0.5f < 106 && y + 0.5f >= 26 && y + 0.5f < 102;
      const float expected = inside ? 0.8f * shadow_coverage(x + 0.5f, y + 0.5f, s) : 0.0f;
      ASSERT_TRUE(channel_near(frame.pixel(x, y)[3], expected)) << x << "," << y;
    }
  }
  // Darkest in the middle, fading outwards.
  EXPECT_GT(frame.pixel(64, 64)[3], frame.pixel(40, 64)[3]);
  EXPECT_GT(frame.pixel(40, 64)[3], frame.pixel(30, 64)[3]);
}

Underline underline(Bounds<ScaledPixels> bounds, float thickness, bool wavy) {
  Underline u;
  u.bounds = bounds;
  u.content_mask = whole();
  u.color = rgb(0xff0000);
  u.thickness = scaled_px(thickness);
  u.wavy = wavy ? 1 : 0;
  return u;
}

TEST_F(RendererTest, WavyUnderlineFollowsTheSineWithAHalfPixelEdge) {
  const Underline u = underline(rect(8, 40, 110, 10), 2, true);
  Scene scene;
  scene.insert_primitive(u);
  RgbaImage frame = render(scene);
  const float height = 10, thickness = 2;
  const float frequency = std::numbers::pi_v<float> * 2.0f * thickness / height;
  const float amplitude = thickness * 0.8f / height;
  for (int32_t y = 40; y < 50; ++y) {
    for (int32_t x = 8; x < 118; ++x) {
      const float sx = (x + 0.5f - 8) / height, sy = (y + 0.5f - 40) / height - 0.5f;
      const float sine = std::sin(sx * frequency) * amplitude;
      const float slope = std::cos(sx * frequency) * amplitude * frequency;
      const float distance = (sy - sine) / std::sqrt(1 + slope * slope) * height;
      const float coverage = saturate(0.5f - std::max(-(distance + thickness / 2), distance - thickness / 2));
      ASSERT_TRUE(channel_near(frame.pixel(x, y)[3], coverage, 3.0f)) << x << "," << y;
    }
  }
}

TEST_F(RendererTest, StraightUnderlineIsItsColourOverItsRectangle) {
  Scene scene;
  scene.insert_primitive(underline(rect(10, 10, 50, 2), 2, false));
  RgbaImage frame = render(scene);
  EXPECT_TRUE(pixel_near(frame, 10, 10, {1, 0, 0, 1}, 0.5f));
  EXPECT_TRUE(pixel_near(frame, 59, 11, {1, 0, 0, 1}, 0.5f));
  EXPECT_TRUE(pixel_near(frame, 10, 12, {0, 0, 0, 0}, 0.5f));
}

AtlasTile atlas_tile(PlatformAtlas& atlas, AtlasKey key, Size<DevicePixels> size, std::vector<uint8_t> bytes) {
  auto tile = atlas.get_or_insert_with(key, [&] { return AtlasBuilder::Result(AtlasBitmap::owned(size, bytes)); });
  EXPECT_TRUE(tile && *tile);
  return tile && *tile ? **tile : AtlasTile{};
}

TEST_F(RendererTest, MonochromeSpritesTintTheirCoverage) {
  GlyphRenderParams params;
  params.glyph_id = GlyphId{42};
  const std::vector<uint8_t> coverage{0, 64, 128, 255, 255, 128, 64, 0};
  AtlasTile tile = atlas_tile(offscreen_->atlas(), params, {device_px(4), device_px(2)}, coverage);
  MonochromeSprite sprite;
  sprite.bounds = rect(10, 20, 4, 2);
  sprite.content_mask = whole();
  sprite.color = rgb(0x00ff00, 0.5f);
  sprite.tile = tile;
  Scene scene;
  scene.insert_primitive(sprite);
  RgbaImage frame = render(scene);
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(pixel_near(frame, 10 + i % 4, 20 + i / 4, {0, 1, 0, 0.5f * coverage[i] / 255.0f}, 1.5f)) << i;
  }
}

TEST_F(RendererTest, AFreedTexturesSlotShowsTheNewTexturesPixels) {
  PlatformAtlas& atlas = offscreen_->atlas();
  GlyphRenderParams first;
  first.glyph_id = GlyphId{1};
  AtlasTile old_tile = atlas_tile(atlas, first, {device_px(2), device_px(2)}, std::vector<uint8_t>(4, 255));
  MonochromeSprite sprite;
  sprite.bounds = rect(0, 0, 2, 2);
  sprite.content_mask = whole();
  sprite.color = rgb(0xffffff);
  sprite.tile = old_tile;
  Scene before;
  before.insert_primitive(sprite);
  EXPECT_EQ(render(before).pixel(0, 0)[3], 255);

  atlas.remove(first);
  GlyphRenderParams second;
  second.glyph_id = GlyphId{2};
  AtlasTile new_tile = atlas_tile(atlas, second, {device_px(2), device_px(2)}, std::vector<uint8_t>(4, 51));
  ASSERT_EQ(new_tile.texture_id, old_tile.texture_id);  // the freed slot, a new texture
  sprite.tile = new_tile;
  Scene after;
  after.insert_primitive(sprite);
  EXPECT_TRUE(channel_near(render(after).pixel(0, 0)[3], 0.2f, 1.0f));
}

TEST_F(RendererTest, TransformedMonochromeSpritesStayInsideTheirContentMask) {
  GlyphRenderParams params;
  AtlasTile tile =
      atlas_tile(offscreen_->atlas(), params, {device_px(40), device_px(40)}, std::vector<uint8_t>(40 * 40, 255));
  MonochromeSprite sprite;
  sprite.bounds = rect(0, 0, 40, 40);
  sprite.content_mask = {rect(30, 30, 40, 40)};
  sprite.color = rgb(0xffffff);
  sprite.tile = tile;
  // Moved by (20, 20): the corner at (20, 20) lies outside the mask.
  sprite.transformation.translation[0] = 20;
  sprite.transformation.translation[1] = 20;
  Scene scene;
  scene.insert_primitive(sprite);
  RgbaImage frame = render(scene);
  EXPECT_TRUE(pixel_near(frame, 25, 25, {0, 0, 0, 0}, 0.5f));
  EXPECT_TRUE(pixel_near(frame, 45, 25, {0, 0, 0, 0}, 0.5f));
  EXPECT_TRUE(pixel_near(frame, 35, 35, {1, 1, 1, 1}, 0.5f));
  EXPECT_TRUE(pixel_near(frame, 59, 59, {1, 1, 1, 1}, 0.5f));
  EXPECT_TRUE(pixel_near(frame, 61, 61, {0, 0, 0, 0}, 0.5f));
}

TEST_F(RendererTest, PolychromeSpritesReadBlueFirstBitmapsWithOpacityGrayscaleAndCorners) {
  // Pure red in blue, green, red, alpha order.
  std::vector<uint8_t> red;
  for (int i = 0; i < 32 * 32; ++i) red.insert(red.end(), {0, 0, 255, 255});
  AtlasTile tile =
      atlas_tile(offscreen_->atlas(), RenderImageParams{ImageId{1}, 0}, {device_px(32), device_px(32)}, red);
  PolychromeSprite plain;
  plain.bounds = rect(4, 4, 32, 32);
  plain.content_mask = whole();
  plain.tile = tile;
  plain.opacity = 0.5f;
  PolychromeSprite gray = plain;
  gray.bounds = rect(44, 4, 32, 32);
  gray.grayscale = 1;
  gray.opacity = 1.0f;
  PolychromeSprite rounded = plain;
  rounded.bounds = rect(84, 4, 32, 32);
  rounded.opacity = 1.0f;
  rounded.corner_radii = Corners<ScaledPixels>::all(scaled_px(10));
  Scene scene;
  scene.insert_primitive(plain);
  scene.insert_primitive(gray);
  scene.insert_primitive(rounded);
  RgbaImage frame = render(scene);
  EXPECT_TRUE(pixel_near(frame, 20, 20, {1, 0, 0, 0.5f}, 1.5f));
  EXPECT_TRUE(pixel_near(frame, 60, 20, {0.2126f, 0.2126f, 0.2126f, 1}, 1.5f));
  for (int32_t y = 4; y < 36; ++y) {
    for (int32_t x = 84; x < 116; ++x) {
      const float coverage =
          saturate(0.5f - reference::quad_sdf(x + 0.5f, y + 0.5f, rounded.bounds, rounded.corner_radii));
      ASSERT_TRUE(pixel_near(frame, x, y, {1, 0, 0, coverage}, 2.5f)) << x << "," << y;
    }
  }
}

// A path with one solid triangle and one quadratic-curve triangle, painted
// through the multisampled paths texture.
Path<ScaledPixels> curve_path(Hsla color) {
  Path<Pixels> path = Path<Pixels>::at({px(10), px(10)});
  path.push_triangle({Point<Pixels>{px(10), px(10)}, {px(60), px(10)}, {px(10), px(60)}},
                     {Point<float>{0, 1}, {0, 1}, {0, 1}});
  // Control points of a quadratic segment: inside where s * s - t < 0.
  path.push_triangle({Point<Pixels>{px(70), px(110)}, {px(90), px(30)}, {px(110), px(110)}},
                     {Point<float>{0, 0}, {0.5f, 0}, {1, 1}});
  ContentMask<Pixels> mask{{{px(0), px(0)}, {px(128), px(128)}}};
  return std::move(path).for_scene(mask, solid_background(color), 1.0f);
}

TEST_F(RendererTest, PathsCoverTheirSolidTrianglesAndTheInsideOfCurves) {
  Scene scene;
  scene.insert_primitive(curve_path(rgb(0x0080ff)));
  RgbaImage frame = render(scene);
  const Color blue = reference::hsla_to_rgba(rgb(0x0080ff));
  EXPECT_TRUE(pixel_near(frame, 20, 20, blue));
  EXPECT_TRUE(pixel_near(frame, 60, 60, {0, 0, 0, 0}, 0.5f));
  // s and t interpolate linearly over the curve triangle.
  auto st = [](float x, float y) {
    const float ax = 70, ay = 110, bx = 90, by = 30, cx = 110, cy = 110;
    const float det = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
    const float wa = ((by - cy) * (x - cx) + (cx - bx) * (y - cy)) / det;
    const float wb = ((cy - ay) * (x - cx) + (ax - cx) * (y - cy)) / det;
    const float wc = 1 - wa - wb;
    return std::pair<float, float>{0.5f * wb + 1 * wc, wc};
  };
  int checked = 0;
  for (int32_t y = 60; y < 108; y += 2) {
    for (int32_t x = 76; x < 106; x += 2) {
      auto [s, t] = st(x + 0.5f, y + 0.5f);
      // Only pixels more than a pixel or so away from the curve and from the
      // triangle's edges, where coverage is all or nothing.
      const float f = s * s - t;
      if (std::fabs(f) < 0.06f || s < 0.05f || s > 0.95f || t > 0.97f) continue;
      ++checked;
      ASSERT_TRUE(pixel_near(frame, x, y, f < 0 ? blue : Color{0, 0, 0, 0}, 3.0f)) << x << "," << y << " f=" << f;
    }
  }
  EXPECT_GT(checked, 50);
}

TEST_F(RendererTest, SurfacesConvertFullRangeYCbCr) {
  auto image = std::make_shared<YCbCrImage>();
  image->width = 4;
  image->height = 4;
  image->luma.assign(16, 200);
  for (int i = 0; i < 4; ++i) image->chroma.insert(image->chroma.end(), {100, 150});
  Scene scene;
  scene.insert_primitive(Surface{rect(10, 10, 20, 20), whole(), image});
  RgbaImage frame = render(scene);
  const float y = 200 / 255.0f, cb = 100 / 255.0f, cr = 150 / 255.0f;
  const Color expected{std::clamp(y + 1.402f * cr - 0.701f, 0.0f, 1.0f),
                       std::clamp(y - 0.3441f * cb - 0.7141f * cr + 0.5291f, 0.0f, 1.0f),
                       std::clamp(y + 1.772f * cb - 0.886f, 0.0f, 1.0f), 1};
  EXPECT_TRUE(pixel_near(frame, 20, 20, expected, 2.0f));
  EXPECT_TRUE(pixel_near(frame, 9, 20, {0, 0, 0, 0}, 0.5f));
}

}  // namespace
}  // namespace duve::linux_platform::testing
