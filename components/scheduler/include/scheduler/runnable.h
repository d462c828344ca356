#pragma once
// The task primitive under the executors.
//
// Every spawned task is one `TaskHeader` (state, metadata, where to schedule
// it, the suspended coroutine and, once finished, its value). A `Runnable` is
// the permission to step the task once: whoever holds it runs it on the
// current thread or hands it to a queue. Dropping a runnable without running
// it cancels the task. The state moves through scheduled -> running ->
// (scheduled again | sleeping | completed) -> closed, guarded by a small
// mutex; user values (bodies, results) are never destroyed under it.

#include <coroutine>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "scheduler/priority.h"
#include "scheduler/waker.h"

namespace scheduler {

class Runnable;

// Where a task goes each time it must run. Shared so that it can be swapped
// while wake-ups are in flight (a blocked-on task that times out continues on
// the foreground executor).
class ScheduleTarget {
 public:
  virtual ~ScheduleTarget() = default;
  virtual void schedule(Runnable runnable) = 0;
};

class TaskHeader : public WakeTarget {
 public:
  const RunnableMeta& meta() const { return meta_; }

  // Called by a coroutine of this task as it suspends: it will be resumed at
  // `resume_point`, and the waker wakes exactly this suspension.
  Waker suspend_at(std::coroutine_handle<> resume_point);

  void wake(uint64_t generation) override;

  // The awaiting side of the task's handle.
  enum class Poll { Pending, Ready, Closed };
  // Ready means the value is there and is now the caller's to take.
  Poll poll_completion(const Waker* waker);
  // The handle lets go: the task keeps running, its value is dropped.
  void detach_handle();
  // The handle is dropped: the task is cancelled unless it has completed.
  void cancel_handle();

  bool is_completed();
  void set_target(std::shared_ptr<ScheduleTarget> target);
  // Restricts stepping and dropping the body to the calling thread.
  void bind_to_current_thread();

 protected:
  explicit TaskHeader(RunnableMeta meta) : meta_(std::move(meta)) {}
  ~TaskHeader() override = default;

  // Resumes the body once; true when it has finished (its value is then
  // moved into the task's slot).
  virtual bool step_body(std::coroutine_handle<> resume_point) = 0;
  virtual void destroy_body() = 0;
  virtual void destroy_value() = 0;

  // Schedules the task once, right after it was made.
  void schedule_first();

 private:
  friend class Runnable;
  enum Flag : uint32_t {
    kScheduled = 1,
    kRunning = 2,
    kCompleted = 4,
    kClosed = 8,
    kHandle = 16,
    kBodyGone = 32,
  };

  void run();
  void cancel_runnable();
  void last_reference_gone() override;
  void schedule(std::unique_lock<std::mutex>& lock);
  void check_thread(const char* action) const;
  void drop_body_and_notify(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  uint32_t flags_ = kScheduled | kHandle;
  uint64_t generation_ = 0;
  std::coroutine_handle<> resume_point_;
  Waker awaiter_;
  std::shared_ptr<ScheduleTarget> target_;
  std::optional<uint64_t> owner_thread_;
  RunnableMeta meta_;
};

class Runnable {
 public:
  Runnable() = default;
  // Adopts one reference to `task`.
  explicit Runnable(TaskHeader* task) : task_(task) {}
  Runnable(Runnable&& other) noexcept : task_(std::exchange(other.task_, nullptr)) {}
  Runnable& operator=(Runnable&& other) noexcept {
    Runnable old(std::move(*this));
    task_ = std::exchange(other.task_, nullptr);
    return *this;
  }
  ~Runnable() { cancel(); }

  // Steps the task once (or drops its body when it was cancelled).
  void run();
  // Cancels the task without stepping it.
  void cancel();
  const RunnableMeta& meta() const { return task_->meta(); }
  explicit operator bool() const { return task_ != nullptr; }

  // A runnable for a plain job: running it calls `job` once.
  static Runnable from_fn(std::move_only_function<void()> job, RunnableMeta meta,
                          std::shared_ptr<ScheduleTarget> target = nullptr);

 private:
  TaskHeader* task_ = nullptr;
};

// A small number per thread, assigned on first use.
uint64_t current_thread_number();

}  // namespace scheduler
