#pragma once
// The refresh tasks of `GitRuntime`. Each is owned by one slot of the
// runtime; callbacks reach it through a weak pointer, so a task whose slot
// was overwritten or cleared (or whose runtime is gone) never runs again.
// A task holds its sweep permit until it is done or dropped.

#include <chrono>
#include <memory>

#include "git/runtime.h"

namespace qz_git {

struct GitRuntime::Task {
  explicit Task(GitRuntime& runtime, uint64_t generation) : runtime(runtime), generation(generation) {}
  virtual ~Task() = default;
  GitRuntime& runtime;  // valid while the task is alive: the runtime owns it
  uint64_t generation;
};

// Shared by the two refresh tasks: first run, permit, background step,
// timings.
struct RefreshTiming {
  std::chrono::steady_clock::time_point first_run;
  std::chrono::steady_clock::time_point permit_at;
  std::chrono::steady_clock::time_point result_at;
  std::chrono::steady_clock::duration queue_wait() const { return permit_at - first_run; }
  std::chrono::steady_clock::duration sweep() const { return result_at - permit_at; }
  std::chrono::steady_clock::duration task() const { return result_at - first_run; }
};

struct GitRuntime::SummaryTask : GitRuntime::Task, std::enable_shared_from_this<SummaryTask> {
  using Task::Task;
  bool allow_detail_bootstrap = false;
  std::filesystem::path repo_path;
  std::optional<std::string> target;
  std::optional<GitSummarySnapshot> previous;
  std::shared_ptr<std::atomic<uint64_t>> counter;
  uint64_t counter_at_start = 0;
  std::unique_ptr<AsyncSemaphore::Ticket> ticket;
  AsyncSemaphore::Permit permit;
  RefreshTiming timing;
};

struct GitRuntime::DetailTask : GitRuntime::Task, std::enable_shared_from_this<DetailTask> {
  using Task::Task;
  std::filesystem::path repo_path;
  std::optional<std::string> target;
  qz_git_types::DiffMode mode;
  std::unique_ptr<AsyncSemaphore::Ticket> ticket;
  AsyncSemaphore::Permit permit;
  RefreshTiming timing;
};

struct GitRuntime::FsSummaryTask : GitRuntime::Task {
  using Task::Task;
  bool allow_detail_bootstrap = false;
};

struct GitRuntime::FsDetailTask : GitRuntime::Task {
  using Task::Task;
};

}  // namespace qz_git
