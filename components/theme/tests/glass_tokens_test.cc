#include "theme/glass_tokens.h"

#include <string_view>

#include <gtest/gtest.h>

#include "test_colours.h"
#include "theme/workspace_theme.h"

namespace qz_theme {
namespace {

struct TokenCase {
  bool dark;
  bool overlay;
  std::string_view token;
  Rgba expected;
};

// Expected values computed independently (double precision) from the token
// formulas. The overlays are the ones the workspace overlay test pins down.
const TokenCase kCases[] = {
      {true, false, "center_panel_glass_bg", {0.070549, 0.070549, 0.078392, 0.836000}},
      {true, false, "center_panel_glass_child_bg", {0.099109, 0.099109, 0.106952, 0.780000}},
      {true, false, "center_panel_glass_border", {0.234321, 0.234321, 0.242164, 0.500000}},
      {true, false, "control_glass_border", {0.308928, 0.308928, 0.316771, 0.790000}},
      {true, false, "control_glass_border_active", {0.279664, 0.331574, 0.390901, 0.805500}},
      {true, false, "control_glass_hover_bg", {0.091519, 0.143429, 0.202757, 0.484000}},
      {true, false, "control_glass_active_bg", {0.096250, 0.182531, 0.275947, 0.570240}},
      {true, false, "sidebar_selected_row_bg", {0.090938, 0.152362, 0.221127, 0.738000}},
      {true, false, "sidebar_selected_row_border", {0.256971, 0.349135, 0.448386, 0.832000}},
      {true, false, "dropdown_glass_bg", {0.132514, 0.139978, 0.155224, 1.000000}},
      {true, false, "picker_glass_bg", {0.122891, 0.129589, 0.144075, 0.740000}},
      {true, false, "timeline_panel_bg", {0.124027, 0.135284, 0.153833, 0.840000}},
      {false, false, "center_panel_glass_bg", {0.960370, 0.978978, 0.998386, 0.851200}},
      {false, false, "center_panel_glass_child_bg", {0.886433, 0.922227, 0.959256, 0.821200}},
      {false, false, "center_panel_glass_border", {0.900830, 0.918136, 0.936734, 0.240000}},
      {false, false, "control_glass_border", {0.790086, 0.804970, 0.822062, 0.536000}},
      {false, false, "control_glass_border_active", {0.722808, 0.779226, 0.838005, 0.554900}},
      {false, false, "control_glass_hover_bg", {0.877274, 0.929869, 0.985900, 0.592768}},
      {false, false, "control_glass_active_bg", {0.815797, 0.897224, 0.982879, 0.674080}},
      {false, false, "sidebar_selected_row_bg", {0.828916, 0.901751, 0.977268, 0.834400}},
      {false, false, "sidebar_selected_row_border", {0.681627, 0.763467, 0.847764, 0.558400}},
      {false, false, "dropdown_glass_bg", {0.897645, 0.927243, 0.960248, 1.000000}},
      {false, false, "picker_glass_bg", {0.893763, 0.925479, 0.960027, 0.880000}},
      {false, false, "timeline_panel_bg", {0.881043, 0.922033, 0.964288, 0.820000}},
      {true, true, "center_panel_glass_bg", {0.252757, 0.174007, 0.139044, 0.772000}},
      {true, true, "center_panel_glass_child_bg", {0.230299, 0.173599, 0.150622, 0.720000}},
      {true, true, "center_panel_glass_border", {0.383732, 0.319157, 0.291899, 0.500000}},
      {true, true, "control_glass_border", {0.443398, 0.385280, 0.361532, 0.780000}},
      {true, true, "control_glass_border_active", {0.485633, 0.416930, 0.388527, 0.805500}},
      {true, true, "control_glass_hover_bg", {0.299764, 0.233382, 0.206241, 0.457600}},
      {true, true, "control_glass_active_bg", {0.319534, 0.261816, 0.243237, 0.542080}},
      {true, true, "sidebar_selected_row_bg", {0.240077, 0.235407, 0.263700, 0.696000}},
      {true, true, "sidebar_selected_row_border", {0.393625, 0.422323, 0.482894, 0.784000}},
      {true, true, "dropdown_glass_bg", {0.212721, 0.182607, 0.174257, 1.000000}},
      {true, true, "picker_glass_bg", {0.218368, 0.179542, 0.166396, 0.740000}},
      {true, true, "timeline_panel_bg", {0.252088, 0.201286, 0.181467, 0.840000}},
      {false, true, "center_panel_glass_bg", {0.957026, 0.963953, 0.969291, 0.814000}},
      {false, true, "center_panel_glass_child_bg", {0.883976, 0.907223, 0.919039, 0.784000}},
      {false, true, "center_panel_glass_border", {0.897720, 0.904162, 0.909676, 0.240000}},
      {false, true, "control_glass_border", {0.787412, 0.792952, 0.798792, 0.530000}},
      {false, true, "control_glass_border_active", {0.757595, 0.736521, 0.785878, 0.598300}},
      {false, true, "control_glass_hover_bg", {0.904481, 0.882318, 0.932069, 0.625920}},
      {false, true, "control_glass_active_bg", {0.862148, 0.845376, 0.913855, 0.715200}},
      {false, true, "sidebar_selected_row_bg", {0.873407, 0.868942, 0.860329, 0.808000}},
      {false, true, "sidebar_selected_row_border", {0.753187, 0.747736, 0.699963, 0.538000}},
      {false, true, "dropdown_glass_bg", {0.902431, 0.914680, 0.929915, 1.000000}},
      {false, true, "picker_glass_bg", {0.897030, 0.912464, 0.926730, 0.880000}},
      {false, true, "timeline_panel_bg", {0.883144, 0.898568, 0.918980, 0.820000}},
};

Rgba token(std::string_view name, const Theme& t) {
  if (name == "center_panel_glass_bg") return center_panel_glass_bg(t);
  if (name == "center_panel_glass_child_bg") return center_panel_glass_child_bg(t);
  if (name == "center_panel_glass_border") return center_panel_glass_border(t);
  if (name == "control_glass_border") return control_glass_border(t);
  if (name == "control_glass_border_active") return control_glass_border_active(t);
  if (name == "control_glass_hover_bg") return control_glass_hover_bg(t);
  if (name == "control_glass_active_bg") return control_glass_active_bg(t);
  if (name == "sidebar_selected_row_bg") return sidebar_selected_row_bg(t);
  if (name == "sidebar_selected_row_border") return sidebar_selected_row_border(t);
  if (name == "dropdown_glass_bg") return dropdown_glass_bg(t);
  if (name == "picker_glass_bg") return picker_glass_bg(t);
  if (name == "timeline_panel_bg") return glass_tokens::timeline_panel_bg(t);
  ADD_FAILURE() << "unknown token " << name;
  return {};
}

class GlassTokens : public ::testing::Test {
 protected:
  void TearDown() override {
    set_workspace_overlay(std::nullopt);
    active_appearance_cell().store(true);
  }
};

TEST_F(GlassTokens, MatchIndependentTableInBothAppearancesWithAndWithoutOverlay) {
  for (const TokenCase& c : kCases) {
    active_appearance_cell().store(c.dark);
    if (c.overlay) {
      set_workspace_overlay(c.dark ? testing_colours::dark_custom_overlay() : testing_colours::light_custom_overlay());
    } else {
      set_workspace_overlay(std::nullopt);
    }
    const Theme& theme = c.dark ? Theme::dark() : Theme::light();
    SCOPED_TRACE(::testing::Message() << c.token << (c.dark ? " dark" : " light") << (c.overlay ? " overlay" : ""));
    EXPECT_RGBA_NEAR(token(c.token, theme), c.expected);
  }
}

TEST_F(GlassTokens, CenterPanelAlphaFollowsGlassStrength) {
  EXPECT_NEAR(center_panel_glass_bg(Theme::light()).a, 0.38f + 0.62f * 0.76f, 1e-6);
  EXPECT_NEAR(center_panel_glass_bg(Theme::dark()).a, 0.836f, 1e-6);
}

TEST_F(GlassTokens, OverlayInputsOutsideUnitRangeAreClamped) {
  WorkspaceOverlay over = testing_colours::dark_custom_overlay();
  over.intensity = 1.0f;
  over.alpha = 1.0f;
  over.highlight_alpha = 1.0f;
  set_workspace_overlay(over);
  const Rgba at_one = control_glass_active_bg(Theme::dark());
  over.intensity = 2.0f;
  over.alpha = 2.0f;
  over.highlight_alpha = 2.0f;
  set_workspace_overlay(over);
  EXPECT_EQ(control_glass_active_bg(Theme::dark()), at_one);
}

TEST_F(GlassTokens, BoundedAlphasHoldForAnyOpacity) {
  for (bool dark : {true, false}) {
    for (float a : {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f}) {
      WorkspaceOverlay over = dark ? testing_colours::dark_custom_overlay() : testing_colours::light_custom_overlay();
      over.alpha = a;
      set_workspace_overlay(over);
      active_appearance_cell().store(dark);
      const Theme& t = dark ? Theme::dark() : Theme::light();
      const float border = control_glass_border(t).a;
      EXPECT_GE(border, dark ? 0.66f : 0.42f);
      EXPECT_LE(border, dark ? 0.9f : 0.64f);
      EXPECT_EQ(dropdown_glass_bg(t).a, 1.0f);
      for (float opacity : {0.0f, 0.5f, 5.0f}) {
        const float layer = glass_tokens::elevated_layer_bg(t, {0.5f, 0.5f, 9.0f, 9.0f, opacity, opacity}).a;
        EXPECT_GE(layer, 0.16f);
        EXPECT_LE(layer, 0.98f);
      }
    }
  }
}

TEST_F(GlassTokens, ElevatedLayersDecideAppearanceFromTheActiveTheme) {
  // The light theme's colours, decided dark because the active theme is dark:
  // the dark branch scales the alpha by the dark opacity factor.
  active_appearance_cell().store(true);
  const glass_tokens::LayerFactors factors{0.0f, 0.0f, 0.0f, 0.0f, 0.9f, 0.2f};
  const float dark_decided = glass_tokens::elevated_layer_bg(Theme::light(), factors).a;
  active_appearance_cell().store(false);
  const float light_decided = glass_tokens::elevated_layer_bg(Theme::light(), factors).a;
  EXPECT_LT(dark_decided, light_decided);
  // Tokens other than the elevated ones decide from the given theme.
  active_appearance_cell().store(true);
  EXPECT_NEAR(center_panel_glass_bg(Theme::light()).a, 0.8512f, 1e-5);
}

}  // namespace
}  // namespace qz_theme
