// The four kinds of task `GitRuntime` starts: summary and detail refreshes
// (a sweep on the background executor under a sweep permit, then the result
// applied on the main thread) and the two debounced file-event tasks.

#include <cstdio>

#include "git/rr_log.h"
#include "runtime_log.h"
#include "runtime_tasks.h"
#include "util/utf8.h"

namespace qz_git {
using Clock = std::chrono::steady_clock;

namespace {

std::string repo_text(const std::filesystem::path& p) { return util::utf8::to_valid(p.string()); }

// Runs `step` on the main thread later if the task still exists then.
template <class TaskT, class Fn>
void post_if_alive(GitRuntimeHost& host, const std::shared_ptr<TaskT>& task, Fn step) {
  host.post_to_main([weak = std::weak_ptr<TaskT>(task), step = std::move(step)]() mutable {
    if (auto alive = weak.lock()) step(*alive);
  });
}

// First run, then the permit, then the background step; `finish` gets the
// result on the main thread.
template <class TaskT, class Sweep, class Finish>
void run_refresh(GitRuntimeHost& host_ref, std::shared_ptr<GitRuntimeHost> host, AsyncSemaphore& permits,
                 const std::shared_ptr<TaskT>& task, Sweep sweep, Finish finish) {
  post_if_alive(host_ref, task, [host, &permits, sweep = std::move(sweep), finish = std::move(finish)](TaskT& t) mutable {
    t.timing.first_run = host->now();
    TaskT* raw = &t;
    std::weak_ptr<TaskT> weak = t.shared_from_this();
    t.ticket = permits.acquire([raw, weak, host, sweep = std::move(sweep), finish = std::move(finish)](
                                   AsyncSemaphore::Permit permit) mutable {
      // The ticket withdraws the request when the task goes, so `raw` is
      // alive whenever a permit arrives.
      raw->permit = std::move(permit);
      raw->timing.permit_at = host->now();
      host->spawn_background([weak, host, sweep = std::move(sweep), finish = std::move(finish)]() mutable {
        auto result = sweep();
        host->post_to_main([weak, host, result = std::move(result), finish = std::move(finish)]() mutable {
          if (auto alive = weak.lock()) {
            alive->timing.result_at = host->now();
            finish(*alive, std::move(result));
          }
        });
      });
    });
  });
}

}  // namespace

void GitRuntime::spawn_summary_refresh(uint64_t generation, bool allow_detail_bootstrap) {
  auto task = std::make_shared<SummaryTask>(*this, generation);
  task->allow_detail_bootstrap = allow_detail_bootstrap;
  task->repo_path = repo_path_;
  task->target = effective_target();
  task->previous = summary_service().snapshot();
  task->counter = change_counter_;
  task->counter_at_start = last_summary_change_count_;
  if (git_report_enabled()) {
    emit_rr_cpu_log(fmt::format("[rr-cpu] git.runtime.summary.spawn ts_ms={} generation={} refresh_generation={} repo={}",
                                now_unix_ms(), generation, refresh_generation_, repo_text(repo_path_)));
  }
  auto sweep = [summary = work_.summary, path = task->repo_path, target = task->target, previous = task->previous,
                counter = task->counter, at_start = task->counter_at_start]() {
    uint64_t seen = counter->load();
    std::optional<SummaryReuseContext> reuse;
    if (previous) {
      reuse = SummaryReuseContext{};
      reuse->graph_head_oid = previous->head_oid;
      reuse->graph_remote_tip_oid = previous->remote_tip_oid;
      reuse->graph_upstream_tip_oid = previous->upstream_tip_oid;
      reuse->graph_behind_upstream = previous->behind_upstream;
      reuse->graph_behind_target = previous->behind_target;
      reuse->graph_ahead_of_upstream = previous->ahead_of_upstream;
      // Whole reuse only looks at refs and the index file; any change signal
      // since the applied snapshot's sweep started rules it out.
      if (seen == at_start) reuse->previous = previous;
    }
    return std::pair(summary(path, target, reuse), seen);
  };
  run_refresh(*host_, host_, *work_.io_permits, task, std::move(sweep), [](SummaryTask& t, auto result) {
    t.runtime.finish_summary(t, std::move(result.first), result.second);
  });
  summary_task_ = std::move(task);
}

void GitRuntime::spawn_detail_refresh(uint64_t generation) {
  auto task = std::make_shared<DetailTask>(*this, generation);
  task->repo_path = repo_path_;
  task->target = effective_target();
  task->mode = diff_mode_;
  if (git_report_enabled()) {
    emit_rr_cpu_log(fmt::format(
        "[rr-cpu] git.runtime.detail.spawn ts_ms={} generation={} refresh_generation={} mode={} repo={}", now_unix_ms(),
        generation, refresh_generation_, qz_git_types::to_debug_string(diff_mode_), repo_text(repo_path_)));
  }
  detail_in_flight_generation_ = generation;
  auto sweep = [detail = work_.detail, path = task->repo_path, target = task->target, mode = task->mode]() {
    return detail(path, target, mode);
  };
  run_refresh(*host_, host_, *work_.io_permits, task, std::move(sweep),
              [](DetailTask& t, util::Result<GitDetailSnapshot> result) { t.runtime.finish_detail(t, std::move(result)); });
  detail_task_ = std::move(task);
}

void GitRuntime::schedule_fs_event_summary_refresh(uint64_t generation, bool allow_detail_bootstrap) {
  if (git_report_enabled()) {
    emit_rr_cpu_log(fmt::format("[rr-cpu] git.runtime.fs.summary.schedule ts_ms={} generation={} delay_ms={:.2f} repo={}",
                                now_unix_ms(), generation, double(fs_event_debounce.count()), repo_text(repo_path_)));
  }
  auto task = std::make_shared<FsSummaryTask>(*this, generation);
  task->allow_detail_bootstrap = allow_detail_bootstrap;
  auto fire = [weak = std::weak_ptr<FsSummaryTask>(task)] {
    if (auto alive = weak.lock()) alive->runtime.fire_fs_summary(*alive);
  };
  if (fs_event_debounce.count() <= 0) {
    host_->post_to_main(std::move(fire));
  } else {
    host_->start_timer(fs_event_debounce, std::move(fire));
  }
  fs_summary_task_ = std::move(task);
}

void GitRuntime::schedule_fs_event_detail_refresh(uint64_t generation) {
  auto task = std::make_shared<FsDetailTask>(*this, generation);
  auto fire = [weak = std::weak_ptr<FsDetailTask>(task)] {
    if (auto alive = weak.lock()) alive->runtime.fire_fs_detail(*alive);
  };
  if (fs_event_debounce.count() <= 0) {
    host_->post_to_main(std::move(fire));
  } else {
    host_->start_timer(fs_event_debounce, std::move(fire));
  }
  fs_detail_task_ = std::move(task);
}

void GitRuntime::finish_summary(SummaryTask& task, util::Result<GitSummarySnapshot> result, uint64_t counter_value) {
  auto keep_alive = task.shared_from_this();  // clearing the slot below must not end this call's task
  const uint64_t generation = task.generation;
  auto outcome = [&](bool stale, bool success, std::optional<std::string> error) {
    if (!git_report_enabled()) return;
    emit_rr_cpu_log(task_line(now_unix_ms(), "summary", generation, refresh_generation_, stale, success,
                              task.timing.queue_wait(), task.timing.sweep(), task.timing.task(), error,
                              repo_text(repo_path_)));
  };
  if (generation != refresh_generation_) {
    outcome(true, false, std::nullopt);
    task.permit.reset();
    return;
  }
  if (!result) {
    auto failure = GitSummaryRefreshFailure::from_error(task.repo_path, result.error());
    host_->update_summary_service([&](GitSummaryService& service) { service.emit_refresh_failed(std::move(failure)); });
    outcome(false, false, std::string(result.error().message()));
    fmt::print(stderr, "[git] summary refresh failed for {}: {}\n", task.repo_path.string(), result.error().to_string());
  } else {
    last_summary_change_count_ = counter_value;
    const GitSummarySnapshot& s = *result;
    bool bootstrap = task.allow_detail_bootstrap && !diff_mode_.is_branch_comparison() &&
                     !detail_service().snapshot() && s.branch && s.default_base_branch &&
                     *s.branch != *s.default_base_branch;
    std::optional<std::string> branch = s.branch, default_base = s.default_base_branch;
    host_->update_summary_service([&](GitSummaryService& service) { service.apply_snapshot(std::move(*result)); });
    if (bootstrap) {
      diff_mode_ = qz_git_types::DiffMode::branch_comparison(*default_base);
      spawn_detail_refresh(generation);
    } else if (!target_branch_ && !auto_target_branch_ && diff_mode_.is_branch_comparison() && branch && default_base &&
               *branch == *default_base) {
      diff_mode_ = qz_git_types::DiffMode::working_directory();
      spawn_detail_refresh(generation);
    }
    outcome(false, true, std::nullopt);
  }
  summary_task_.reset();
  if (!detail_task_ && !fs_summary_task_ && !fs_detail_task_) replay_pending();
  task.permit.reset();
}

void GitRuntime::finish_detail(DetailTask& task, util::Result<GitDetailSnapshot> result) {
  auto keep_alive = task.shared_from_this();
  const uint64_t generation = task.generation;
  const bool stale = generation != refresh_generation_;
  const bool success = result.has_value();
  std::optional<std::string> error;
  if (success) {
    host_->update_detail_service(
        [&](GitDetailService& service) { service.apply_snapshot_for_generation(generation, std::move(*result)); });
  } else {
    error = std::string(result.error().message());
    fmt::print(stderr, "[git] detail refresh failed for {}: {}\n", task.repo_path.string(), result.error().to_string());
  }
  if (git_report_enabled()) {
    emit_rr_cpu_log(task_line(now_unix_ms(), "detail", generation, refresh_generation_, stale, success,
                              task.timing.queue_wait(), task.timing.sweep(), task.timing.task(), error,
                              repo_text(repo_path_)));
  }
  if (detail_in_flight_generation_ == generation) {
    detail_task_.reset();
    detail_in_flight_generation_.reset();
    if (success && detail_service().generation() < detail_requested_generation_) {
      if (git_report_enabled()) {
        emit_rr_cpu_log(fmt::format(
            "[rr-cpu] git.runtime.detail.requeue ts_ms={} generation={} next_generation={} source_generation={} repo={}",
            now_unix_ms(), generation, detail_requested_generation_, detail_service().generation(), repo_text(repo_path_)));
      }
      spawn_detail_refresh(detail_requested_generation_);
    }
    if (!any_in_flight()) replay_pending();
  }
  task.permit.reset();
}

void GitRuntime::fire_fs_summary(FsSummaryTask& task) {
  const uint64_t generation = task.generation;
  const bool allow = task.allow_detail_bootstrap;
  if (generation != refresh_generation_) {
    if (git_report_enabled()) {
      emit_rr_cpu_log(fmt::format("[rr-cpu] git.runtime.fs.summary.skip ts_ms={} generation={} refresh_generation={} repo={}",
                                  now_unix_ms(), generation, refresh_generation_, repo_text(repo_path_)));
    }
    fs_summary_task_.reset();  // ends `task`
    return;
  }
  if (git_report_enabled()) {
    emit_rr_cpu_log(fmt::format("[rr-cpu] git.runtime.fs.summary.execute ts_ms={} generation={} repo={}", now_unix_ms(),
                                generation, repo_text(repo_path_)));
  }
  spawn_summary_refresh(generation, allow);
  fs_summary_task_.reset();
}

void GitRuntime::fire_fs_detail(FsDetailTask& task) {
  const uint64_t generation = task.generation;
  if (generation != refresh_generation_) {
    if (git_report_enabled()) {
      emit_rr_cpu_log(fmt::format("[rr-cpu] git.runtime.fs.detail.skip ts_ms={} generation={} refresh_generation={} repo={}",
                                  now_unix_ms(), generation, refresh_generation_, repo_text(repo_path_)));
    }
    fs_detail_task_.reset();
    return;
  }
  if (!detail_task_ && detail_service().generation() < generation) {
    if (git_report_enabled()) {
      emit_rr_cpu_log(fmt::format("[rr-cpu] git.runtime.fs.detail.execute ts_ms={} generation={} source_generation={} repo={}",
                                  now_unix_ms(), generation, detail_service().generation(), repo_text(repo_path_)));
    }
    spawn_detail_refresh(generation);
  }
  fs_detail_task_.reset();
  if (!summary_task_ && !detail_task_ && !fs_summary_task_) replay_pending();
}

// --- Hunk requests -------------------------------------------------------------------

class GitRuntime::HunkRequest {
 public:
  std::unique_ptr<AsyncSemaphore::Ticket> ticket;
  AsyncSemaphore::Permit permit;
};

std::shared_ptr<GitRuntime::HunkRequest> GitRuntime::request_hunks_for_path(qz_git_types::HunkRequestKey key,
                                                                            std::function<void(HunkResult)> done) {
  auto request = std::make_shared<HunkRequest>();
  HunkRequest* raw = request.get();
  std::weak_ptr<HunkRequest> weak = request;
  auto host = host_;
  auto load = work_.hunks;
  request->ticket = work_.hunk_permits->acquire(
      [raw, weak, host, load, key = std::move(key), done = std::move(done)](AsyncSemaphore::Permit permit) mutable {
        raw->permit = std::move(permit);
        host->spawn_background([weak, host, load, key = std::move(key), done = std::move(done)]() mutable {
          const std::string& native = key.file_path.native();
          std::string file = util::utf8::is_valid(native) ? native : std::string();
          auto hunks = load(key.repo_path, file, key.source, key.base_branch);
          HunkResult result = hunks ? HunkResult(std::pair(std::move(key), std::move(*hunks)))
                                    : HunkResult(std::unexpected(std::move(hunks.error())));
          host->post_to_main([weak, result = std::move(result), done = std::move(done)]() mutable {
            auto alive = weak.lock();
            if (!alive) return;
            alive->permit.reset();
            done(std::move(result));
          });
        });
      });
  return request;
}

}  // namespace qz_git
