#pragma once
// The dispatcher of the real application on Linux.
//
// - Main queue: runnables for the main thread wait here; the platform's run
//   loop polls `main_queue_fd()` (an eventfd, readable when work is queued)
//   and calls `run_main_queue()` on the main thread.
// - Workers: a pool of threads takes background runnables, higher priority
//   first. When every worker is busy and queued work makes no progress for a
//   moment (workers blocked in I/O), the pool grows; extra threads retire
//   after a while without work.
// - Delayed work: one timer thread hands due runnables to the workers at
//   high priority.
// - Real-time jobs: a thread each, asking for SCHED_FIFO; a refusal is logged
//   and the job runs anyway.
//
// Construct it on the main thread. Dropping it stops its threads after the
// runnables they are running; queued runnables are cancelled.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scheduler/dispatcher.h"

namespace scheduler {

class LinuxDispatcher final : public PlatformDispatcher {
 public:
  LinuxDispatcher();
  ~LinuxDispatcher() override;

  std::vector<ThreadTaskTimings> get_all_timings() override;
  std::vector<TaskTiming> get_current_thread_timings() override;
  bool is_main_thread() override;
  void dispatch(Runnable runnable, Priority priority) override;
  void dispatch_on_main_thread(Runnable runnable, Priority priority) override;
  void dispatch_after(Duration delay, Runnable runnable) override;
  void spawn_realtime(std::move_only_function<void()> job) override;

  int main_queue_fd() const { return event_fd_; }
  // Runs the runnables queued for the main thread when called (main thread only).
  void run_main_queue();
  // Waits up to `timeout` for main-thread work and runs it; for loops that
  // are not the platform's (start-up before the window, tests).
  void run_main_queue_for(Duration timeout);

  size_t worker_count();

 private:
  struct Delayed {
    Instant due;
    uint64_t sequence;
    mutable Runnable runnable;
    bool operator>(const Delayed& o) const { return due != o.due ? due > o.due : sequence > o.sequence; }
  };

  void start_worker();
  void worker_loop();
  void monitor_loop();
  void timer_loop();
  std::optional<Runnable> next_background();

  std::thread::id main_thread_;
  int event_fd_ = -1;

  std::mutex main_mutex_;
  std::deque<Runnable> main_queue_;

  std::mutex pool_mutex_;
  std::condition_variable work_available_;
  std::condition_variable starving_;
  std::deque<Runnable> queues_[3];  // High, Medium, Low
  size_t queued_ = 0;
  size_t workers_ = 0;
  size_t idle_ = 0;
  size_t base_workers_ = 0;
  uint64_t started_ = 0;
  bool stopping_ = false;
  std::condition_variable workers_gone_;

  std::mutex timer_mutex_;
  std::condition_variable timer_changed_;
  std::vector<Delayed> timers_;  // a min-heap by due time
  uint64_t timer_sequence_ = 0;
  bool timers_stopping_ = false;
  std::thread timer_thread_;
  std::thread monitor_thread_;
};

}  // namespace scheduler
