#pragma once
// Small colour arithmetic shared by the theme's token modules.

#include <algorithm>
#include <cmath>

#include "theme/theme.h"

namespace qz_theme {

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Red, green and blue from x toward y by t; the alpha stays x's.
inline Rgba mix(Rgba x, Rgba y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a};
}

// All four channels.
inline Rgba mix4(Rgba x, Rgba y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

inline Rgba with_alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

// Hue in degrees reduced into 0..360; a non-finite hue counts as 0.
inline float normalize_hue(float h) {
  if (!std::isfinite(h)) return 0.0f;
  float r = std::fmod(h, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r = 0.0f;
  return r;
}

// An opaque colour from hue (degrees), chroma and lightness.
inline Rgba from_hue_chroma_lightness(float hue, float c, float l) {
  const float h = normalize_hue(hue);
  const float x = c * (1.0f - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  switch (std::min(static_cast<int>(h / 60.0f), 5)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  const float m = l - c / 2.0f;
  return {r + m, g + m, b + m, 1.0f};
}

// Standard HSL (saturation and lightness 0..1) to an opaque colour.
inline Rgba from_hsl(float hue, float s, float l) {
  return from_hue_chroma_lightness(hue, (1.0f - std::fabs(2.0f * l - 1.0f)) * s, l);
}

// HSV (value 0..1) through HSL to an opaque colour.
inline Rgba from_hsv(float hue, float s, float v) {
  const float l = v * (1.0f - s / 2.0f);
  const float sl = (l == 0.0f || l == 1.0f) ? 0.0f : (v - l) / std::min(l, 1.0f - l);
  return from_hsl(hue, sl, l);
}

}  // namespace qz_theme
