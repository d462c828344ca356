#pragma once
// Shared by the renderer tests: an off-screen renderer on a surfaceless EGL
// context, scene builders, and the shader formulas computed on the CPU so
// that probes compare against values derived independently of the GLSL.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "duve/scene.h"
#include "platform/linux/egl_offscreen.h"

namespace duve::linux_platform::testing {

inline Bounds<ScaledPixels> rect(float x, float y, float w, float h) {
  return {{scaled_px(x), scaled_px(y)}, {scaled_px(w), scaled_px(h)}};
}

inline ContentMask<ScaledPixels> whole(float size = 10000) { return {rect(0, 0, size, size)}; }

// An opaque colour from 8-bit red, green and blue.
inline Hsla rgb(uint32_t hex, float alpha = 1.0f) {
  Rgba c{((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha};
  return c.to_hsla();
}

inline Quad quad(Bounds<ScaledPixels> bounds, Background background) {
  Quad q;
  q.bounds = bounds;
  q.content_mask = whole();
  q.background = background;
  return q;
}

// A renderer drawing into a transparent off-screen frame, so that a probe
// reads the primitive's own colour times its coverage.
class RendererTest : public ::testing::Test {
 protected:
  static constexpr int32_t kSize = 128;

  void SetUp() override { make_renderer(GlFlavor::Core33, {device_px(kSize), device_px(kSize)}); }

  void make_renderer(GlFlavor flavor, Size<DevicePixels> size, std::shared_ptr<InstanceBufferPool> pool = nullptr) {
    offscreen_.reset();
    auto created = EglOffscreenRenderer::create(size, flavor, std::move(pool));
    ASSERT_TRUE(created.has_value()) << created.error().to_string();
    offscreen_ = std::move(*created);
    offscreen_->renderer().set_opaque(false);
  }

  RgbaImage render(Scene& scene) {
    scene.finish();
    auto frame = offscreen_->render(scene);
    EXPECT_TRUE(frame.has_value()) << frame.error().to_string();
    return frame ? std::move(*frame) : RgbaImage{};
  }

  std::unique_ptr<EglOffscreenRenderer> offscreen_;
};

// The probed channel (0..255) against an expected fraction, within `tolerance` of 255.
inline ::testing::AssertionResult channel_near(uint8_t actual, float expected, float tolerance = 2.0f) {
  float want = expected * 255.0f;
  if (std::fabs(actual - want) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "channel " << int(actual) << " vs expected " << want;
}

// CPU forms of the shader formulas.
namespace reference {

inline float saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }

struct Color {
  float r, g, b, a;
};

inline Color hsla_to_rgba(Hsla c) {
  float h = c.h * 6.0f;
  float chroma = (1.0f - std::fabs(2.0f * c.l - 1.0f)) * c.s;
  float x = chroma * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
  float m = c.l - chroma / 2.0f;
  float r, g, b;
  if (h < 1)
    r = chroma, g = x, b = 0;
  else if (h < 2)
    r = x, g = chroma, b = 0;
  else if (h < 3)
    r = 0, g = chroma, b = x;
  else if (h < 4)
    r = 0, g = x, b = chroma;
  else if (h < 5)
    r = x, g = 0, b = chroma;
  else
    r = chroma, g = 0, b = x;
  return {r + m, g + m, b + m, c.a};
}

// Rounded-rectangle distance of a pixel centre; radii top left, top right,
// bottom right, bottom left.
inline float quad_sdf(float px, float py, Bounds<ScaledPixels> b, Corners<ScaledPixels> radii = {}) {
  float hx = b.size.width.value / 2, hy = b.size.height.value / 2;
  float vx = px - (b.origin.x.value + hx), vy = py - (b.origin.y.value + hy);
  float r = vx < 0 ? (vy < 0 ? radii.top_left.value : radii.bottom_left.value)
                   : (vy < 0 ? radii.top_right.value : radii.bottom_right.value);
  float ex = std::fabs(vx) - hx + r, ey = std::fabs(vy) - hy + r;
  if (r == 0) return std::max(ex, ey);
  return std::hypot(std::max(ex, 0.0f), std::max(ey, 0.0f)) + std::min(0.0f, std::max(ex, ey)) - r;
}

inline Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline Color over(Color below, Color above) {
  float alpha = above.a + below.a * (1 - above.a);
  if (alpha == 0) return {0, 0, 0, 0};
  auto channel = [&](float top, float bottom) { return (top * above.a + bottom * below.a * (1 - above.a)) / alpha; };
  return {channel(above.r, below.r), channel(above.g, below.g), channel(above.b, below.b), alpha};
}

inline float erf(float x) {
  float s = x < 0 ? -1.0f : (x > 0 ? 1.0f : 0.0f);
  float a = std::fabs(x);
  float q = 1 + (0.278393f + (0.230389f + (0.000972f + 0.078108f * a) * a) * a) * a;
  q *= q;
  return s - s / (q * q);
}

// The quad program's colour at a pixel centre for a solid fill and a solid
// border: fill, then the border composited over it by inner coverage, then
// the outer coverage.
inline Color quad_color(float x, float y, const Quad& q) {
  const Color fill = hsla_to_rgba(q.background.solid);
  const auto& w = q.border_widths;
  const auto& c = q.corner_radii;
  if (w == Edges<ScaledPixels>{} && c == Corners<ScaledPixels>{}) return fill;
  const float hx = q.bounds.size.width.value / 2, hy = q.bounds.size.height.value / 2;
  const float vx = x - q.bounds.origin.x.value - hx, vy = y - q.bounds.origin.y.value - hy;
  const float r =
      vx < 0 ? (vy < 0 ? c.top_left.value : c.bottom_left.value) : (vy < 0 ? c.top_right.value : c.bottom_right.value);
  float rx = vx < 0 ? w.left.value : w.right.value;
  float ry = vy < 0 ? w.top.value : w.bottom.value;
  if (rx == 0) rx = -0.5f;
  if (ry == 0) ry = -0.5f;
  const float kx = std::fabs(vx) - hx, ky = std::fabs(vy) - hy;
  const float ex = kx + r, ey = ky + r;
  const float sx = kx + rx, sy = ky + ry;
  const bool near_corner = ex >= 0 && ey >= 0;
  if (sx < -0.5f && sy < -0.5f && !near_corner) return fill;
  const float outer = r == 0
                          ? std::max(ex, ey)
                          : std::hypot(std::max(ex, 0.0f), std::max(ey, 0.0f)) + std::min(0.0f, std::max(ex, ey)) - r;
  float inner;
  if (ex <= 0 || ey <= 0) {
    inner = -std::max(sx, sy);
  } else if (sx > 0 || sy > 0) {
    inner = -1;
  } else if (rx == ry) {
    inner = -(outer + rx);
  } else {
    const float ax = std::max(0.0f, r - rx), ay = std::max(0.0f, r - ry);
    inner = (std::hypot(ex / ax, ey / ay) - 1) * (ax + ay) * -0.5f;
  }
  Color color = fill;
  if (std::max(inner, outer) < 0.5f) {
    color = reference::mix(fill, reference::over(fill, hsla_to_rgba(q.border_color)), saturate(0.5f - inner));
  }
  color.a *= saturate(0.5f - outer);
  return color;
}

}  // namespace reference

// Compares a probed pixel of a transparent frame, where standard blending
// leaves the colour premultiplied by its alpha, with a straight colour.
inline ::testing::AssertionResult pixel_near(const RgbaImage& frame, int32_t x, int32_t y, reference::Color expected,
                                             float tolerance = 2.5f) {
  auto p = frame.pixel(x, y);
  const float want[4] = {expected.r * expected.a, expected.g * expected.a, expected.b * expected.a, expected.a};
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(p[i] - want[i] * 255.0f) > tolerance) {
      return ::testing::AssertionFailure()
             << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", "
             << int(p[3]) << "), expected (" << want[0] * 255 << ", " << want[1] * 255 << ", " << want[2] * 255 << ", "
             << want[3] * 255 << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace duve::linux_platform::testing
