#pragma once
// Shared by the renderer tests: an off-screen renderer on a surfaceless EGL
// context, scene builders, and the shader formulas computed on the CPU so
// that probes compare against values derived independently of the GLSL.

#include <gtest/gtest.h>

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
  if (h < 1) r = chroma, g = x, b = 0;
  else if (h < 2) r = x, g = chroma, b = 0;
  else if (h < 3) r = 0, g = chroma, b = x;
  else if (h < 4) r = 0, g = x, b = chroma;
  else if (h < 5) r = x, g = 0, b = chroma;
  else r = chroma, g = 0, b = x;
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

inline float erf(float x) {
  float s = x < 0 ? -1.0f : (x > 0 ? 1.0f : 0.0f);
  float a = std::fabs(x);
  float q = 1 + (0.278393f + (0.230389f + (0.000972f + 0.078108f * a) * a) * a) * a;
  q *= q;
  return s - s / (q * q);
}

}  // namespace reference
}  // namespace duve::linux_platform::testing
