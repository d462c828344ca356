#pragma once
// Glass colour tokens: the translucent surfaces of the chrome (the centre
// panel, controls on it, dropdowns, pickers, cards, the sidebar's selected
// row, the chat timeline).
//
// Each token is a pure function of the given theme and the calling thread's
// workspace overlay (when the slot holds one, the workspace's chrome,
// selection and accent replace the theme's). The light/dark decision is made
// on the given theme, except for `elevated_layer_bg` and `timeline_panel_bg`,
// which decide on the active theme. Call them on the rendering thread.
//
//   auto theme = qz_theme::active_theme();
//   Rgba hover = qz_theme::control_glass_hover_bg(*theme);

#include "theme/theme.h"

namespace qz_theme {

Rgba center_panel_glass_bg(const Theme& theme);
Rgba center_panel_glass_child_bg(const Theme& theme);
Rgba center_panel_glass_border(const Theme& theme);
Rgba control_glass_border(const Theme& theme);
Rgba control_glass_border_active(const Theme& theme);
Rgba control_glass_hover_bg(const Theme& theme);
Rgba control_glass_active_bg(const Theme& theme);
Rgba sidebar_selected_row_bg(const Theme& theme);
Rgba sidebar_selected_row_border(const Theme& theme);
Rgba dropdown_glass_bg(const Theme& theme);
Rgba picker_glass_bg(const Theme& theme);

namespace glass_tokens {

// The six tuning factors of an elevated layer, in this order.
struct LayerFactors {
  float light_text_mix;
  float dark_lift_mix;
  float light_tint;
  float dark_tint;
  float light_opacity;
  float dark_opacity;
};

Rgba elevated_layer_bg(const Theme& theme, const LayerFactors& factors);
Rgba timeline_panel_bg(const Theme& theme);

}  // namespace glass_tokens

}  // namespace qz_theme
