#pragma once
// The change details of a worktree (changed files of each comparison with
// line counts, the staged/unstaged split, the status list, local branches
// and the commit used as diff base), the sweep that computes them in the
// background, and `GitDetailService`, which keeps the newest result by
// generation on the UI thread. Hunks are loaded per file on request.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "git_types/diff.h"
#include "git_types/status.h"
#include "util/error.h"

namespace qz_git {

struct GitDetailSnapshot {
  std::vector<qz_git_types::BranchInfo> branches;
  std::vector<qz_git_types::DiffEntry> committed_entries;  // hunk lists are empty
  std::vector<qz_git_types::DiffEntry> uncommitted_entries;
  std::vector<qz_git_types::DiffEntry> combined_entries;
  std::vector<qz_git_types::CommitFile> committed_stats;
  std::vector<qz_git_types::CommitFile> uncommitted_stats;
  std::vector<qz_git_types::CommitFile> combined_stats;
  std::vector<qz_git_types::CommitFile> staged_files;
  std::vector<qz_git_types::CommitFile> unstaged_files;
  std::vector<qz_git_types::FileStatus> statuses;
  std::optional<std::string> diff_base_oid;
  qz_git_types::DiffMode diff_mode;
  std::chrono::steady_clock::time_point computed_at;
  uint64_t fingerprint = 0;
};

// Fails only when the repository cannot be opened; every later problem is
// printed ("[git] sweep: …") and leaves an empty list.
util::Result<GitDetailSnapshot> sweep_detail_once(const std::filesystem::path& worktree_path,
                                                  const std::optional<std::string>& target_branch,
                                                  const qz_git_types::DiffMode& mode);

// Hunks of one file for a kind of comparison (Committed and AgainstBranch
// without a base branch load the Uncommitted hunks).
util::Result<std::vector<qz_git_types::DiffHunk>> load_hunks_for_path(const std::filesystem::path& worktree_path,
                                                                     const std::string& file_path,
                                                                     qz_git_types::HunkSource source,
                                                                     const std::optional<std::string>& base_branch);

// The event `GitDetailService` emits when it stores a newer snapshot.
struct GitDetailChanged {
  bool operator==(const GitDetailChanged&) const = default;
};

class GitDetailService {
 public:
  GitDetailService(std::function<void()> notify, std::function<void()> emit_changed)
      : notify_(std::move(notify)), emit_changed_(std::move(emit_changed)) {}

  const std::optional<GitDetailSnapshot>& snapshot() const { return snapshot_; }
  uint64_t version() const { return version_; }
  uint64_t generation() const { return generation_; }

  // False (and nothing stored) for a generation older than the stored one.
  bool apply_snapshot_for_generation(uint64_t generation, GitDetailSnapshot snapshot);

 private:
  std::function<void()> notify_;
  std::function<void()> emit_changed_;
  std::optional<GitDetailSnapshot> snapshot_;
  uint64_t version_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace qz_git
