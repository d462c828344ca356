#pragma once
// Workspaces: sidebar groups of projects, either individual or a
// shared-context workspace spanning several sibling repositories, with
// their right-panel layout, colours, tier overrides and profile choices.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "settings/ai_tiers.h"
#include "settings/enum_table.h"
#include "settings/project.h"

namespace qz_settings {

enum class AiSetupDepth : uint8_t { Quick, Thorough };
template <>
struct EnumInfo<AiSetupDepth> {
  static constexpr std::array<std::string_view, 2> names{"Quick", "Thorough"};
};

enum class AccentStyle : uint8_t { Harmonized, Vivid };
template <>
struct EnumInfo<AccentStyle> {
  static constexpr std::array<std::string_view, 2> names{"harmonized", "vivid"};
};

enum class ChromeAppearance : uint8_t { Light, Dark };
template <>
struct EnumInfo<ChromeAppearance> {
  static constexpr std::array<std::string_view, 2> names{"Light", "Dark"};
};

struct AccentColor {
  float hue = 0;
  float saturation = 0;
  float brightness = 0;
  float prominence = 0.7f;
  bool operator==(const AccentColor&) const = default;
};

struct ChromeColor {
  float hue = 0;
  float saturation = 0;
  float brightness = 0;
  float intensity = 0;
  float alpha = 0.85f;
  std::optional<ChromeAppearance> appearance;
  bool operator==(const ChromeColor&) const = default;
};

struct SharedRepo {
  std::string name;
  std::filesystem::path repo_path;
  bool operator==(const SharedRepo&) const = default;
};

struct SharedParentRunConfig {
  std::vector<std::string> selected_children;  // names of the workspace's repos
  bool operator==(const SharedParentRunConfig&) const = default;
};

// Keyed by branch-group key: "main" for the main checkouts, else the group's name.
using ParentRunConfigs = std::map<std::string, SharedParentRunConfig>;

struct SharedContextWorkspace {
  std::vector<SharedRepo> repos;
  ParentRunConfigs parent_run_configs;
  AiSetupDepth ai_setup_depth = AiSetupDepth::Thorough;
  bool operator==(const SharedContextWorkspace&) const = default;
};

// Individual (monostate) or shared context.
using WorkspaceType = std::variant<std::monostate, SharedContextWorkspace>;

inline constexpr std::string_view kLayoutStacked = "stacked";
inline constexpr std::string_view kLayoutBottomTerminal = "bottom_terminal";
inline constexpr std::string_view kLayoutHorizontal = "horizontal";

struct Workspace {
  std::string id;
  std::string name;
  std::vector<std::string> project_ids;
  WorkspaceType workspace_type;
  std::string right_panel_layout_mode{kLayoutStacked};
  // Older per-workspace layout: read from old files, consumed by a migration, never written.
  std::optional<float> left_sidebar_width;
  std::optional<bool> left_sidebar_hidden;
  std::optional<float> right_panel_width;
  std::optional<bool> right_panel_hidden;
  float stacked_shell_weight = 0.4f;
  AiTierSettings ai_tier;
  float bottom_terminal_weight = 0.35f;
  bool bottom_terminal_collapsed = false;
  ProviderProfileOverrides provider_profile_overrides;
  std::vector<std::optional<std::string>> shell_tab_custom_titles;
  std::optional<ChromeColor> chrome_color_light;
  std::optional<ChromeColor> chrome_color_dark;
  std::optional<AccentColor> accent_color_light;
  std::optional<AccentColor> accent_color_dark;
  AccentStyle accent_style_light = AccentStyle::Vivid;
  AccentStyle accent_style_dark = AccentStyle::Vivid;
  std::optional<AccentColor> highlight_color_light;
  std::optional<AccentColor> highlight_color_dark;

  // An individual workspace with a fresh id.
  static Workspace create(std::string name);
  static Workspace create_shared_context(std::string name, std::vector<SharedRepo> repos, AiSetupDepth depth);

  SharedContextWorkspace* shared_context() { return std::get_if<SharedContextWorkspace>(&workspace_type); }
  const SharedContextWorkspace* shared_context() const {
    return std::get_if<SharedContextWorkspace>(&workspace_type);
  }
  // ~/.quorvex/workspaces/<id> for a shared-context workspace.
  std::optional<std::filesystem::path> managed_dir() const;

  bool operator==(const Workspace&) const = default;
};

}  // namespace qz_settings
