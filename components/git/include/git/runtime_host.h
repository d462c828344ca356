#pragma once
// What the git runtime needs from the application's executors and entity
// system, as a small interface so it can run (and be tested) without them.
//
// The runtime calls everything from the main thread except `post_to_main`,
// which background work also calls. Shared by the runtime and its running
// background work, so it lives as long as either (hold it in a shared_ptr).
//
// Wiring it to the UI framework: `spawn_background` is the background
// executor's spawn; `post_to_main` spawns on the foreground executor (a
// later turn of the main loop, never inside the caller); `start_timer` is the
// background executor's timer followed by a hop to the main thread; the
// notify/emit calls go through the runtime entity's context and the two
// result entities' contexts (`cx.notify()`, `cx.emit(event)`).

#include <chrono>
#include <functional>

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
  // The summary service changed / emitted an event.
  virtual void notify_summary() = 0;
  virtual void emit_summary(const GitSummaryEvent& event) = 0;
  // The detail service changed (its payload-free event and observers).
  virtual void notify_detail() = 0;
  virtual void emit_detail_changed() = 0;
};

}  // namespace qz_git
