#pragma once
// What the git runtime needs from the application's executors and entity
// system, as a small interface so it can run (and be tested) without them.
//
// The runtime calls everything from the main thread except `post_to_main`,
// which background work also calls. Shared by the runtime and its running
// background work, so it lives as long as either (hold it in a shared_ptr).
//
// `git/runtime_entity.h` implements it over the UI framework: the runtime
// and its two result holders are entities there.

#include <chrono>
#include <functional>

#include "git/detail_service.h"
#include "git/summary_service.h"

namespace qz_git {

class GitRuntimeHost {
 public:
  virtual ~GitRuntimeHost() = default;

  // Runs `work` on a background thread.
  virtual void spawn_background(std::function<void()> work) = 0;
  // Runs `fn` on the main thread on a later turn. Callable from any thread.
  virtual void post_to_main(std::function<void()> fn) = 0;
  // Runs `fn` on the main thread once `delay` has passed.
  virtual void start_timer(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
  virtual std::chrono::steady_clock::time_point now() const = 0;

  // The runtime entity changed (its observers run, views redraw).
  virtual void notify_runtime() = 0;

  // The two result holders. They announce their own changes (observers and
  // events) when changed; the runtime reads and changes them only from its
  // own calls on the main thread.
  virtual const GitSummaryService& summary_service() const = 0;
  virtual const GitDetailService& detail_service() const = 0;
  virtual void update_summary_service(const std::function<void(GitSummaryService&)>& change) = 0;
  virtual void update_detail_service(const std::function<void(GitDetailService&)>& change) = 0;
};

}  // namespace qz_git
