#pragma once
// `AppSettings`: the one settings document of the process.
//
// Everything the user chooses that outlives a run, with the projects and
// workspaces of the sidebar. It is a plain value: copying it copies every
// field. The root state owns one for the whole run and changes it on the
// main thread; workspaces and the settings window work on copies; saves may
// run on any thread, each on its own copy (`save` serialises itself).
//
//   auto settings = AppSettings::load();            // never fails
//   settings.toggle_pin_worktree(project_id, "feat/x");
//   settings.save();                                 // failures go to stderr
//
// Member initialisers hold the value each field takes when the settings
// file lacks its key; `default_document()` is the document of a new
// installation. The file format is settings_file.h.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ai_provider.h"
#include "settings/ai_routing.h"
#include "settings/ai_tiers.h"
#include "settings/enum_map.h"
#include "settings/execution.h"
#include "settings/preferences.h"
#include "settings/project.h"
#include "settings/tool_preset.h"
#include "settings/workspace.h"

namespace qz_settings {

using ToolPresets = std::map<std::string, ToolPreset>;
using CustomModelsByPreset = std::map<std::string, std::vector<CustomModel>>;
using ModelVisibilityByPreset = std::map<std::string, ModelVisibility>;
using ProviderProfilesByPreset = std::map<std::string, ProviderProfileSettings>;

using CustomModelsCache = EnumMap<AiProvider, std::vector<CustomModel>>;
using ModelVisibilityCache = EnumMap<AiProvider, ModelVisibility>;

// The built-in tool presets of a new installation.
ToolPresets builtin_tool_presets();

std::string default_mono_font_family();
std::string default_terminal_font_family();
std::string default_terminal_color_scheme();
std::string default_right_panel_tab();
std::string default_right_panel_layout_mode();
std::string default_window_state();

struct AppSettings;

// What `load_with_report` found, for the application to tell the user.
struct SettingsLoad;

struct AppSettings {
  // Agents and tool presets, routing, execution and tiers (declared order).
  std::string default_tool;
  DefaultAddAction default_add_action = DefaultAddAction::Terminal;
  ToolPresets tools;
  AiRoutingSettings ai_routing{.version = 2};
  ProviderProfilesByPreset provider_profiles;
  CustomModelsByPreset custom_models;
  ModelVisibilityByPreset model_visibility;
  AiExecutionSettings ai_execution = AiExecutionSettings::record_default();
  ActionPromptDispatchSettings action_prompt_dispatch;
  bool action_behavior_advanced = false;
  ExperimentalSettings experimental;
  std::string font_family;
  std::string mono_font_family = default_mono_font_family();
  std::string terminal_font_family = default_terminal_font_family();
  std::string terminal_color_scheme = default_terminal_color_scheme();
  float font_size = 12.0f;
  float line_height = 16.0f;
  std::vector<Project> projects;
  std::vector<PinnedWorktreeOrderEntry> pinned_worktree_order;
  std::optional<std::string> active_project_id;
  std::optional<std::filesystem::path> global_worktree_root;
  UpdateChannel update_channel = UpdateChannel::Nightly;
  TelemetrySettings telemetry;
  PaletteSettings palette;
  bool show_workspace_numbers_on_cmd_hold = true;
  bool confirm_before_quitting_app = false;
  bool confirm_before_closing_running_tab = false;
  ThemeMode theme_mode = ThemeMode::System;
  WorkspaceTabPlacement workspace_tab_placement = WorkspaceTabPlacement::Top;
  float workspace_vertical_tab_rail_width = 196.0f;
  LoadingIndicatorStyle loading_indicator_style = LoadingIndicatorStyle::Spinner;
  AppIcon app_icon = AppIcon::Light;
  std::optional<std::string> last_open_app;
  std::string right_panel_tab = default_right_panel_tab();
  std::string default_right_panel_layout_mode = qz_settings::default_right_panel_layout_mode();
  // Older switches: read from old files, consumed by the load-time migrations, never written.
  bool bypass_permissions = false;
  bool codex_dangerous_bypass = false;
  bool background_cli_thread_replies = false;
  NotificationSoundSettings notification_sounds;
  bool migrated_system_notifications = false;
  bool chat_editor_perf_v2 = true;
  bool chat_editor_completion_v2 = false;
  bool chat_editor_mentions_v1 = false;
  bool chat_editor_tx_undo_v1 = false;
  std::optional<WindowBoundsSettings> window_bounds;
  std::vector<Workspace> workspaces;
  std::optional<std::string> active_workspace_id;
  bool delete_local_branch_on_cleanup = true;
  bool delete_remote_tracking_branches_on_cleanup = false;
  bool auto_fast_forward = true;
  bool auto_fast_forward_default_branch = true;
  bool automatic_branch_naming = true;
  float ui_scale = 1.0f;
  std::optional<float> chat_ui_scale;
  std::optional<float> terminal_tab_font_size;
  std::optional<float> sidebar_terminal_font_size;
  std::optional<float> editor_font_size;
  WorktreeSortMode worktree_sort_mode = WorktreeSortMode::Activity;
  LeftSidebarLayout left_sidebar_layout = LeftSidebarLayout::Compact;
  CompactSidebarLabelStyle compact_sidebar_label_style = CompactSidebarLabelStyle::Description;
  bool sidebar_show_commit_status = true;
  SidebarWorktreeLimit sidebar_worktree_limit;
  std::optional<std::string> last_installed_version;
  std::optional<std::string> last_seen_version;
  // In memory only: where the settings window reopens.
  std::optional<std::string> last_settings_category;
  float last_settings_scroll_offset = 0;
  std::optional<std::string> previous_installed_version;
  bool auto_hide_sidebars = true;
  float left_sidebar_width = 260.0f;
  bool left_sidebar_hidden = false;
  float right_panel_width = 260.0f;
  bool right_panel_hidden = false;
  bool center_top_bar_visible = true;
  bool center_bottom_bar_visible = true;
  bool migrated_sidebar_layout_to_global = false;
  bool pip_pinned = true;
  bool dismissed_project_welcome = false;
  bool compact_sidebar_intro_seen = false;
  bool diff_word_wrap = false;
  DiffViewMode diff_view_mode = DiffViewMode::Stacked;
  ReviewSubmitPref review_submit;
  bool show_file_edits_inline = true;
  bool show_live_edits_in_chat = false;
  bool expand_streaming_file_edits_by_default = false;
  bool migrated_live_edits_visibility = false;
  bool migrated_live_edits_default_off = false;
  AiTierSettings ai_tier;

  // The document of a new installation.
  static AppSettings default_document();

  // ---- Loading and saving (~/.quorvex/settings.json) ----
  static std::optional<std::filesystem::path> settings_path();
  // Reads, repairs and migrates the file; never fails.
  static AppSettings load();
  static SettingsLoad load_with_report();
  // Replaces the file as a whole; failures are reported on standard error.
  void save() const;

  // ---- Projects and workspaces ----
  const Project* project(std::string_view id) const;
  Project* project_mut(std::string_view id);
  const Workspace* workspace(std::string_view id) const;
  Workspace* workspace_mut(std::string_view id);
  // Paths compared component by component.
  const Project* project_by_path(const std::filesystem::path& path) const;
  const Workspace* active_workspace() const;
  std::optional<size_t> active_workspace_index() const;
  std::vector<const Workspace*> project_workspaces(std::string_view project_id) const;

  // Gives the project a free hue when it has none, appends and answers it.
  const Project& add_project(Project project);
  std::optional<Project> remove_project(std::string_view project_id);
  void rename_project(std::string_view project_id, std::string_view new_name);
  const Workspace& create_workspace(std::string name);
  // False for the last workspace or an unknown id.
  bool delete_workspace(std::string_view workspace_id);
  void rename_workspace(std::string_view workspace_id, std::string name);
  void set_active_workspace_by_index(size_t index);
  void add_project_to_workspace(std::string_view project_id, std::string_view workspace_id);
  void remove_project_from_workspace(std::string_view project_id, std::string_view workspace_id);
  void move_project_in_workspace(std::string_view workspace_id, size_t from, size_t to);
  void move_project_between_workspaces(std::string_view project_id, std::string_view source_workspace_id,
                                       std::string_view target_workspace_id);

  bool toggle_pin_worktree(std::string_view project_id, std::string_view branch);
  bool prune_pinned_worktrees(std::string_view project_id, const std::set<std::string, std::less<>>& existing);
  bool rename_pinned_worktree_branch(std::string_view project_id, std::string_view old_branch,
                                     std::string_view new_branch);
  void set_manual_worktree_order(std::string_view project_id, std::vector<std::string> order);

  void bump_worktree_usage(std::string_view project_id, std::string_view worktree_key);
  void bump_worktree_user_message_usage(std::string_view project_id, std::string_view worktree_key);
  bool ensure_worktree_created_at(std::string_view project_id, std::string_view worktree_key,
                                  std::string_view timestamp);
  bool record_worktree_uncommitted_change_at(std::string_view project_id, std::string_view worktree_key,
                                             std::string_view timestamp);

  bool add_repo_to_workspace(std::string_view workspace_id, SharedRepo repo);
  bool remove_repo_from_workspace(std::string_view workspace_id, const std::filesystem::path& repo_path);
  bool remove_workspace_parent_run_config(std::string_view workspace_id, std::string_view group_key);
  bool update_workspace_parent_run_config_selection(std::string_view workspace_id, std::string_view group_key,
                                                    SharedParentRunConfig config);

  // ---- Tool presets, provider profiles and model caches ----
  const ToolPreset* preset(std::string_view key) const;
  const ToolPreset* default_ai_preset() const;
  // Launchable presets in tool-picker order.
  std::vector<std::pair<std::string, ToolPreset>> available_tools() const;

  std::vector<std::string> provider_profile_names(std::string_view preset_key) const;
  bool provider_profile_exists(std::string_view preset_key, std::string_view name) const;
  std::vector<std::pair<std::string, std::optional<std::string>>> provider_profile_summaries(
      std::string_view preset_key) const;
  std::optional<std::string> provider_profile_color(std::string_view preset_key, std::string_view name) const;
  std::optional<std::filesystem::path> provider_profile_config_dir(std::string_view preset_key,
                                                                   std::string_view name) const;
  std::optional<std::string> provider_profile_launch_flags(std::string_view preset_key, std::string_view name) const;
  std::optional<std::string> provider_default_profile_color(std::string_view preset_key) const;
  std::optional<std::string> provider_default_profile_launch_flags(std::string_view preset_key) const;
  // CliDefault or a trimmed profile name; never Inherit.
  ProviderProfileSelection resolved_provider_profile_selection(std::string_view preset_key,
                                                               std::optional<std::string_view> project_id,
                                                               std::optional<std::string_view> workspace_id) const;
  std::optional<std::string> resolved_provider_profile_name(std::string_view preset_key,
                                                            std::optional<std::string_view> project_id,
                                                            std::optional<std::string_view> workspace_id) const;
  std::optional<std::filesystem::path> provider_profile_config_dir_for_selection(
      std::string_view preset_key, const ProviderProfileSelection& selection,
      std::optional<std::string_view> project_id, std::optional<std::string_view> workspace_id) const;
  std::optional<std::string> provider_profile_launch_flags_for_selection(
      std::string_view preset_key, const ProviderProfileSelection& selection,
      std::optional<std::string_view> project_id, std::optional<std::string_view> workspace_id) const;

  CustomModelsCache custom_models_cache() const;
  ModelVisibilityCache model_visibility_cache() const;

  // ---- Look-ups through the AI tiers: project, workspace, global ----
  PromptTemplate resolve_prompt(AiRoutingTarget target, std::string_view project_id,
                                std::string_view workspace_id) const;
  AiExecutionSettings resolve_ai_execution(std::string_view project_id, std::string_view workspace_id) const;
  std::vector<CustomCommandTemplate> resolve_custom_commands(std::string_view project_id,
                                                             std::string_view workspace_id) const;
  std::vector<std::pair<std::string, std::vector<CustomCommandTemplate>>> resolve_custom_commands_by_scope(
      std::string_view project_id, std::string_view workspace_id) const;
  bool resolve_provider_enabled(AiProvider provider, std::string_view project_id,
                                std::string_view workspace_id) const;
  std::string resolve_branch_naming_rule(std::string_view project_id, std::string_view workspace_id) const;
  DefaultAddAction resolve_default_add_action(std::string_view project_id, std::string_view workspace_id) const;
  std::optional<ProviderModelChoice> resolve_naming_model_override(std::string_view project_id,
                                                                   std::string_view workspace_id) const;
  std::optional<ActionPromptDispatchMode> resolve_action_prompt_dispatch_mode(AiRoutingTarget target,
                                                                              bool command_click,
                                                                              std::string_view project_id,
                                                                              std::string_view workspace_id) const;
  ActionPromptDispatchSettings resolve_action_prompt_dispatch_settings(std::string_view project_id,
                                                                       std::string_view workspace_id) const;
  // The routing defaults for a context: the tiers laid over the defaults,
  // then the matching selector overrides.
  AiRoutingDefaults effective_routing_defaults_with_tier(const AiRoutingContext& context) const;
  std::vector<std::string> resolve_available_provider_preset_keys(std::string_view project_id,
                                                                  std::string_view workspace_id) const;

  bool operator==(const AppSettings&) const = default;
};

struct SettingsLoad {
  AppSettings settings;
  // Set when the file could not be read or parsed: the application runs on
  // defaults and the file is kept aside before the first save.
  std::optional<std::string> problem;
};

// Up to `count` provider and model pairs for AI naming, best first.
std::vector<ProviderModelChoice> resolve_naming_model_choices(const AppSettings& settings,
                                                              const AiRoutingContext& context, size_t count);

// The hue (degrees) that leaves the widest gap to the given ones.
int best_hue(std::vector<int> hues);
// A project colour text read as a hue: optional "+", decimal digits, at most 65535.
std::optional<int> parse_hue(std::string_view text);

}  // namespace qz_settings
