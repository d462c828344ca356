#pragma once
// Projects: a git repository added to the application, with how the sidebar
// shows it and its own settings; plus the per-worktree usage statistics and
// feature labels the sidebar sorts and labels by, the pins across projects,
// and the selection key of one worktree. Plain values owned by the settings
// document and changed on the main thread; copies go to other threads.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ai_tiers.h"

namespace qz_settings {

struct ProjectAvatarReference {
  std::string cache_key;
  std::filesystem::path local_path;
  bool operator==(const ProjectAvatarReference&) const = default;
};

// Which provider profile a project or workspace uses for one agent.
struct ProviderProfileSelection {
  enum class Mode : uint8_t { Inherit, CliDefault, Profile };
  Mode mode = Mode::Inherit;
  std::string profile;  // a non-blank, trimmed name when `mode` is Profile

  static ProviderProfileSelection inherit() { return {}; }
  static ProviderProfileSelection cli_default() { return {Mode::CliDefault, {}}; }
  static ProviderProfileSelection named(std::string name) { return {Mode::Profile, std::move(name)}; }

  bool operator==(const ProviderProfileSelection&) const = default;
};

using ProviderProfileOverrides = std::map<std::string, ProviderProfileSelection>;

using Clock = std::chrono::system_clock;

struct WorktreeUsageStats {
  std::optional<std::string> created_at;
  std::optional<std::string> last_interaction_at;
  std::optional<std::string> last_uncommitted_change_at;
  double usage_score = 0;
  std::optional<std::string> score_updated_at;
  std::optional<std::string> last_user_message_at;

  // Decays the score to now, adds 1, and stamps both times with now.
  void bump() { bump_at(Clock::now()); }
  void bump_at(Clock::time_point now);
  // Folds another worktree's statistics into this one.
  void merge_from(const WorktreeUsageStats& other) { merge_from_at(other, Clock::now()); }
  void merge_from_at(const WorktreeUsageStats& other, Clock::time_point now);
  // Moves the time of the newest uncommitted change forward; true when stored.
  bool record_uncommitted_change_at(std::string_view timestamp);

  // The score decayed with a half-life of 72 hours from `score_updated_at`.
  double decayed_score(Clock::time_point now) const;

  bool operator==(const WorktreeUsageStats&) const = default;
};

struct WorktreeFeatureLabel {
  std::optional<std::string> manual_label;
  std::optional<std::string> cached_pr_label;
  std::optional<std::string> automatic_label;
  std::optional<std::string> first_prompt_excerpt;
  bool created_from_pr = false;

  bool operator==(const WorktreeFeatureLabel&) const = default;
};

struct ProjectUiState {
  std::optional<std::string> display_name;
  bool collapsed = false;
  std::optional<std::string> color;  // hue in degrees as decimal text
  bool show_external_worktrees = true;
  bool show_main_worktree = true;
  bool show_shared_context_branches = false;
  std::set<std::string> hidden_worktree_branches;
  std::optional<std::vector<std::string>> manual_worktree_order;
  std::vector<std::string> pinned_worktrees;
  std::map<std::string, WorktreeUsageStats> worktree_usage;  // by worktree key
  std::map<std::string, WorktreeFeatureLabel> worktree_feature_labels;
  std::optional<ProjectAvatarReference> project_avatar;

  bool operator==(const ProjectUiState&) const = default;
};

struct ProjectSettings {
  std::optional<std::string> default_branch;
  std::optional<std::string> default_target_branch;
  std::optional<std::string> branch_prefix;
  std::optional<std::string> default_tool;
  std::optional<std::filesystem::path> worktree_root;
  std::optional<ProjectAvatarReference> custom_icon;
  std::optional<std::vector<std::string>> setup_scripts;
  std::optional<std::vector<std::string>> run_scripts;
  std::optional<std::vector<std::string>> pre_cleanup_scripts;
  std::optional<std::vector<std::string>> teardown_scripts;
  std::optional<std::vector<std::string>> post_cleanup_scripts;
  bool auto_run_setup_scripts = true;
  bool setup_scripts_run_in_background = false;
  bool auto_clear_setup_script_output = false;
  bool auto_clear_run_script_output = false;
  AiTierSettings ai_tier;
  ProviderProfileOverrides provider_profile_overrides;  // by preset key

  bool operator==(const ProjectSettings&) const = default;
};

struct Project {
  std::string id;
  std::string name;
  std::filesystem::path main_repo_path;
  ProjectUiState ui_state;
  ProjectSettings settings;

  // A project with a fresh id and default state.
  static Project create(std::string name, std::filesystem::path main_repo_path);

  // The trimmed display name when not blank, else `name`.
  std::string_view display_name() const;
  // Where the project's worktrees go: `worktree_root` expanded, else
  // ~/.quorvex/worktrees/<name> ("." in place of the data directory without
  // a home). The name is made a single safe path component.
  std::filesystem::path worktrees_dir() const;

  bool operator==(const Project&) const = default;
};

struct PinnedWorktreeOrderEntry {
  std::string project_id;
  std::string branch;
  bool operator==(const PinnedWorktreeOrderEntry&) const = default;
};

// The key of one selected worktree, by which live workspaces are found.
struct Selection {
  std::string workspace_id;
  std::string project_id;
  std::optional<std::string> worktree;
  bool operator==(const Selection&) const = default;
};

}  // namespace qz_settings

template <>
struct std::hash<qz_settings::Selection> {
  size_t operator()(const qz_settings::Selection& s) const noexcept;
};
