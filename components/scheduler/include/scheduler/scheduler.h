#pragma once
// The scheduler: where and when the executors' runnables run, and the clock.
//
// `PlatformScheduler` forwards every decision to a `PlatformDispatcher` in one
// call; `TestScheduler` (test_dispatcher.h) runs everything deterministically
// on virtual time. Both also offer blocking: stepping a task on the calling
// thread until it finishes or a time limit passes.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "scheduler/dispatcher.h"
#include "scheduler/oneshot.h"
#include "scheduler/time.h"

namespace scheduler {

using ForegroundId = uint16_t;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual UtcTime utc_now() = 0;
  virtual Instant now() = 0;
};

// Completes once its duration has passed. Awaiting it yields nothing.
class Timer {
 public:
  explicit Timer(OneshotReceiver<void> receiver) : receiver_(std::move(receiver)) {}

  struct Awaiter : OneshotReceiver<void>::Awaiter {
    using OneshotReceiver<void>::Awaiter::Awaiter;
    void await_resume() { OneshotReceiver<void>::Awaiter::await_resume(); }
  };
  Awaiter operator co_await() & { return Awaiter(receiver_); }
  Awaiter operator co_await() && { return Awaiter(receiver_); }
  // For threads outside the executors.
  void wait_blocking() { receiver_.recv_blocking(); }

 private:
  OneshotReceiver<void> receiver_;
};

// Where the runnables of a task that a thread blocks on go: the blocking
// thread takes them from here and runs them itself.
class BlockSlot final : public ScheduleTarget {
 public:
  void schedule(Runnable runnable) override;
  // The next runnable, waiting until `deadline` (forever when unset).
  std::optional<Runnable> take(std::optional<Instant> deadline);
  std::optional<Runnable> try_take();
  // Hands a runnable that arrives later (or is here now) to `target` instead.
  void forward_to(std::shared_ptr<ScheduleTarget> target);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Runnable> pending_;
  std::shared_ptr<ScheduleTarget> forward_;
};

class TestScheduler;

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Steps `task` (whose runnables arrive in `slot`) on the calling thread
  // until it completes (true) or `limit` passes (false; the task stays as it
  // was and can be stepped again).
  virtual bool block(std::optional<ForegroundId> foreground, BlockSlot& slot, TaskHeader& task,
                     std::optional<Duration> limit) = 0;
  virtual void schedule_foreground(ForegroundId id, Runnable runnable) = 0;
  virtual void schedule_background_with_priority(Runnable runnable, Priority priority) = 0;
  virtual void spawn_realtime(std::move_only_function<void()> job) = 0;
  void schedule_background(Runnable runnable) { schedule_background_with_priority(std::move(runnable), Priority::Medium); }
  virtual Timer timer(Duration duration) = 0;
  virtual std::shared_ptr<Clock> clock() = 0;
  virtual TestScheduler* as_test() { return nullptr; }

  ForegroundId next_foreground_id() { return next_foreground_id_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<ForegroundId> next_foreground_id_{0};
};

class PlatformClock final : public Clock {
 public:
  explicit PlatformClock(std::shared_ptr<PlatformDispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}
  UtcTime utc_now() override { return std::chrono::system_clock::now(); }
  Instant now() override { return dispatcher_->now(); }

 private:
  std::shared_ptr<PlatformDispatcher> dispatcher_;
};

class PlatformScheduler final : public Scheduler {
 public:
  explicit PlatformScheduler(std::shared_ptr<PlatformDispatcher> dispatcher);

  bool block(std::optional<ForegroundId> foreground, BlockSlot& slot, TaskHeader& task,
             std::optional<Duration> limit) override;
  void schedule_foreground(ForegroundId id, Runnable runnable) override;
  void schedule_background_with_priority(Runnable runnable, Priority priority) override;
  void spawn_realtime(std::move_only_function<void()> job) override;
  Timer timer(Duration duration) override;
  std::shared_ptr<Clock> clock() override { return clock_; }

 private:
  std::shared_ptr<PlatformDispatcher> dispatcher_;
  std::shared_ptr<PlatformClock> clock_;
};

// The deadline `limit` after `now`; ends the process if it cannot be represented.
Instant deadline_after(Instant now, Duration limit);

}  // namespace scheduler
