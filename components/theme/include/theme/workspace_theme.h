#pragma once
// A workspace's own colours: from the chrome record chosen in the sidebar's
// colour picker (per appearance) to the `WorkspaceOverlay` that the glass
// tokens and the views read, with a text palette that stays readable on the
// tinted chrome.
//
//   ChromeRecord record = workspace_theme::default_record(/*dark=*/true);
//   record.hue = 20.0f;
//   WorkspaceOverlay o = workspace_theme::compute_overlay_with_highlight(record, {}, {});
//   qz_theme::set_workspace_overlay(o);   // before rendering the chrome

#include <array>
#include <optional>

#include "theme/theme.h"

namespace qz_theme {

enum class Appearance { Light, Dark };

// Hue in degrees; saturation, brightness (HSV value), intensity and alpha in
// 0..1. An unset appearance follows the application's appearance flag.
struct ChromeRecord {
  float hue = 0.0f;
  float saturation = 0.0f;
  float brightness = 0.0f;
  float intensity = 0.0f;
  float alpha = 0.0f;
  std::optional<Appearance> appearance;
};

// A highlight colour as HSV (hue in degrees) with an alpha.
struct HighlightColor {
  float hue = 0.0f;
  float saturation = 0.0f;
  float brightness = 0.0f;
  float alpha = 0.0f;
  bool operator==(const HighlightColor&) const = default;
};

// An accent colour from the settings, as HSV (hue in degrees).
struct AccentColor {
  float hue = 0.0f;
  float saturation = 0.0f;
  float brightness = 0.0f;
};

namespace workspace_theme {

// The record's own appearance, else the application's.
bool is_effectively_dark(const ChromeRecord& record);
// The colour picker's starting values for an appearance.
ChromeRecord default_record(bool dark);
// Each number within 0.0005 of the default of the record's effective appearance.
bool is_default(const ChromeRecord& record);

// The WCAG 2 contrast ratio; alpha is ignored.
float contrast_ratio(Rgba a, Rgba b);
// The foreground, moved toward white or black in steps of 2.5 % until it
// reaches a ratio of 4.5 against the background (at most 40 steps).
Rgba ensure_contrast(Rgba foreground, Rgba background, bool toward_white);

struct TextPalette {
  Rgba primary;
  Rgba muted;
  Rgba subtle;
};
TextPalette compute_text_palette(bool dark, Rgba background, float hue, float chroma_factor);

HighlightColor derive_highlight_accent(const ChromeRecord& record);
HighlightColor default_primary_highlight(const ChromeRecord& record);
HighlightColor default_interactive_accent(const ChromeRecord& record);

WorkspaceOverlay compute_overlay_with_highlight(const ChromeRecord& record, std::optional<HighlightColor> highlight,
                                                std::optional<AccentColor> accent);

}  // namespace workspace_theme
}  // namespace qz_theme
