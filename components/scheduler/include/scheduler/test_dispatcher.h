#pragma once
// Deterministic executors for tests.
//
// Every runnable, foreground or background, runs on the test's own thread
// when the test asks: `run_until_parked` runs until nothing is runnable, in
// an order chosen by a seeded generator (so one seed always gives the same
// interleaving and other seeds shake out order dependencies). Time is
// virtual: timers fire only when the test moves the clock with
// `advance_clock`. Nothing ever sleeps.
//
//   auto ex = scheduler::make_test_executors(/*seed=*/7);
//   auto t = ex.background.spawn([] { return 2 + 2; });
//   ex.dispatcher->run_until_parked();
//   EXPECT_TRUE(t.is_finished());
//
// Work may also arrive from real threads (a database thread completing a
// request): `run_until` waits for it, in real time, up to a limit.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "scheduler/executor.h"

namespace scheduler {

class TestDispatcher final : public PlatformDispatcher {
 public:
  explicit TestDispatcher(uint64_t seed = 0);

  std::vector<ThreadTaskTimings> get_all_timings() override { return {}; }
  std::vector<TaskTiming> get_current_thread_timings() override { return {}; }
  bool is_main_thread() override { return std::this_thread::get_id() == main_thread_; }
  void dispatch(Runnable runnable, Priority priority) override;
  void dispatch_on_main_thread(Runnable runnable, Priority priority) override;
  void dispatch_after(Duration delay, Runnable runnable) override;
  // Real threads: real-time work is not simulated.
  void spawn_realtime(std::move_only_function<void()> job) override;
  Instant now() override;

  // Runs one runnable; false when none is ready.
  bool tick();
  void run_until_parked();
  // Moves virtual time forward, firing due timers, and runs until parked.
  void advance_clock(Duration by);
  // Sets virtual time (never backwards), moving due timers to the queue.
  void set_time(Instant at);
  std::optional<Instant> next_timer_due();
  // Runs until `done()` holds, waiting in real time (at most `limit`) for
  // work from other threads; false when the limit passed.
  bool run_until(const std::function<bool()>& done, Duration limit = std::chrono::seconds(10));
  // Waits in real time (at most `limit`) for a runnable from another thread.
  bool wait_for_work(Duration limit);
  // Cancels everything queued or delayed (and what that cancellation queues).
  void cancel_all();

 private:
  struct Delayed {
    Instant due;
    uint64_t sequence;
    Runnable runnable;
  };

  std::thread::id main_thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::mt19937_64 rng_;
  std::deque<Runnable> foreground_;
  std::vector<Runnable> background_;
  std::vector<Delayed> delayed_;
  uint64_t sequence_ = 0;
  Instant now_;
};

class TestScheduler final : public Scheduler {
 public:
  explicit TestScheduler(std::shared_ptr<TestDispatcher> dispatcher);

  // Runs other work (and, with a limit, moves virtual time) while the task
  // is not done; without a limit and with nothing left to run it ends the
  // process ("parked with nothing left to run"): a deadlock in a test.
  bool block(std::optional<ForegroundId> foreground, BlockSlot& slot, TaskHeader& task,
             std::optional<Duration> limit) override;
  void schedule_foreground(ForegroundId id, Runnable runnable) override;
  void schedule_background_with_priority(Runnable runnable, Priority priority) override;
  void spawn_realtime(std::move_only_function<void()> job) override;
  Timer timer(Duration duration) override;
  std::shared_ptr<Clock> clock() override { return clock_; }
  TestScheduler* as_test() override { return this; }

  const std::shared_ptr<TestDispatcher>& dispatcher() const { return dispatcher_; }
  // Lets `block` wait for work from real threads instead of giving up.
  void allow_parking(bool allow) { allow_parking_ = allow; }

 private:
  std::shared_ptr<TestDispatcher> dispatcher_;
  std::shared_ptr<Clock> clock_;
  bool allow_parking_ = false;
};

// Cancels what is still pending when the test ends: pending tasks hold their
// executors, which hold the dispatcher that queues them.
struct TestExecutors {
  TestExecutors(std::shared_ptr<TestDispatcher> d, std::shared_ptr<TestScheduler> s)
      : dispatcher(std::move(d)), scheduler(s), background(s), foreground(s) {}
  TestExecutors(TestExecutors&&) = default;
  ~TestExecutors() {
    if (dispatcher) dispatcher->cancel_all();
  }

  std::shared_ptr<TestDispatcher> dispatcher;
  std::shared_ptr<TestScheduler> scheduler;
  BackgroundExecutor background;
  ForegroundExecutor foreground;
};

TestExecutors make_test_executors(uint64_t seed = 0);

}  // namespace scheduler
