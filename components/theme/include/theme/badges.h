#pragma once
// Badge colours: provider-profile badges by the colour name the user picks,
// project badges by the project's hue.

#include <optional>
#include <string_view>

#include "theme/theme.h"

namespace qz_theme {

struct ProfileBadgeColors {
  Rgba background;
  Rgba border;
  Rgba text;
};

// By colour name ("red", "cyan", "rose", "green", "orange", "yellow",
// "violet", "neutral"; anything else, or none, is blue), from the light or the
// dark table as the active theme is.
ProfileBadgeColors profile_badge_colors(std::optional<std::string_view> name);

struct ProjectBadgeColors {
  Rgba background;
  Rgba text;
};

// Opaque colours from the hue in degrees (reduced modulo 360).
ProjectBadgeColors project_badge_colors_for_appearance(bool dark, float hue);

}  // namespace qz_theme
