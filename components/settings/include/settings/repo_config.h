#pragma once
// A repository's own script configuration (.quorvex/config.json) and the
// scripts that apply to one worktree. Blocking file input: call from
// background tasks.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/project.h"

namespace qz_settings {

enum class ProjectConfigLoadStatus : uint8_t { Missing, Loaded, Failed };

struct ProjectConfig {
  std::optional<std::vector<std::string>> setup;
  std::optional<std::vector<std::string>> run;
  std::optional<std::vector<std::string>> pre_cleanup;
  std::optional<std::vector<std::string>> teardown;
  std::optional<std::vector<std::string>> post_cleanup;

  // Problems other than a missing file are printed on standard error.
  static std::pair<std::optional<ProjectConfig>, ProjectConfigLoadStatus> load_with_status(
      const std::filesystem::path& repo_root);
  bool operator==(const ProjectConfig&) const = default;
};

struct ResolvedScriptsLoadMeta {
  bool config_error = false;  // a configuration file was unreadable or invalid
};

struct ResolvedScripts {
  std::vector<std::string> setup;
  std::vector<std::string> run;
  std::vector<std::string> pre_cleanup;
  std::vector<std::string> teardown;
  std::vector<std::string> post_cleanup;

  static ResolvedScripts from_config_with_fallback(const ProjectConfig& config, const ProjectSettings& settings);
  static ResolvedScripts from_settings(const ProjectSettings& settings);
  // The worktree's file, else the main checkout's, else the settings.
  static std::pair<ResolvedScripts, ResolvedScriptsLoadMeta> load_with_meta(const std::filesystem::path& worktree,
                                                                            const std::filesystem::path& main_repo,
                                                                            const ProjectSettings& settings);
  bool operator==(const ResolvedScripts&) const = default;
};

namespace git_excludes {
// Adds the entries missing from the worktree's git exclude file; failures
// are printed on standard error. The file is replaced atomically.
void ensure_worktree_git_excludes(const std::filesystem::path& worktree, const std::vector<std::string>& entries);
}  // namespace git_excludes

}  // namespace qz_settings
