#include "settings/repo_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "file_format/schemas.h"
#include "settings/runtime_paths.h"
#include "util/fs.h"

namespace qz_settings {
namespace fs = std::filesystem;
namespace {

void report(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

std::string quote_path(const fs::path& path) { return fmt::format("\"{}\"", path.string()); }

std::vector<std::string> or_empty(const std::optional<std::vector<std::string>>& list) {
  return list ? *list : std::vector<std::string>{};
}

}  // namespace

std::pair<std::optional<ProjectConfig>, ProjectConfigLoadStatus> ProjectConfig::load_with_status(
    const fs::path& repo_root) {
  fs::path path = repo_root / ".quorvex" / "config.json";
  auto text = util::fs::read_to_string(path);
  if (!text) {
    if (text.error().os_error() == ENOENT) return {std::nullopt, ProjectConfigLoadStatus::Missing};
    const util::Error& error = text.error();
    report(fmt::format("Failed to read {}: {}", quote_path(path),
                       error.os_error() ? std::strerror(*error.os_error()) : std::string(error.root_cause())));
    return {std::nullopt, ProjectConfigLoadStatus::Failed};
  }
  auto config = file_format::read_document<ProjectConfig>(*text);
  if (!config) {
    report(fmt::format("Failed to parse {}: {}", quote_path(path), config.error().to_string()));
    return {std::nullopt, ProjectConfigLoadStatus::Failed};
  }
  return {std::move(*config), ProjectConfigLoadStatus::Loaded};
}

ResolvedScripts ResolvedScripts::from_config_with_fallback(const ProjectConfig& config,
                                                           const ProjectSettings& settings) {
  return ResolvedScripts{
      .setup = or_empty(config.setup ? config.setup : settings.setup_scripts),
      .run = or_empty(config.run ? config.run : settings.run_scripts),
      .pre_cleanup = or_empty(settings.pre_cleanup_scripts),
      .teardown = or_empty(config.teardown ? config.teardown : settings.teardown_scripts),
      .post_cleanup = or_empty(settings.post_cleanup_scripts),
  };
}

ResolvedScripts ResolvedScripts::from_settings(const ProjectSettings& settings) {
  return ResolvedScripts{
      .setup = or_empty(settings.setup_scripts),
      .run = or_empty(settings.run_scripts),
      .pre_cleanup = or_empty(settings.pre_cleanup_scripts),
      .teardown = or_empty(settings.teardown_scripts),
      .post_cleanup = or_empty(settings.post_cleanup_scripts),
  };
}

std::pair<ResolvedScripts, ResolvedScriptsLoadMeta> ResolvedScripts::load_with_meta(const fs::path& worktree,
                                                                                    const fs::path& main_repo,
                                                                                    const ProjectSettings& settings) {
  auto [config, status] = ProjectConfig::load_with_status(worktree);
  if (status == ProjectConfigLoadStatus::Loaded) return {from_config_with_fallback(*config, settings), {false}};
  ResolvedScriptsLoadMeta meta{status == ProjectConfigLoadStatus::Failed};
  if (!same_path(main_repo, worktree)) {
    auto [main_config, main_status] = ProjectConfig::load_with_status(main_repo);
    if (main_status == ProjectConfigLoadStatus::Failed) meta.config_error = true;
    if (main_status == ProjectConfigLoadStatus::Loaded) return {from_config_with_fallback(*main_config, settings), meta};
  }
  return {from_settings(settings), meta};
}

}  // namespace qz_settings
