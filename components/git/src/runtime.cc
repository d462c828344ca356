// The refresh requests of `GitRuntime` and the rules that tie the explicit
// target branch, the automatic target branch and the diff mode together.

#include "git/runtime.h"

#include <limits>

#include "git/rr_log.h"
#include "runtime_log.h"
#include "runtime_tasks.h"
#include "util/utf8.h"

namespace qz_git {
using qz_git_types::DiffMode;

std::string_view log_name(GitRefreshTrigger trigger) {
  switch (trigger) {
    case GitRefreshTrigger::Activation: return "activation";
    case GitRefreshTrigger::Focus: return "focus";
    case GitRefreshTrigger::FsEvent: return "fs_event";
    case GitRefreshTrigger::HeadChange: return "head_change";
    case GitRefreshTrigger::ExplicitSummary: return "explicit_summary";
    case GitRefreshTrigger::ExplicitDetail: return "explicit_detail";
    case GitRefreshTrigger::DiffModeChanged: return "diff_mode_changed";
  }
  return "";
}

namespace {

bool plans_detail(GitRefreshTrigger t) {
  return t == GitRefreshTrigger::HeadChange || t == GitRefreshTrigger::ExplicitDetail ||
         t == GitRefreshTrigger::DiffModeChanged;
}

}  // namespace

GitRuntime::GitRuntime(std::filesystem::path repo_path, std::shared_ptr<GitRuntimeHost> host, GitRuntimeWork work)
    : repo_path_(std::move(repo_path)),
      host_(std::move(host)),
      work_(std::move(work)) {}

GitRuntime::~GitRuntime() {
  // Cancel the tasks before the host handle goes.
  fs_detail_task_.reset();
  fs_summary_task_.reset();
  detail_task_.reset();
  summary_task_.reset();
}

uint64_t GitRuntime::next_generation() {
  if (refresh_generation_ != std::numeric_limits<uint64_t>::max()) ++refresh_generation_;
  return refresh_generation_;
}

std::optional<std::string> GitRuntime::effective_target() const {
  if (target_branch_) return target_branch_;
  return auto_target_branch_;
}

std::optional<std::string> GitRuntime::current_branch() const {
  const auto& snapshot = summary_service().snapshot();
  if (!snapshot) return std::nullopt;
  return snapshot->branch;
}

bool GitRuntime::any_in_flight() const { return summary_task_ || detail_task_ || fs_summary_task_ || fs_detail_task_; }

void GitRuntime::log_request(GitRefreshTrigger trigger, bool plan_has_detail) const {
  if (!git_report_enabled()) return;
  emit_rr_cpu_log(request_line(now_unix_ms(), log_name(trigger), plan_has_detail, refresh_generation_,
                               detail_requested_generation_,
                               {summary_task_ != nullptr, detail_task_ != nullptr, fs_summary_task_ != nullptr,
                                fs_detail_task_ != nullptr},
                               util::utf8::to_valid(repo_path_.string())));
}

void GitRuntime::request_refresh(GitRefreshTrigger trigger) {
  using T = GitRefreshTrigger;
  const bool summary_and_detail = plans_detail(trigger);
  if (trigger != T::Activation && trigger != T::Focus) change_counter_->fetch_add(1);
  const bool has_detail_snapshot = detail_service().snapshot().has_value();

  bool turned_away = false;
  switch (trigger) {
    case T::Activation:
    case T::Focus:
      turned_away = any_in_flight();
      break;
    case T::FsEvent:
      if (any_in_flight()) {
        pending_fs_event_ = true;
        if (has_detail_snapshot) detail_deferred_ = true;
        turned_away = true;
      }
      break;
    case T::ExplicitSummary:
      if (summary_task_ || fs_summary_task_) pending_explicit_summary_ = turned_away = true;
      break;
    case T::ExplicitDetail:
      if (detail_task_) pending_explicit_detail_ = turned_away = true;
      break;
    case T::HeadChange:
    case T::DiffModeChanged:
      break;
  }
  if (turned_away) {
    log_request(trigger, summary_and_detail);
    return;
  }

  bool fs_detail_planned = false;
  if (trigger == T::FsEvent) {
    auto now = host_->now();
    if (!last_fs_detail_schedule_ || now - *last_fs_detail_schedule_ >= fs_detail_min_interval) {
      last_fs_detail_schedule_ = now;
      fs_detail_planned = true;
    }
  }
  uint64_t generation = next_generation();
  bool deferred_detail = trigger == T::Activation && detail_deferred_ && has_detail_snapshot;
  if (fs_detail_planned || deferred_detail || summary_and_detail) {
    detail_requested_generation_ = generation;
    detail_deferred_ = false;
  }

  if (trigger == T::FsEvent) {
    schedule_fs_event_summary_refresh(generation, true);
  } else {
    fs_summary_task_.reset();
    fs_detail_task_.reset();
    spawn_summary_refresh(generation, true);
    if (summary_and_detail) spawn_detail_refresh(generation);
  }
  if (deferred_detail) spawn_detail_refresh(generation);

  if (trigger == T::FsEvent) {
    if (fs_detail_planned) {
      if (git_report_enabled()) {
        emit_rr_cpu_log(fmt::format("[rr-cpu] git.runtime.fs.detail.schedule ts_ms={} generation={} delay_ms={:.2f} repo={}",
                                    now_unix_ms(), generation, double(fs_event_debounce.count()),
                                    util::utf8::to_valid(repo_path_.string())));
      }
      schedule_fs_event_detail_refresh(generation);
    } else if (has_detail_snapshot) {
      detail_deferred_ = true;
    }
  }
  log_request(trigger, summary_and_detail);
  host_->notify_runtime();
}

void GitRuntime::request_fs_event_refresh(bool include_detail) {
  if (include_detail) return request_refresh(GitRefreshTrigger::FsEvent);
  change_counter_->fetch_add(1);
  detail_deferred_ = true;
  if (summary_task_ || fs_summary_task_) return;
  auto now = host_->now();
  if (last_summary_only_fs_refresh_ && now - *last_summary_only_fs_refresh_ < summary_only_fs_throttle) return;
  last_summary_only_fs_refresh_ = now;
  uint64_t generation = next_generation();
  schedule_fs_event_summary_refresh(generation, false);
  fs_detail_task_.reset();
  log_request(GitRefreshTrigger::FsEvent, false);
  host_->notify_runtime();
}

void GitRuntime::replay_pending() {
  if (pending_explicit_detail_) {
    pending_explicit_detail_ = false;
    request_refresh(GitRefreshTrigger::ExplicitDetail);
  } else if (pending_explicit_summary_) {
    pending_explicit_summary_ = false;
    request_refresh(GitRefreshTrigger::ExplicitSummary);
  } else if (pending_fs_event_) {
    pending_fs_event_ = false;
    request_refresh(GitRefreshTrigger::FsEvent);
  }
}

// --- Target branch and diff mode ---------------------------------------------------

void GitRuntime::set_diff_mode(DiffMode mode) {
  if (mode == diff_mode_) return;
  target_branch_ = mode.is_branch_comparison() ? std::optional<std::string>(mode.base_branch) : std::nullopt;
  diff_mode_ = std::move(mode);
  request_refresh(GitRefreshTrigger::DiffModeChanged);
}

void GitRuntime::set_target_branch(std::optional<std::string> branch) {
  if (branch == target_branch_) return;
  if (!branch) {
    target_branch_.reset();
    bool changed = sync_branch_comparison_to_auto_target();
    return request_refresh(changed ? GitRefreshTrigger::ExplicitDetail : GitRefreshTrigger::ExplicitSummary);
  }
  target_branch_ = *branch;
  auto current = current_branch();
  if (!diff_mode_.is_branch_comparison() && current && *current == *branch) {
    return request_refresh(GitRefreshTrigger::ExplicitSummary);
  }
  if (diff_mode_.is_branch_comparison() && diff_mode_.base_branch == *branch) {
    return request_refresh(GitRefreshTrigger::ExplicitSummary);
  }
  diff_mode_ = DiffMode::branch_comparison(*branch);
  request_refresh(GitRefreshTrigger::ExplicitDetail);
}

void GitRuntime::set_auto_target_branch(std::optional<std::string> branch) {
  if (branch == auto_target_branch_) return;
  auto_target_branch_ = std::move(branch);
  bool changed = sync_branch_comparison_to_auto_target();
  bool detail = changed || (!target_branch_ && diff_mode_.is_branch_comparison());
  request_refresh(detail ? GitRefreshTrigger::ExplicitDetail : GitRefreshTrigger::ExplicitSummary);
}

bool GitRuntime::sync_branch_comparison_to_auto_target() {
  if (target_branch_) return false;
  if (!auto_target_branch_) {
    if (!diff_mode_.is_branch_comparison()) return false;
    diff_mode_ = DiffMode::working_directory();
    return true;
  }
  auto current = current_branch();
  DiffMode wanted = current && *current == *auto_target_branch_ ? DiffMode::working_directory()
                                                                : DiffMode::branch_comparison(*auto_target_branch_);
  if (wanted == diff_mode_) return false;
  diff_mode_ = std::move(wanted);
  return true;
}

void GitRuntime::notify_branch_changed() {
  if (!target_branch_) {
    if (sync_branch_comparison_to_auto_target()) request_refresh(GitRefreshTrigger::ExplicitDetail);
    return;
  }
  auto current = current_branch();
  bool on_target = current && *current == *target_branch_;
  if (!on_target && !diff_mode_.is_branch_comparison()) {
    diff_mode_ = DiffMode::branch_comparison(*target_branch_);
    request_refresh(GitRefreshTrigger::ExplicitDetail);
  } else if (on_target && diff_mode_.is_branch_comparison()) {
    diff_mode_ = DiffMode::working_directory();
    request_refresh(GitRefreshTrigger::ExplicitDetail);
  }
}

}  // namespace qz_git
