#pragma once
// The git runtime as entities of the application.
//
// `new_git_runtime` creates three entities: the runtime (`GitRuntimeModel`,
// which owns the `GitRuntime`) and its two result holders,
// `Entity<GitSummaryService>` and `Entity<GitDetailService>`. Views observe
// the result holders and subscribe to their events (`GitSummaryEvent`,
// `GitDetailChanged`); requests go to the runtime inside an update of its
// entity.
//
//   auto runtime = qz_git::new_git_runtime(app, worktree);
//   app.update_entity(runtime, [](GitRuntimeModel& m, duve::Context<GitRuntimeModel>&) {
//     m.runtime().set_auto_target_branch("main");
//     m.runtime().request_refresh(qz_git::GitRefreshTrigger::Activation);
//   });
//   auto summary = app.read_entity(runtime).summary_service();
//   auto watch = app.observe(summary, [](duve::Entity<GitSummaryService> s, duve::App& app) {
//     show(app.read_entity(s).snapshot());
//     return true;
//   });
//
// Main thread only. Sweeps and hunk loads run on the background executor;
// what they hand back is applied on the main thread, inside an update of the
// runtime entity. Releasing the runtime entity cancels its work; the result
// holders live as long as someone holds them.

#include <filesystem>
#include <memory>

#include "duve/app.h"
#include "git/runtime.h"
#include "scheduler/task.h"

namespace qz_git {

class GitRuntimeModel {
 public:
  GitRuntime& runtime() { return *runtime_; }
  const GitRuntime& runtime() const { return *runtime_; }
  const duve::Entity<GitSummaryService>& summary_service() const { return summary_service_; }
  const duve::Entity<GitDetailService>& detail_service() const { return detail_service_; }

  // Starts loading one file's hunks now; the task yields (key, hunks) or the
  // load's error. Dropping the task cancels the load.
  scheduler::Task<HunkResult> request_hunks(qz_git_types::HunkRequestKey key);

 private:
  friend duve::Entity<GitRuntimeModel> new_git_runtime(duve::App&, std::filesystem::path, GitRuntimeWork);
  GitRuntimeModel(duve::Entity<GitSummaryService> summary, duve::Entity<GitDetailService> detail)
      : summary_service_(std::move(summary)), detail_service_(std::move(detail)) {}

  duve::Entity<GitSummaryService> summary_service_;
  duve::Entity<GitDetailService> detail_service_;
  std::unique_ptr<GitRuntime> runtime_;
  // Runs what the runtime's background work hands back to the main thread.
  scheduler::Task<void> main_jobs_;
};

// A runtime for the repository (worktree) at `repo_path`, with empty result
// holders. `work` replaces the sweeps in tests.
duve::Entity<GitRuntimeModel> new_git_runtime(duve::App& app, std::filesystem::path repo_path,
                                              GitRuntimeWork work = {});

}  // namespace qz_git
