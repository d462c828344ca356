#pragma once
// The branch picker's operations (list local branches by last checkout,
// the clean-tree test, switching), and the target branch of a worktree as
// the local API sets it (existence, creation from another branch,
// publishing to origin, the list of choices). Blocking; background threads.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "git/worktree_ops.h"
#include "util/error.h"

namespace qz_git {

struct LocalBranch {
  std::string name;
  std::optional<WallTime> last_checkout;  // from the HEAD reflog
  bool operator==(const LocalBranch&) const = default;
};

// Safe checkout: local changes that would be overwritten make it fail and
// leave HEAD and the work tree alone.
util::Result<void> checkout_branch(const std::filesystem::path& worktree_path, const std::string& branch);
// No changes, untracked files included (ignored files and submodules not).
util::Result<bool> working_tree_is_clean(const std::filesystem::path& worktree_path);
// Never checked out first (by name), then newest checkout first.
util::Result<std::vector<LocalBranch>> list_local_branches(const std::filesystem::path& worktree_path);
util::Result<bool> target_branch_exists(const std::filesystem::path& repo_path, const std::string& branch);
util::Result<void> create_branch_from_branch(const std::filesystem::path& repo_path, const std::string& new_branch,
                                             const std::string& source_branch);
// `git push -u origin refs/heads/<b>:refs/heads/<b>`.
util::Result<void> push_named_branch(const std::filesystem::path& repo_path, const std::string& branch);
// Local and remote branch names, sorted and unique, the default base first.
util::Result<std::vector<std::string>> target_branch_source_options(const std::filesystem::path& repo_path);

}  // namespace qz_git
