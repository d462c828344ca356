#include "theme/theme.h"

#include <cstddef>

namespace qz_theme {
namespace {

Theme build_dark() {
  return Theme{
      .panel_bg = hex(0x242426, 0.94f),
      .window_glass = hex(0x101012, 0.9f),
      .background = hex(0x1c1c1e),
      .surface = hex(0x1c1c1e),
      .foreground_alt = hex(0xcccccc),
      .element_bg = hex(0xffffff, 0.06f),
      .element_hover_bg = hex(0xffffff, 0.08f),
      .selection_bg = hex(0x0a84ff, 0.25f),
      .elevated_bg = hex(0x2c2c2e),
      .text = hex(0xfafafc),
      .text_muted = hex(0xb4b4b9),
      .text_subtle = hex(0x828287),
      .border = hex(0xffffff, 0.1f),
      .border_subtle = hex(0xffffff, 0.06f),
      .accent = hex(0x0a84ff),
      .text_on_accent = hex(0xffffff),
      .success = hex(0x63d48c),
      .danger = hex(0xd0707f),
      .warning = hex(0xffd60a),
      .success_bg = hex(0x63d48c, 0.18f),
      .danger_bg = hex(0xd0707f, 0.18f),
      .success_alt = hex(0x63d48c),
      .danger_alt = hex(0xd0707f),
      .status_green = hex(0x63d48c),
      .status_yellow = hex(0xffd60a),
      .status_red = hex(0xd0707f),
      .status_grey = hex(0x8e8e93),
      .indicator_green = hex(0x30d158),
      .indicator_purple = hex(0xa371f7),
      .indicator_red = hex(0xef4444),
      .indicator_amber = hex(0xf59e0b),
      .indicator_red_alt = hex(0xef4444),
      .action_orange = hex(0xff9500),
      .action_green = hex(0x30d158),
      .action_red = hex(0xe06c75),
      .action_purple = hex(0x8857e5),
      .action_orange_deep = hex(0x9a6a0c),
      .action_green_deep = hex(0x248536),
      .action_red_deep = hex(0xc05c64),
      .action_purple_deep = hex(0x7248c0),
      .info = hex(0x8cbeff),
      .info_bg = hex(0x64b4ff, 0.12f),
      .error_text = hex(0xff9696),
      .error_bg = hex(0xff6464, 0.15f),
      .surface_alt = hex(0x2d2d2d),
      .border_alt = hex(0xffffff, 0.1f),
      .pill_bg = hex(0xffffff, 0.1f),
      .pill_hover_bg = hex(0xffffff, 0.15f),
      .pill_active_bg = hex(0xffffff, 0.12f),
      .neutral_fill = hex(0x323236),
      .neutral_fill_strong = hex(0x46464b),
      .swatch_green = hex(0x4caf50),
      .swatch_blue = hex(0x4285f4),
      .swatch_grey = hex(0x8c8c96),
      .swatch_orange = hex(0xff9800),
      .swatch_amber = hex(0xffc107),
      .swatch_green_alt = hex(0x4caf50),
      .radius = 14.0f,
  };
}

Theme build_light() {
  return Theme{
      .panel_bg = hex(0xf6f6f7, 0.96f),
      .window_glass = hex(0xf8f8fa, 0.76f),
      .background = hex(0xffffff),
      .surface = hex(0xffffff),
      .foreground_alt = hex(0x4a4a4a),
      .element_bg = hex(0xffffff),
      .element_hover_bg = hex(0xffffff),
      .selection_bg = hex(0x0a84ff, 0.18f),
      .elevated_bg = hex(0xf3f3f5),
      .text = hex(0x1c1c1e),
      .text_muted = hex(0x46464a),
      .text_subtle = hex(0x606066),
      .border = hex(0x000000, 0.1f),
      .border_subtle = hex(0x000000, 0.06f),
      .accent = hex(0x0a84ff),
      .text_on_accent = hex(0xffffff),
      .success = hex(0x1a7340),
      .danger = hex(0xa14058),
      .warning = hex(0xff9500),
      .success_bg = hex(0x1a7340, 0.16f),
      .danger_bg = hex(0xa14058, 0.16f),
      .success_alt = hex(0x1a7340),
      .danger_alt = hex(0xa14058),
      .status_green = hex(0x1a7340),
      .status_yellow = hex(0xff9500),
      .status_red = hex(0xa14058),
      .status_grey = hex(0x8e8e93),
      .indicator_green = hex(0x24a444),
      .indicator_purple = hex(0x8250d2),
      .indicator_red = hex(0xd23232),
      .indicator_amber = hex(0xd28200),
      .indicator_red_alt = hex(0xd23232),
      .action_orange = hex(0xb46400),
      .action_green = hex(0x24a444),
      .action_red = hex(0xc94f55),
      .action_purple = hex(0x6e42c1),
      .action_orange_deep = hex(0x8a5a00),
      .action_green_deep = hex(0x1e7a2e),
      .action_red_deep = hex(0xb0444a),
      .action_purple_deep = hex(0x5c37a3),
      .info = hex(0x3c78c8),
      .info_bg = hex(0x3c78c8, 0.2f),
      .error_text = hex(0xa14058),
      .error_bg = hex(0xa14058, 0.15f),
      .surface_alt = hex(0xf3f3f5),
      .border_alt = hex(0x000000, 0.1f),
      .pill_bg = hex(0xffffff, 0.9f),
      .pill_hover_bg = hex(0xffffff, 0.5f),
      .pill_active_bg = hex(0xffffff, 0.6f),
      .neutral_fill = hex(0xf5f5f7),
      .neutral_fill_strong = hex(0xdcdce0),
      .swatch_green = hex(0x348c37),
      .swatch_blue = hex(0x326ed2),
      .swatch_grey = hex(0x787882),
      .swatch_orange = hex(0xe68200),
      .swatch_amber = hex(0xc89b00),
      .swatch_green_alt = hex(0x348c37),
      .radius = 14.0f,
  };
}

SyntaxTheme build_syntax_dark() {
  return SyntaxTheme{
      .keyword = hex(0xff7b72),
      .string = hex(0xa5d6ff),
      .comment = hex(0x828287),
      .number = hex(0x79c0ff),
      .function = hex(0xd2a8ff),
      .type = hex(0xffa657),
      .variable = hex(0xfafafc),
      .operator_ = hex(0xb4b4b9),
      .punctuation = hex(0xb4b4b9),
      .constant = hex(0x79c0ff),
      .attribute = hex(0xffa657),
      .tag = hex(0x7ee787),
      .text = hex(0xfafafc),
  };
}

SyntaxTheme build_syntax_light() {
  return SyntaxTheme{
      .keyword = hex(0xd73a49),
      .string = hex(0x032f62),
      .comment = hex(0x6a737d),
      .number = hex(0x005cc5),
      .function = hex(0x6f42c1),
      .type = hex(0x248497),
      .variable = hex(0x24292e),
      .operator_ = hex(0x586069),
      .punctuation = hex(0x586069),
      .constant = hex(0x005cc5),
      .attribute = hex(0x248497),
      .tag = hex(0xe46200),
      .text = hex(0x24292e),
  };
}

// The built-in records as shared handles that never free their record, so
// handing one out costs a reference-count bump and no allocation.
template <class T>
std::shared_ptr<const T> static_handle(const T& record) {
  return std::shared_ptr<const T>(std::shared_ptr<const T>(), &record);
}

const ThemeHandle& dark_handle() {
  static const ThemeHandle handle = static_handle(Theme::dark());
  return handle;
}
const ThemeHandle& light_handle() {
  static const ThemeHandle handle = static_handle(Theme::light());
  return handle;
}
const SyntaxThemeHandle& syntax_dark_handle() {
  static const SyntaxThemeHandle handle = static_handle(SyntaxTheme::dark());
  return handle;
}
const SyntaxThemeHandle& syntax_light_handle() {
  static const SyntaxThemeHandle handle = static_handle(SyntaxTheme::light());
  return handle;
}

thread_local ThemeHandle theme_override;
thread_local SyntaxThemeHandle syntax_override;
thread_local std::optional<WorkspaceOverlay> overlay_slot;

Rgba lerp(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Both records are runs of `Rgba` (the theme with one trailing float), so the
// blend walks the colour fields as an array.
template <class T>
void lerp_colours(const T& a, const T& b, float t, T& out, size_t count) {
  static_assert(alignof(T) == alignof(Rgba));
  const auto* pa = reinterpret_cast<const Rgba*>(&a);
  const auto* pb = reinterpret_cast<const Rgba*>(&b);
  auto* po = reinterpret_cast<Rgba*>(&out);
  for (size_t i = 0; i < count; ++i) po[i] = lerp(pa[i], pb[i], t);
}

}  // namespace

static_assert(sizeof(Theme) == 57 * sizeof(Rgba) + sizeof(float));
static_assert(offsetof(Theme, radius) == 57 * sizeof(Rgba));
static_assert(sizeof(SyntaxTheme) == 13 * sizeof(Rgba));

const Theme& Theme::dark() {
  static const Theme theme = build_dark();
  return theme;
}
const Theme& Theme::light() {
  static const Theme theme = build_light();
  return theme;
}
const SyntaxTheme& SyntaxTheme::dark() {
  static const SyntaxTheme theme = build_syntax_dark();
  return theme;
}
const SyntaxTheme& SyntaxTheme::light() {
  static const SyntaxTheme theme = build_syntax_light();
  return theme;
}

std::atomic<bool>& active_appearance_cell() {
  static std::atomic<bool> dark{true};
  return dark;
}

ThemeHandle active_theme() {
  if (theme_override) return theme_override;
  return active_appearance_cell().load(std::memory_order_acquire) ? dark_handle() : light_handle();
}

SyntaxThemeHandle active_syntax_theme() {
  if (syntax_override) return syntax_override;
  return active_appearance_cell().load(std::memory_order_acquire) ? syntax_dark_handle() : syntax_light_handle();
}

void set_theme_override(const Theme& theme) { theme_override = std::make_shared<const Theme>(theme); }
void set_syntax_override(const SyntaxTheme& theme) { syntax_override = std::make_shared<const SyntaxTheme>(theme); }

void clear_theme_override() {
  theme_override.reset();
  syntax_override.reset();
}

bool has_theme_override() { return theme_override != nullptr; }

Theme lerp_themes(const Theme& a, const Theme& b, float t) {
  Theme out;
  lerp_colours(a, b, t, out, 57);
  out.radius = t < 0.5f ? a.radius : b.radius;
  return out;
}

SyntaxTheme lerp_syntax_themes(const SyntaxTheme& a, const SyntaxTheme& b, float t) {
  SyntaxTheme out;
  lerp_colours(a, b, t, out, 13);
  return out;
}

bool is_light(const Theme& theme) {
  const Rgba& bg = theme.background;
  return 0.299f * bg.r + 0.587f * bg.g + 0.114f * bg.b > 0.5f;
}

bool is_light_theme() { return is_light(*active_theme()); }

std::optional<WorkspaceOverlay> workspace_overlay() { return overlay_slot; }
void set_workspace_overlay(std::optional<WorkspaceOverlay> overlay) { overlay_slot = std::move(overlay); }

}  // namespace qz_theme
