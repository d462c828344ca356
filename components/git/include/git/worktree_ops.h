#pragma once
// Linked worktrees of a user's repository: listing, creation (new branch,
// existing branch, pull/merge-request head, orphan), removal and pruning,
// branch update, pull and rename, and the repository's default branch.
//
// Every function blocks (libgit2 work and `git` children of up to 300 s) and
// is meant for background tasks. `repo_path` is always the main checkout,
// opened without upward search; each call opens and releases its own handle.
//
// Checkouts made here through libgit2 apply the built-in line-ending and
// ident filters but run no configured filter drivers (smudge/clean programs
// such as large-file storage): files handled by such a driver are checked
// out as stored in the repository. Creation logs a warning when the
// repository configures one.

#include <git2.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/error.h"

namespace qz_git {

using WallTime = std::chrono::system_clock::time_point;

struct WorktreeInfo {
  std::string name;  // "main" for the main checkout, else the administrative name
  std::filesystem::path path;
  std::string branch;
  bool is_main = false;
  bool is_external = false;  // outside the managed worktrees directory
  std::optional<WallTime> last_modified;  // whole seconds
  bool operator==(const WorktreeInfo&) const = default;
};

// --- Listing and origin defaults ----------------------------------------------

// The main checkout first, then the linked worktrees whose folder exists.
util::Result<std::vector<WorktreeInfo>> list_worktrees_for_repo(
    const std::filesystem::path& repo_path, const std::optional<std::filesystem::path>& managed_worktrees_dir);
// The later of the newest HEAD reflog entry that is not a checkout or clone
// and HEAD's commit time.
std::optional<WallTime> worktree_last_modified(git_repository* repo);
// False for placeholder entries (no git data, or a plain folder).
bool worktree_info_is_git_backed(const WorktreeInfo& info);
// origin/HEAD's branch, else local main, else local master.
std::optional<std::string> detect_default_branch(const std::filesystem::path& repo_path);
std::optional<std::string> origin_default_branch_name(git_repository* repo);
// Keeps refs/remotes/origin/HEAD present (`git remote set-head origin
// --auto`), checking each repository at most every 300 s. Never fails.
void ensure_origin_head(const std::filesystem::path& repo_path);
bool any_remote_exists(const std::filesystem::path& repo_path);

// --- Branch availability ---------------------------------------------------------

// A local branch whose name is a "/"-prefix of `name`, or lies below it.
struct NamespaceConflict {
  std::string existing_branch;
  bool existing_is_nested = false;  // the existing branch lies below `name`
  bool operator==(const NamespaceConflict&) const = default;
};
std::optional<NamespaceConflict> local_branch_namespace_conflict(git_repository* repo, std::string_view name);
std::string branch_namespace_conflict_message(std::string_view name, std::string_view existing_branch,
                                              bool existing_is_nested);
// A local branch of that name, or a remote-tracking branch on any remote.
bool branch_exists_locally_or_remotely(git_repository* repo, std::string_view name);

// --- Creation ---------------------------------------------------------------------

// A new branch from `base` (origin's, else local) or origin's default
// branch, checked out in a new worktree; an orphan worktree in a repository
// without commits.
util::Result<WorktreeInfo> create_worktree_at(const std::filesystem::path& repo_path,
                                              const std::filesystem::path& worktree_path, const std::string& branch,
                                              const std::optional<std::string>& base);
// An existing branch (created from origin's when only the remote has it).
util::Result<WorktreeInfo> create_worktree_from_existing(const std::filesystem::path& repo_path,
                                                         const std::filesystem::path& worktree_path,
                                                         const std::string& branch);
struct PrWorktree {
  WorktreeInfo info;
  bool created = false;  // false: an existing worktree already had the branch
};
// The head of pull request (GitHub) / merge request (GitLab) `number`.
util::Result<PrWorktree> create_worktree_from_pr(const std::filesystem::path& repo_path,
                                                 const std::filesystem::path& worktree_path,
                                                 const std::string& head_branch, uint32_t number,
                                                 const std::optional<std::filesystem::path>& managed_worktrees_dir);

// --- Removal and pruning -------------------------------------------------------------

// Unregisters the worktree and deletes its folder and administrative
// folder; refuses a locked worktree, and never deletes a folder that is not
// the one git recorded for it.
util::Result<void> remove_worktree_from_repo(const std::filesystem::path& repo_path, const std::string& worktree_name);
// Drops the record of a worktree whose folder is gone.
util::Result<void> prune_worktree_ref(const std::filesystem::path& repo_path, const std::string& worktree_name);
util::Result<bool> worktree_ref_is_stale(const std::filesystem::path& repo_path, const std::string& worktree_name);
// main, master and the checked-out branch are never deleted (success).
util::Result<void> delete_local_branch(const std::filesystem::path& repo_path, const std::string& branch);
// <remote>/<branch> refs of every remote; main, master, HEAD and origin's
// default branch are never touched.
util::Result<void> delete_remote_tracking_branches(const std::filesystem::path& repo_path, const std::string& branch);

// --- Update, pull and rename ------------------------------------------------------------

// Merges origin/<base> after fetching it, or pulls the upstream; refuses
// uncommitted tracked changes and aborts a merge that stops half-way.
util::Result<std::string> update_branch(const std::filesystem::path& worktree_path,
                                        const std::optional<std::string>& base);
// `git pull --rebase [origin <branch>]`; a stopped rebase is aborted.
util::Result<std::string> pull_rebase(const std::filesystem::path& worktree_path,
                                      const std::optional<std::string>& branch);

struct BranchRenameResult {
  std::string old_name;
  std::string new_name;
  bool operator==(const BranchRenameResult&) const = default;
};
// Renames the checked-out branch to `desired`, or its first free variant
// "<desired>-2" ... "<desired>-99".
util::Result<BranchRenameResult> rename_current_branch(const std::filesystem::path& worktree_path,
                                                       const std::string& desired);
util::Result<BranchRenameResult> rename_current_branch_exact(const std::filesystem::path& worktree_path,
                                                             const std::string& desired);

}  // namespace qz_git
