#include "theme/workspace_theme.h"

#include <gtest/gtest.h>

#include "test_colours.h"

namespace qz_theme::workspace_theme {
namespace {

class WorkspaceTheme : public ::testing::Test {
 protected:
  void TearDown() override { active_appearance_cell().store(true); }
};

void expect_overlay_near(const WorkspaceOverlay& a, const WorkspaceOverlay& e) {
  EXPECT_RGBA_NEAR(a.chrome, e.chrome);
  EXPECT_RGBA_NEAR(a.text, e.text);
  EXPECT_RGBA_NEAR(a.text_muted, e.text_muted);
  EXPECT_RGBA_NEAR(a.text_subtle, e.text_subtle);
  EXPECT_RGBA_NEAR(a.chrome_raised_1, e.chrome_raised_1);
  EXPECT_RGBA_NEAR(a.chrome_raised_2, e.chrome_raised_2);
  EXPECT_RGBA_NEAR(a.chrome_raised_3, e.chrome_raised_3);
  EXPECT_RGBA_NEAR(a.tint, e.tint);
  EXPECT_RGBA_NEAR(a.background, e.background);
  EXPECT_RGBA_NEAR(a.selection, e.selection);
  EXPECT_RGBA_NEAR(a.elevated_bg, e.elevated_bg);
  EXPECT_RGBA_NEAR(a.border_subtle, e.border_subtle);
  EXPECT_RGBA_NEAR(a.accent, e.accent);
  EXPECT_RGBA_NEAR(a.row_highlight, e.row_highlight);
  EXPECT_NEAR(a.alpha, e.alpha, 1e-6);
  EXPECT_NEAR(a.intensity, e.intensity, 1e-6);
  EXPECT_NEAR(a.highlight_alpha, e.highlight_alpha, 1e-6);
}

TEST_F(WorkspaceTheme, ContrastRatioMatchesIndependentValues) {
  struct Case {
    Rgba a, b;
    float ratio;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, {0, 0, 0, 1}, 21.0f},
      {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, 5.280823f},
      {hex(0x0a84ff), hex(0x1c1c1e), 4.664802f},
      {hex(0x828287), hex(0xffffff), 3.823694f},
      {hex(0x828287, 0.1f), hex(0xffffff, 0.0f), 3.823694f},  // alpha ignored
      {hex(0x336699), hex(0x336699), 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 1e-4);
    EXPECT_NEAR(contrast_ratio(c.b, c.a), c.ratio, 1e-4);
  }
}

TEST_F(WorkspaceTheme, EnsureContrastStepsTowardTheTarget) {
  struct Case {
    Rgba fg, bg;
    bool toward_white;
    Rgba expected;
  };
  const Case cases[] = {
      {{0.3f, 0.3f, 0.3f, 1}, {0, 0, 0, 1}, true, {0.4575f, 0.4575f, 0.4575f, 1}},
      {{0.6f, 0.6f, 0.65f, 0.5f}, {1, 1, 1, 1}, false, {0.45f, 0.45f, 0.4875f, 0.625f}},
      {{0.4f, 0.4f, 0.45f, 0.5f}, {1, 1, 1, 1}, false, {0.4f, 0.4f, 0.45f, 0.5f}},  // already readable
      {{0, 0, 0, 1}, {0, 0, 0, 1}, false, {0, 0, 0, 1}},  // stops at its limit
  };
  for (const Case& c : cases) EXPECT_RGBA_NEAR(ensure_contrast(c.fg, c.bg, c.toward_white), c.expected);
  EXPECT_NEAR(contrast_ratio(ensure_contrast({0, 0, 0, 1}, {0, 0, 0, 1}, false), {0, 0, 0, 1}), 1.0f, 1e-6);
}

TEST_F(WorkspaceTheme, OverlaysMatchIndependentValues) {
  ChromeRecord dark{20.0f, 0.6f, 0.45f, 0.7f, 0.8f, Appearance::Dark};
  expect_overlay_near(compute_overlay_with_highlight(dark, std::nullopt, std::nullopt),
                      testing_colours::dark_custom_overlay());

  // Light derived even while the application is dark.
  ChromeRecord light{140.0f, 0.4f, 0.9f, 0.5f, 0.7f, Appearance::Light};
  expect_overlay_near(
      compute_overlay_with_highlight(light, HighlightColor{300.0f, 0.5f, 0.8f, 0.9f}, AccentColor{60.0f, 0.9f, 0.7f}),
      testing_colours::light_custom_overlay());
}

TEST_F(WorkspaceTheme, DefaultRecordUsesFixedHighlights) {
  ChromeRecord record = default_record(true);  // appearance unset: follows the flag (dark)
  const WorkspaceOverlay o = compute_overlay_with_highlight(record, std::nullopt, std::nullopt);
  EXPECT_RGBA_NEAR(o.chrome, (Rgba{0.154475f, 0.155875f, 0.164737f, 0.947200f}));
  EXPECT_RGBA_NEAR(o.accent, (Rgba{0.583329f, 0.750729f, 0.898f, 1.0f}));
  EXPECT_RGBA_NEAR(o.row_highlight, (Rgba{0.384956f, 0.507991f, 0.94f, 1.0f}));
  EXPECT_RGBA_NEAR(o.selection, (Rgba{0.236038f, 0.551174f, 0.869088f, 0.253367f}));

  record.saturation += 0.0004f;
  EXPECT_EQ(default_primary_highlight(record), (HighlightColor{226.7f, 0.531f, 1.0f, 0.7f}));
  record.saturation = 0.1f + 0.001f;
  EXPECT_EQ(default_primary_highlight(record), derive_highlight_accent(record));

  // The same record read under the light flag is not the light default.
  active_appearance_cell().store(false);
  EXPECT_FALSE(is_default(default_record(true)));
  EXPECT_EQ(default_interactive_accent(default_record(false)), (HighlightColor{280.4f, 0.061f, 1.0f, 0.7f}));
}

TEST_F(WorkspaceTheme, ZeroIntensityKeepsThePanelColour) {
  ChromeRecord record{100.0f, 0.9f, 0.9f, 0.0f, 0.5f, Appearance::Dark};
  EXPECT_EQ(compute_overlay_with_highlight(record, std::nullopt, std::nullopt).chrome, Theme::dark().panel_bg);
}

TEST_F(WorkspaceTheme, PrimaryTextAlwaysReadsOnTheChrome) {
  for (bool dark : {true, false}) {
    for (float hue : {0.0f, 60.0f, 200.0f, 320.0f}) {
      for (float v : {0.0f, 0.5f, 1.0f}) {
        ChromeRecord r{hue, 1.0f, v, 1.0f, 1.0f, dark ? Appearance::Dark : Appearance::Light};
        const WorkspaceOverlay o = compute_overlay_with_highlight(r, std::nullopt, std::nullopt);
        const float ratio = contrast_ratio(o.text, o.chrome);
        // After the last step the text is pure white or black.
        if (ratio < 4.5f) EXPECT_RGBA_NEAR(o.text, dark ? (Rgba{1, 1, 1, 1}) : (Rgba{0, 0, 0, 1}));
      }
    }
  }
}

}  // namespace
}  // namespace qz_theme::workspace_theme
