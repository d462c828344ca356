#pragma once
// Shared fixtures of the theme tests: colour comparison and two workspace
// overlays whose values were computed independently.

#include <gtest/gtest.h>

#include "theme/theme.h"

#define EXPECT_RGBA_NEAR(actual, expected)                                   \
  do {                                                                       \
    const ::qz_theme::Rgba a_ = (actual);                                    \
    const ::qz_theme::Rgba e_ = (expected);                                  \
    EXPECT_NEAR(a_.r, e_.r, 2e-5) << "red";                                  \
    EXPECT_NEAR(a_.g, e_.g, 2e-5) << "green";                                \
    EXPECT_NEAR(a_.b, e_.b, 2e-5) << "blue";                                 \
    EXPECT_NEAR(a_.a, e_.a, 2e-5) << "alpha";                                \
  } while (0)

namespace qz_theme::testing_colours {

// compute_overlay_with_highlight of a dark record (hue 20, saturation 0.6,
// brightness 0.45, intensity 0.7, alpha 0.8) with no highlight or accent.
inline WorkspaceOverlay dark_custom_overlay() {
  WorkspaceOverlay o;
  o.chrome = {0.357353f, 0.231353f, 0.170706f, 0.982000f};
  o.text = {0.891665f, 0.876112f, 0.868335f, 1.0f};
  o.text_muted = {0.607219f, 0.570927f, 0.552781f, 1.0f};
  o.text_subtle = {0.399701f, 0.373433f, 0.360299f, 1.0f};
  o.chrome_raised_1 = {0.389485f, 0.269785f, 0.212171f, 0.982900f};
  o.chrome_raised_2 = {0.357353f + (1 - 0.357353f) * 0.08f, 0.231353f + (1 - 0.231353f) * 0.08f,
                       0.170706f + (1 - 0.170706f) * 0.08f, 0.982f + (1 - 0.982f) * 0.08f};
  o.chrome_raised_3 = {0.421618f, 0.308218f, 0.253635f, 0.983800f};
  o.tint = {0.565339f, 0.395325f, 0.316301f, 1.0f};
  o.background = Theme::dark().background;
  o.selection = {0.399610f, 0.433856f, 0.531666f, 0.319870f};
  o.elevated_bg = Theme::dark().elevated_bg;
  o.border_subtle = Theme::dark().border_subtle;
  o.accent = {0.760956f, 0.623250f, 0.564497f, 1.0f};
  o.row_highlight = {0.039216f, 0.517647f, 1.0f, 1.0f};
  o.alpha = 0.8f;
  o.intensity = 0.7f;
  o.highlight_alpha = 0.7f;
  return o;
}

// A light record (hue 140, saturation 0.4, brightness 0.9, intensity 0.5,
// alpha 0.7) with the highlight (300, 0.5, 0.8, 0.9) and the accent (60, 0.9, 0.7).
inline WorkspaceOverlay light_custom_overlay() {
  WorkspaceOverlay o;
  o.chrome = {0.752353f, 0.932353f, 0.814314f, 0.980000f};
  o.text = {0.136584f, 0.163416f, 0.145528f, 1.0f};
  o.text_muted = {0.378534f, 0.421466f, 0.392845f, 1.0f};
  o.text_subtle = {0.533900f, 0.566100f, 0.544633f, 1.0f};
  o.chrome_raised_1 = {0.714735f, 0.885735f, 0.773598f, 0.981000f};
  o.chrome_raised_2 = {0.752353f * 0.92f, 0.932353f * 0.92f, 0.814314f * 0.92f, 0.98f + 0.02f * 0.08f};
  o.chrome_raised_3 = {0.677118f, 0.839118f, 0.732882f, 0.982000f};
  o.tint = {0.481990f, 0.749728f, 0.634907f, 1.0f};
  o.background = Theme::light().background;
  o.selection = {0.293811f, 0.651094f, 0.790072f, 0.226000f};
  o.elevated_bg = Theme::light().elevated_bg;
  o.border_subtle = Theme::light().border_subtle;
  o.accent = {0.550770f, 0.345085f, 0.696300f, 1.0f};
  o.row_highlight = {0.638000f, 0.638000f, 0.185020f, 1.0f};
  o.alpha = 0.7f;
  o.intensity = 0.5f;
  o.highlight_alpha = 0.9f;
  return o;
}

}  // namespace qz_theme::testing_colours
