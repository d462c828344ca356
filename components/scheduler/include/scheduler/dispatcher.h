#pragma once
// The platform dispatcher: the one place where tasks are handed to threads.
//
// The executors never start threads or keep queues; they hand runnables to
// a dispatcher: main-thread work to the main queue that the platform's run
// loop drains, background work to worker threads by priority, delayed work
// after a duration, and real-time jobs to threads of their own. Every
// dispatcher runs each runnable through `run_runnable`, which cancels tasks of
// a closed executor instead of running them.

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "scheduler/priority.h"
#include "scheduler/runnable.h"
#include "scheduler/time.h"

namespace scheduler {

struct TaskTiming {
  std::source_location location;
  Instant start;
  std::optional<Instant> end;
};

struct ThreadTaskTimings {
  std::optional<std::string> thread_name;
  uint64_t thread_id = 0;
  std::vector<TaskTiming> timings;
};

class PlatformDispatcher {
 public:
  virtual ~PlatformDispatcher() = default;

  virtual std::vector<ThreadTaskTimings> get_all_timings() = 0;
  virtual std::vector<TaskTiming> get_current_thread_timings() = 0;
  virtual bool is_main_thread() = 0;
  // Any thread; `RealtimeAudio` is refused (fatal): it has its own path.
  virtual void dispatch(Runnable runnable, Priority priority) = 0;
  virtual void dispatch_on_main_thread(Runnable runnable, Priority priority) = 0;
  // On a high-priority worker once `delay` has passed.
  virtual void dispatch_after(Duration delay, Runnable runnable) = 0;
  // A new thread that tries to run at real-time priority, then runs `job`.
  virtual void spawn_realtime(std::move_only_function<void()> job) = 0;
  virtual Instant now() { return monotonic_now(); }
};

// Runs one dispatched runnable: cancels it when its executor is closed.
void run_runnable(Runnable runnable);

}  // namespace scheduler
