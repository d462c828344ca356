#pragma once
// `GitRepo`: the handle to one git repository or linked worktree, opened
// through libgit2, and the in-process operations of the git layer.
//
// A `GitRepo` owns exactly one open repository. Open it inside the background
// task that needs it and drop it at the end; one thread uses it at a time
// (several handles may be open on the same repository from different
// threads). Nothing is cached: every call reads the repository afresh.
//
//   auto repo = QZ_TRY(qz_git::GitRepo::open(worktree_path));
//   auto statuses = QZ_TRY(repo.all_status());
//   auto [staged, unstaged] = QZ_TRY(repo.uncommitted_files_split());

#include <git2.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "git/git2_ptr.h"
#include "git_types/diff.h"
#include "git_types/status.h"
#include "util/error.h"

namespace qz_git {

// One entry of a work-tree listing.
struct FileEntry {
  std::filesystem::path path;  // relative to the work-tree root
  std::string name;            // the entry's own name, invalid UTF-8 replaced
  std::optional<std::filesystem::path> symlink_target;  // as stored in the link
  bool is_dir = false;      // also for a link whose target is a directory
  bool is_ignored = false;  // tree listing only
  bool is_symlink = false;
  bool operator==(const FileEntry&) const = default;
};

// The fork point that the system last computed for a worktree's branch,
// stored in the worktree's own git directory.
struct ForkPinRecord {
  std::string current_branch;
  std::string base_branch;
  std::string fork_oid;
  std::optional<std::string> head_oid;
  bool operator==(const ForkPinRecord&) const = default;
};

// Where the commit log of a branch starts: the merge base with its base
// branch (freshly computed), or a pinned older fork point.
struct ForkPoint {
  enum class Origin { MergeBase, Pinned };
  std::string oid;  // 40 hex digits
  Origin origin = Origin::MergeBase;
  bool operator==(const ForkPoint&) const = default;
};

class GitRepo {
 public:
  // Walks up from `path` (across file systems) to the repository or linked
  // worktree containing it; a linked worktree opens as itself.
  static util::Result<GitRepo> open(const std::filesystem::path& path);
  // Wraps an already open repository (takes ownership).
  explicit GitRepo(git_repository* repo);

  GitRepo(GitRepo&& other) noexcept;
  GitRepo& operator=(GitRepo&& other) noexcept;
  GitRepo(const GitRepo&) = delete;
  GitRepo& operator=(const GitRepo&) = delete;
  ~GitRepo();

  git_repository* raw() const { return repo_; }
  std::filesystem::path git_dir() const;
  std::optional<std::filesystem::path> work_dir() const;

  // --- Branch resolution ---------------------------------------------------

  // The main repository's work tree for a linked worktree, else the own work
  // tree (the git directory for a bare repository). Never fails.
  std::filesystem::path main_repo_path() const;
  // origin/HEAD's branch, then origin/main, origin/master, main, master.
  std::optional<std::string> default_base_branch_name() const;
  // "main", "origin/main" and "refs/remotes/origin/main" all prefer the
  // remote-tracking branch on origin over the local branch.
  util::Result<git_oid> resolve_branch_commit(const std::string& name) const;
  // The tree of the merge base of HEAD and the branch.
  util::Result<Git2Ptr<git_tree>> merge_base_tree(const std::string& name) const;

  // --- Status, staging and discard -----------------------------------------

  util::Result<std::vector<qz_git_types::FileStatus>> all_status() const;
  util::Result<void> stage_file(const std::string& path) const;
  util::Result<void> unstage_file(const std::string& path) const;
  // Tracked files return to HEAD; new files are deleted. Never follows a
  // symbolic link or deletes outside the work tree.
  util::Result<void> discard_file(const std::string& path) const;

  // --- Commit ----------------------------------------------------------------

  // Commits the index on the current branch (or detached HEAD); the new id.
  util::Result<std::string> commit_staged(const std::string& message) const;

  // --- Fork pin ----------------------------------------------------------------

  void save_fork_pin(const std::string& base_branch, std::string_view fork_hex) const;
  std::optional<std::string> load_fork_pin_oid(const std::string& base_branch) const;
  std::optional<ForkPinRecord> load_fork_pin_record() const;
  std::filesystem::path fork_pin_path() const;

  // --- Work-tree listings ------------------------------------------------------

  // Every file and directory git does not ignore, depth first in name order.
  util::Result<std::vector<FileEntry>> list_files() const;
  // The root and the directories the walk opens; ignored entries are marked
  // and only opened when their path is in `expanded`.
  util::Result<std::vector<FileEntry>> list_files_for_tree(const std::set<std::filesystem::path>& expanded) const;

  // --- Diffs -------------------------------------------------------------------

  // (staged, unstaged) files with line counts.
  util::Result<std::pair<std::vector<qz_git_types::CommitFile>, std::vector<qz_git_types::CommitFile>>>
  uncommitted_files_split() const;
  // (insertions, deletions) of the work tree against the merge base with the
  // base branch (or the default base branch).
  util::Result<std::pair<uint64_t, uint64_t>> diff_stats(const std::optional<std::string>& base) const;
  util::Result<qz_git_types::DiffEntriesAndStats> diff_entries_and_stats(const std::optional<std::string>& base) const;

  // --- Hunks -------------------------------------------------------------------

  util::Result<std::vector<qz_git_types::DiffHunk>> diff_hunks(const std::string& path) const;
  util::Result<std::vector<qz_git_types::DiffHunk>> diff_hunks_unstaged(const std::string& path) const;
  util::Result<std::vector<qz_git_types::DiffHunk>> diff_hunks_committed(const std::string& path,
                                                                         const std::string& branch) const;
  util::Result<std::vector<qz_git_types::DiffHunk>> diff_hunks_against_branch(const std::string& path,
                                                                              const std::string& branch) const;
  // Stages, unstages or reverts the hunk of `path` whose new-side range
  // overlaps `hunk` in the current diff (index -> work tree when
  // `from_index`, else HEAD -> work tree).
  util::Result<void> apply_hunk(const std::string& path, const qz_git_types::DiffHunk& hunk,
                                qz_git_types::HunkAction action, bool from_index) const;

  // --- Commit log, branches, file contents -------------------------------------

  util::Result<std::vector<qz_git_types::CommitEntry>> log_commits_hiding(const git_oid& start,
                                                                          const git_oid& hidden) const;
  util::Result<std::vector<qz_git_types::CommitEntry>> log_commits_against_oid(const git_oid& hidden) const;
  util::Result<std::vector<qz_git_types::CommitEntry>> log_commits_against_branch(const std::string& branch) const;
  std::optional<ForkPoint> effective_fork_oid(const std::string& branch,
                                              const std::optional<std::string>& pinned) const;
  // (summary, entries without patch text) of one commit against its parent.
  util::Result<std::pair<std::string, std::vector<qz_git_types::DiffEntry>>> diff_single_commit(
      const std::string& hash) const;
  // Local branches: "main", "master", then the rest in byte order.
  util::Result<std::vector<qz_git_types::BranchInfo>> list_branches() const;
  // Branches only on origin, without "HEAD", in byte order.
  util::Result<std::vector<qz_git_types::BranchInfo>> list_remote_branches() const;
  // The file's text at a revision; nothing when it is not displayable text.
  util::Result<std::optional<std::string>> read_file_at_ref_capped(const std::string& path,
                                                                   const std::string& ref) const;
  util::Result<std::optional<std::string>> read_file_from_index_capped(const std::string& path) const;

 private:
  git_repository* repo_ = nullptr;
};

// The current branch, also on an unborn branch and during a rebase; nothing
// for a plain detached HEAD.
std::optional<std::string> resolve_branch_name(const GitRepo& repo);

}  // namespace qz_git
