#pragma once
// `GitRuntime`: the per-repository coordinator of git refreshes. Workspaces,
// the sidebar, the application services and the local API send it refresh
// requests and tell it what the diff compares against; it decides whether to
// start a summary sweep, a detail sweep or both, postpones file-event work
// behind a debounce, folds requests into work in flight, numbers accepted
// requests with generations so superseded results are recognised, and holds
// the results in its `GitSummaryService` and `GitDetailService` (kept by the
// host, which announces their changes).
//
// Main thread only. Sweeps run as background work on copies of their inputs
// under the process-wide permits of `git_io_semaphore()` (at most two sweeps
// at a time over all repositories); hunk loads under `hunk_load_semaphore()`.
// Replacing or clearing a task slot, or destroying the runtime, cancels the
// task: it never applies a result or touches the runtime again.
//
//   auto host = std::make_shared<MyHost>(...);
//   auto runtime = std::make_unique<qz_git::GitRuntime>(worktree, host);
//   runtime->set_auto_target_branch("main");
//   runtime->request_refresh(qz_git::GitRefreshTrigger::Activation);
//   // later: runtime->summary_service().snapshot()

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "git/async_semaphore.h"
#include "git/detail_service.h"
#include "git/runtime_host.h"
#include "git/summary_service.h"
#include "git_types/hunk_request.h"

namespace qz_git {

enum class GitRefreshTrigger { Activation, Focus, FsEvent, HeadChange, ExplicitSummary, ExplicitDetail, DiffModeChanged };
std::string_view log_name(GitRefreshTrigger trigger);

// The blocking work the runtime runs in the background; tests put fakes here.
struct GitRuntimeWork {
  std::function<util::Result<GitSummarySnapshot>(const std::filesystem::path&, const std::optional<std::string>&,
                                                 const std::optional<SummaryReuseContext>&)>
      summary = sweep_summary_once;
  std::function<util::Result<GitDetailSnapshot>(const std::filesystem::path&, const std::optional<std::string>&,
                                                 const qz_git_types::DiffMode&)>
      detail = sweep_detail_once;
  std::function<util::Result<std::vector<qz_git_types::DiffHunk>>(
      const std::filesystem::path&, const std::string&, qz_git_types::HunkSource, const std::optional<std::string>&)>
      hunks = load_hunks_for_path;
  AsyncSemaphore* io_permits = &git_io_semaphore();
  AsyncSemaphore* hunk_permits = &hunk_load_semaphore();
};

using HunkResult = util::Result<std::pair<qz_git_types::HunkRequestKey, std::vector<qz_git_types::DiffHunk>>>;

class GitRuntime {
 public:
  GitRuntime(std::filesystem::path repo_path, std::shared_ptr<GitRuntimeHost> host, GitRuntimeWork work = {});
  ~GitRuntime();
  GitRuntime(const GitRuntime&) = delete;
  GitRuntime& operator=(const GitRuntime&) = delete;

  void request_refresh(GitRefreshTrigger trigger);
  // File-system change notifications of the worktree; without details the
  // refresh is summary-only and throttled.
  void request_fs_event_refresh(bool include_detail);
  void set_target_branch(std::optional<std::string> branch);
  void set_auto_target_branch(std::optional<std::string> branch);
  void set_diff_mode(qz_git_types::DiffMode mode);
  void notify_branch_changed();

  // A running hunk load; dropping it cancels the load (its result is never
  // delivered).
  class HunkRequest;
  // Loads one file's hunks in the background; `done` runs on the main
  // thread with (key, hunks) or the load's error.
  std::shared_ptr<HunkRequest> request_hunks_for_path(qz_git_types::HunkRequestKey key,
                                                      std::function<void(HunkResult)> done);

  const GitSummaryService& summary_service() const { return host_->summary_service(); }
  const GitDetailService& detail_service() const { return host_->detail_service(); }
  const std::filesystem::path& repo_path() const { return repo_path_; }
  const std::optional<std::string>& target_branch() const { return target_branch_; }
  const std::optional<std::string>& auto_target_branch() const { return auto_target_branch_; }
  const qz_git_types::DiffMode& diff_mode() const { return diff_mode_; }
  uint64_t refresh_generation() const { return refresh_generation_; }
  uint64_t detail_requested_generation() const { return detail_requested_generation_; }
  std::optional<uint64_t> detail_in_flight_generation() const { return detail_in_flight_generation_; }
  bool detail_deferred() const { return detail_deferred_; }
  bool pending_fs_event() const { return pending_fs_event_; }
  bool pending_explicit_summary() const { return pending_explicit_summary_; }
  bool pending_explicit_detail() const { return pending_explicit_detail_; }
  bool summary_in_flight() const { return summary_task_ != nullptr; }
  bool detail_in_flight() const { return detail_task_ != nullptr; }
  bool fs_summary_scheduled() const { return fs_summary_task_ != nullptr; }
  bool fs_detail_scheduled() const { return fs_detail_task_ != nullptr; }
  uint64_t change_count() const { return change_counter_->load(); }

  // Delays; the defaults are those the application uses.
  std::chrono::milliseconds fs_event_debounce{800};
  std::chrono::milliseconds summary_only_fs_throttle{2500};
  std::chrono::milliseconds fs_detail_min_interval{2000};

 private:
  struct Task;
  struct SummaryTask;
  struct DetailTask;
  struct FsSummaryTask;
  struct FsDetailTask;

  std::optional<std::string> effective_target() const;
  std::optional<std::string> current_branch() const;
  bool any_in_flight() const;
  void spawn_summary_refresh(uint64_t generation, bool allow_detail_bootstrap);
  void spawn_detail_refresh(uint64_t generation);
  void schedule_fs_event_summary_refresh(uint64_t generation, bool allow_detail_bootstrap);
  void schedule_fs_event_detail_refresh(uint64_t generation);
  bool sync_branch_comparison_to_auto_target();
  void replay_pending();
  void log_request(GitRefreshTrigger trigger, bool plan_has_detail) const;
  uint64_t next_generation();

  void finish_summary(SummaryTask& task, util::Result<GitSummarySnapshot> result, uint64_t counter_value);
  void finish_detail(DetailTask& task, util::Result<GitDetailSnapshot> result);
  void fire_fs_summary(FsSummaryTask& task);
  void fire_fs_detail(FsDetailTask& task);

  std::filesystem::path repo_path_;
  std::shared_ptr<GitRuntimeHost> host_;
  GitRuntimeWork work_;

  std::optional<std::string> target_branch_;
  std::optional<std::string> auto_target_branch_;
  qz_git_types::DiffMode diff_mode_;
  uint64_t refresh_generation_ = 0;
  uint64_t detail_requested_generation_ = 0;
  std::optional<uint64_t> detail_in_flight_generation_;
  bool detail_deferred_ = false;
  bool pending_fs_event_ = false;
  bool pending_explicit_summary_ = false;
  bool pending_explicit_detail_ = false;
  std::optional<std::chrono::steady_clock::time_point> last_summary_only_fs_refresh_;
  std::optional<std::chrono::steady_clock::time_point> last_fs_detail_schedule_;
  std::shared_ptr<std::atomic<uint64_t>> change_counter_ = std::make_shared<std::atomic<uint64_t>>(0);
  uint64_t last_summary_change_count_ = 0;

  // Declared last: destroyed first, so a cancelled task never sees a
  // half-destroyed runtime.
  std::shared_ptr<SummaryTask> summary_task_;
  std::shared_ptr<DetailTask> detail_task_;
  std::shared_ptr<FsSummaryTask> fs_summary_task_;
  std::shared_ptr<FsDetailTask> fs_detail_task_;
};

}  // namespace qz_git
