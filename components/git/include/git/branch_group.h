#pragma once
// Multi-repository branch groups of a Corvale parent folder P: for one
// feature, the folder P/<group> holds one linked worktree per child
// repository (P/<group>/<child>), all on the same branch and registered in
// each child under the group name. Creation rolls back completely when a
// child fails; renaming renames the branch in every child or undoes what it
// did; deletion removes as much as it can but never a child folder whose
// worktree could not be removed. Group and child names that could reach
// outside P ("", ".", "..", "main", anything with "/") are refused.
//
// Synchronous, no locks; call from background tasks.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "git/discovery.h"
#include "git/worktree_ops.h"
#include "util/error.h"

namespace qz_git {

struct ChildWorktreeInfo {
  std::string repo_name;
  std::filesystem::path repo_path;
  std::string worktree_name;  // "main" for the main worktree
  std::filesystem::path worktree_path;
  std::string branch;
  std::optional<WallTime> last_modified;
  bool is_main = false;
  bool is_external = false;
  std::optional<std::string> default_base_branch;  // main worktrees only
  bool operator==(const ChildWorktreeInfo&) const = default;
};

struct BranchGroup {
  std::string branch;
  std::string name;
  std::vector<ChildWorktreeInfo> children;  // by repo_name
  std::optional<WallTime> last_modified;
  bool is_main = false;
};

struct GroupBranchRenameResult {
  std::string old_branch;
  std::string new_branch;
  std::string old_group_name;
  std::string new_group_name;  // always the old one: folders keep their names
  bool operator==(const GroupBranchRenameResult&) const = default;
};

using BaseBranchMap = std::map<std::string, std::string>;

// "/" becomes "-", leading and trailing "-" go: feat/login -> feat-login.
std::string sanitize_branch_name(std::string_view branch);
// The first child with a local branch or refs/remotes/origin/<branch>.
util::Result<std::optional<std::string>> branch_exists_in_any(const std::vector<ChildRepo>& children,
                                                              const std::string& branch);

util::Result<void> create_child_worktree(const std::filesystem::path& repo_path,
                                         const std::filesystem::path& worktree_path, const std::string& worktree_name,
                                         const std::string& branch, const std::optional<std::string>& base);
util::Result<void> create_worktree_group(const std::vector<ChildRepo>& children, const std::filesystem::path& parent,
                                         const std::string& branch, const BaseBranchMap& bases,
                                         const std::optional<std::filesystem::path>& symlink_source);
util::Result<void> add_child_to_existing_group(const ChildRepo& child, const std::filesystem::path& parent,
                                               const std::string& group_name, const std::string& branch,
                                               const std::optional<std::string>& base);

util::Result<std::string> resolve_available_worktree_group_name(const std::vector<ChildRepo>& children,
                                                                const std::string& requested, size_t max_attempts);
util::Result<std::string> generate_unique_worktree_group_name(const std::vector<ChildRepo>& children);
util::Result<std::string> generate_unique_worktree_group_name_from_base(const std::vector<ChildRepo>& children,
                                                                        const std::string& base);

// Groups from the children's worktree listings: non-main groups newest
// first, then the main group.
std::vector<BranchGroup> build_branch_groups(const std::vector<ChildRepo>& children,
                                             const std::map<std::string, std::vector<WorktreeInfo>>& worktrees);

util::Result<GroupBranchRenameResult> rename_worktree_group_branch(const std::vector<ChildRepo>& children,
                                                                   const std::filesystem::path& parent,
                                                                   const std::string& group_name,
                                                                   const std::string& current_branch,
                                                                   const std::string& requested);
util::Result<void> delete_worktree_group(const std::vector<ChildRepo>& children, const std::filesystem::path& parent,
                                         const std::string& group_name, bool delete_branch, bool delete_remote_tracking,
                                         const std::string& branch);
util::Result<void> delete_single_child_from_group(const ChildRepo& child, const std::filesystem::path& parent,
                                                  const std::string& group_name, bool delete_branch,
                                                  bool delete_remote_tracking, const std::string& branch);

// The administration folder a linked worktree's ".git" file names.
std::optional<std::filesystem::path> linked_worktree_gitdir(const std::filesystem::path& worktree);
// Its ".git" file names a folder that no longer exists.
bool is_orphaned_linked_worktree(const std::filesystem::path& worktree);

}  // namespace qz_git
