#include "settings/shared_parent_runs.h"

namespace qz_settings {

bool prune_parent_run_children(SharedParentRunConfig& config, const RepoNames& repo_names) {
  size_t removed =
      std::erase_if(config.selected_children, [&](const std::string& name) { return !repo_names.contains(name); });
  return removed > 0;
}

bool copy_main_parent_run_config(ParentRunConfigs& configs, std::string_view group_key) {
  if (group_key == kMainGroupKey || configs.empty() || configs.contains(std::string(group_key))) return false;
  auto main = configs.find(std::string(kMainGroupKey));
  if (main == configs.end()) return false;
  SharedParentRunConfig copy = main->second;
  configs.emplace(std::string(group_key), std::move(copy));
  return true;
}

bool initialize_missing_parent_run_configs(ParentRunConfigs& configs, const std::vector<BranchGroup>& groups,
                                           const RepoNames& repo_names) {
  bool stored = false;
  for (const auto& group : groups) {
    std::string key = group.is_main ? std::string(kMainGroupKey) : group.name;
    if (configs.contains(key)) continue;
    SharedParentRunConfig config;
    for (const auto& child : group.child_repo_names) {
      if (repo_names.contains(child)) config.selected_children.push_back(child);
    }
    configs.emplace(std::move(key), std::move(config));
    stored = true;
  }
  return stored;
}

}  // namespace qz_settings
