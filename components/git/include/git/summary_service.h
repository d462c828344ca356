#pragma once
// The small git summary of a worktree (branch, ahead/behind counts, changed
// files and lines), the sweep that computes it in the background, and
// `GitSummaryService`, which holds the latest snapshot for the views.
//
// `sweep_summary_once` blocks and runs on background threads; the service
// lives on the UI thread and announces a change (version + 1, `Updated`
// event, observers notified) only when the snapshot really changed.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "git/action_button_overlay.h"
#include "git_types/status.h"
#include "util/error.h"

namespace qz_git {

struct IndexStat {
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  uint64_t size = 0;
  uint64_t inode = 0;
  bool operator==(const IndexStat&) const = default;
};

// What decides whether a whole snapshot may be reused.
struct SummaryReuseKey {
  std::optional<IndexStat> index_stat;
  std::optional<std::string> target_tip_oid;
  bool operator==(const SummaryReuseKey&) const = default;
};

using SharedStatuses = std::shared_ptr<const std::vector<qz_git_types::FileStatus>>;

struct GitSummarySnapshot {
  std::optional<SummaryReuseKey> reuse_key;
  std::optional<std::string> branch;
  std::optional<std::string> head_oid;
  std::optional<std::string> default_base_branch;
  std::optional<std::string> target_branch;
  std::optional<std::string> remote_tip_oid;
  std::optional<std::string> upstream_tip_oid;
  std::chrono::steady_clock::time_point computed_at;
  uint64_t changed_file_count = 0;
  uint64_t ahead_of_upstream = 0;
  uint64_t behind_upstream = 0;
  uint64_t behind_target = 0;
  bool has_behind_upstream = false;
  bool has_behind_target = false;
  uint64_t insertions = 0;
  uint64_t deletions = 0;
  bool has_line_changes = false;
  SharedStatuses statuses = std::make_shared<const std::vector<qz_git_types::FileStatus>>();
  uint64_t statuses_fingerprint = 0;

  // Every field but the reuse key, the time and the list itself (which the
  // fingerprint stands for).
  bool operator==(const GitSummarySnapshot& o) const;
};

struct SummaryReuseContext {
  std::optional<GitSummarySnapshot> previous;  // offered only when nothing changed since
  std::optional<std::string> graph_head_oid;
  std::optional<std::string> graph_remote_tip_oid;
  std::optional<std::string> graph_upstream_tip_oid;
  uint64_t graph_behind_upstream = 0;
  uint64_t graph_behind_target = 0;
  uint64_t graph_ahead_of_upstream = 0;
};

util::Result<GitSummarySnapshot> sweep_summary_once(const std::filesystem::path& worktree_path,
                                                    const std::optional<std::string>& target_branch,
                                                    const std::optional<SummaryReuseContext>& reuse);

// The worktree's directory or repository is gone (as opposed to a passing
// failure): an open failure whose cause is "not found".
bool is_repo_missing_error(const util::Error& error);

struct GitSummaryRefreshFailure {
  std::string worktree_path;
  std::string message;  // the error's own message, without causes
  bool repo_missing = false;
  static GitSummaryRefreshFailure from_error(const std::filesystem::path& worktree_path, const util::Error& error);
  bool operator==(const GitSummaryRefreshFailure&) const = default;
};

struct GitSummaryUpdated {
  bool operator==(const GitSummaryUpdated&) const = default;
};
using GitSummaryEvent = std::variant<GitSummaryUpdated, GitSummaryRefreshFailure>;

// Holds a worktree's latest summary. `notify` and `emit` stand for the
// entity's observers and subscribers; both run on the UI thread.
class GitSummaryService {
 public:
  GitSummaryService(std::function<void()> notify, std::function<void(const GitSummaryEvent&)> emit)
      : notify_(std::move(notify)), emit_(std::move(emit)) {}

  const std::optional<GitSummarySnapshot>& snapshot() const { return snapshot_; }
  const GitActionButtonOverlay& action_button_overlay() const { return overlay_; }
  uint64_t version() const { return version_; }

  void apply_snapshot(GitSummarySnapshot snapshot);
  void set_action_button_overlay(GitActionButtonOverlay overlay);
  // Reports a failed sweep; the stored snapshot stays.
  void emit_refresh_failed(GitSummaryRefreshFailure failure) { emit_(GitSummaryEvent(std::move(failure))); }

 private:
  void announce();

  std::function<void()> notify_;
  std::function<void(const GitSummaryEvent&)> emit_;
  std::optional<GitSummarySnapshot> snapshot_;
  GitActionButtonOverlay overlay_;
  uint64_t version_ = 0;
};

}  // namespace qz_git
