#pragma once
// Branch-group run configurations of shared-context workspaces: which of
// the workspace's repositories take part when a branch group runs.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/workspace.h"

namespace qz_settings {

inline constexpr std::string_view kMainGroupKey = "main";

using RepoNames = std::set<std::string, std::less<>>;

// A branch group as the sidebar knows it.
struct BranchGroup {
  bool is_main = false;   // the group of main checkouts, keyed "main"
  std::string name;
  std::vector<std::string> child_repo_names;
};

// Keeps only children named in `repo_names`; true when any was dropped.
bool prune_parent_run_children(SharedParentRunConfig& config, const RepoNames& repo_names);
bool copy_main_parent_run_config(ParentRunConfigs& configs, std::string_view group_key);
bool initialize_missing_parent_run_configs(ParentRunConfigs& configs, const std::vector<BranchGroup>& groups,
                                           const RepoNames& repo_names);

}  // namespace qz_settings
