#pragma once
// The application's colour vocabulary: the two built-in themes (dark and
// light), their syntax colours, and which one is active.
//
// Every view asks `active_theme()` for its colours while it renders. The
// process-wide appearance flag picks the built-in record; the application
// shell may install a per-thread override (a blend of the two records during
// an appearance transition) and clears it when the transition ends.
//
//   auto theme = qz_theme::active_theme();   // a handle, cheap to copy
//   duve::Hsla fg = theme->text.to_hsla();
//
// `active_theme()` hands out a shared handle rather than a bare reference:
// an override replaced or cleared while a caller still holds the handle stays
// alive until that handle is dropped. Overrides are per thread and meant for
// the UI thread; other threads always see the built-in record of the current
// appearance.

#include <atomic>
#include <memory>
#include <optional>

#include "duve/color.h"

namespace qz_theme {

using duve::Rgba;

struct Theme {
  Rgba panel_bg;
  Rgba window_glass;
  Rgba background;
  Rgba surface;
  Rgba foreground_alt;
  Rgba element_bg;
  Rgba element_hover_bg;
  Rgba selection_bg;
  Rgba elevated_bg;
  Rgba text;
  Rgba text_muted;
  Rgba text_subtle;
  Rgba border;
  Rgba border_subtle;
  Rgba accent;
  Rgba text_on_accent;
  Rgba success;
  Rgba danger;
  Rgba warning;
  Rgba success_bg;
  Rgba danger_bg;
  Rgba success_alt;
  Rgba danger_alt;
  Rgba status_green;
  Rgba status_yellow;
  Rgba status_red;
  Rgba status_grey;
  Rgba indicator_green;
  Rgba indicator_purple;
  Rgba indicator_red;
  Rgba indicator_amber;
  Rgba indicator_red_alt;
  Rgba action_orange;
  Rgba action_green;
  Rgba action_red;
  Rgba action_purple;
  Rgba action_orange_deep;
  Rgba action_green_deep;
  Rgba action_red_deep;
  Rgba action_purple_deep;
  Rgba info;
  Rgba info_bg;
  Rgba error_text;
  Rgba error_bg;
  Rgba surface_alt;
  Rgba border_alt;
  Rgba pill_bg;
  Rgba pill_hover_bg;
  Rgba pill_active_bg;
  Rgba neutral_fill;
  Rgba neutral_fill_strong;
  Rgba swatch_green;
  Rgba swatch_blue;
  Rgba swatch_grey;
  Rgba swatch_orange;
  Rgba swatch_amber;
  Rgba swatch_green_alt;
  // Corner radius in pixels.
  float radius = 14.0f;

  static const Theme& dark();
  static const Theme& light();

  bool operator==(const Theme&) const = default;
};

struct SyntaxTheme {
  Rgba keyword;
  Rgba string;
  Rgba comment;
  Rgba number;
  Rgba function;
  Rgba type;
  Rgba variable;
  Rgba operator_;  // "operator" is a keyword
  Rgba punctuation;
  Rgba constant;
  Rgba attribute;
  Rgba tag;
  Rgba text;

  static const SyntaxTheme& dark();
  static const SyntaxTheme& light();

  bool operator==(const SyntaxTheme&) const = default;
};

// A workspace's own colours, computed by `workspace_theme`; the glass tokens
// use it in place of the theme's chrome, selection and accent.
struct WorkspaceOverlay {
  Rgba chrome;
  Rgba text;
  Rgba text_muted;
  Rgba text_subtle;
  Rgba chrome_raised_1;
  Rgba chrome_raised_2;
  Rgba chrome_raised_3;
  Rgba tint;
  Rgba background;
  Rgba selection;
  Rgba elevated_bg;
  Rgba border_subtle;
  Rgba accent;
  Rgba row_highlight;
  float alpha = 0.0f;
  float intensity = 0.0f;
  float highlight_alpha = 0.0f;

  bool operator==(const WorkspaceOverlay&) const = default;
};

using ThemeHandle = std::shared_ptr<const Theme>;
using SyntaxThemeHandle = std::shared_ptr<const SyntaxTheme>;

// The calling thread's override, else the built-in record of the appearance.
ThemeHandle active_theme();
SyntaxThemeHandle active_syntax_theme();

void set_theme_override(const Theme& theme);
void set_syntax_override(const SyntaxTheme& theme);
// Empties both override slots of the calling thread.
void clear_theme_override();
bool has_theme_override();

// Per-channel blend a + (b - a) * t; t is not clamped. The radius is a's
// below t = 0.5, b's from 0.5 on.
Theme lerp_themes(const Theme& a, const Theme& b, float t);
SyntaxTheme lerp_syntax_themes(const SyntaxTheme& a, const SyntaxTheme& b, float t);

// Luma 0.299 R + 0.587 G + 0.114 B of `background` above 0.5.
bool is_light(const Theme& theme);
bool is_light_theme();

// The process-wide appearance flag: true is dark. Store with release order.
std::atomic<bool>& active_appearance_cell();

// The calling thread's workspace overlay slot, filled by the root view around
// the render of a workspace's chrome.
std::optional<WorkspaceOverlay> workspace_overlay();
void set_workspace_overlay(std::optional<WorkspaceOverlay> overlay);

// Colour helpers shared by the token modules.
constexpr Rgba hex(uint32_t rgb, float alpha = 1.0f) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
          static_cast<float>(rgb & 0xff) / 255.0f, alpha};
}

}  // namespace qz_theme
