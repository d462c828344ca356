#include "theme/badges.h"

#include <array>

#include "colour_math.h"

namespace qz_theme {
namespace {

struct BadgeRow {
  std::string_view name;
  ProfileBadgeColors light;
  ProfileBadgeColors dark;
};

// The first row is the default.
const std::array<BadgeRow, 9>& badge_rows() {
  static const std::array<BadgeRow, 9> rows{{
      {"blue", {hex(0xe7eefc), hex(0xc1d3f4), hex(0x2f579e)}, {hex(0x223758, 0.72f), hex(0x527cbe, 0.72f), hex(0x9abff7)}},
      {"red", {hex(0xfce8e8), hex(0xeebebe), hex(0xa63030)}, {hex(0x562225, 0.72f), hex(0xb04f56, 0.72f), hex(0xf49ca4)}},
      {"cyan", {hex(0xe0f4fa), hex(0xb5dce8), hex(0x166284)}, {hex(0x184250, 0.72f), hex(0x3a8aa4, 0.72f), hex(0x7ccfe6)}},
      {"rose", {hex(0xfbe7ed), hex(0xeebecc), hex(0x92314f)}, {hex(0x542337, 0.72f), hex(0xac5070, 0.72f), hex(0xf49dbb)}},
      {"green", {hex(0xe2f6ea), hex(0xb8e1c7), hex(0x1a693d)}, {hex(0x1c4630, 0.72f), hex(0x449163, 0.72f), hex(0x84d8a5)}},
      {"orange", {hex(0xffefe4), hex(0xf4cdb2), hex(0x994818)}, {hex(0x583018, 0.72f), hex(0xb86f3a, 0.72f), hex(0xf6b27a)}},
      {"yellow", {hex(0xfbf4d7), hex(0xe6d696), hex(0x745f10)}, {hex(0x4c3f17, 0.72f), hex(0xa08430, 0.72f), hex(0xe6ca65)}},
      {"violet", {hex(0xefe9fc), hex(0xd3c4f3), hex(0x5a3a9a)}, {hex(0x362a56, 0.72f), hex(0x775db2, 0.72f), hex(0xbea9f4)}},
      {"neutral", {hex(0xfafafa), hex(0xd7dae0), hex(0x525863)}, {hex(0xffffff, 0.1f), hex(0xffffff, 0.24f), hex(0xdadee6)}},
  }};
  return rows;
}

}  // namespace

ProfileBadgeColors profile_badge_colors(std::optional<std::string_view> name) {
  const auto& rows = badge_rows();
  const BadgeRow* row = &rows[0];
  if (name) {
    for (const auto& candidate : rows) {
      if (candidate.name == *name) row = &candidate;
    }
  }
  return is_light_theme() ? row->light : row->dark;
}

ProjectBadgeColors project_badge_colors_for_appearance(bool dark, float hue) {
  if (dark) return {from_hsl(hue, 0.30f, 0.22f), from_hsl(hue, 0.25f, 0.72f)};
  return {from_hsl(hue, 0.38f, 0.84f), from_hsl(hue, 0.40f, 0.35f)};
}

}  // namespace qz_theme
