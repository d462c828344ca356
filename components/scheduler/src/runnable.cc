#include "scheduler/runnable.h"

#include <fmt/format.h>

#include "util/fatal.h"

namespace scheduler {

uint64_t current_thread_number() {
  static std::atomic<uint64_t> next{1};
  thread_local uint64_t number = next.fetch_add(1, std::memory_order_relaxed);
  return number;
}

Waker TaskHeader::suspend_at(std::coroutine_handle<> resume_point) {
  std::lock_guard lock(mutex_);
  resume_point_ = resume_point;
  return Waker(this, ++generation_);
}

void TaskHeader::wake(uint64_t generation) {
  std::unique_lock lock(mutex_);
  if (generation != generation_ || (flags_ & (kCompleted | kClosed | kScheduled))) return;
  flags_ |= kScheduled;
  // A task woken while it runs is handed back to its queue when the step ends.
  if (flags_ & kRunning) return;
  schedule(lock);
}

void TaskHeader::schedule(std::unique_lock<std::mutex>& lock) {
  std::shared_ptr<ScheduleTarget> target = target_;
  lock.unlock();
  retain();
  target->schedule(Runnable(this));
}

void TaskHeader::schedule_first() {
  std::unique_lock lock(mutex_);
  schedule(lock);
}

void TaskHeader::set_target(std::shared_ptr<ScheduleTarget> target) {
  std::lock_guard lock(mutex_);
  target_ = std::move(target);
}

void TaskHeader::bind_to_current_thread() { owner_thread_ = current_thread_number(); }

void TaskHeader::check_thread(const char* action) const {
  if (owner_thread_ && *owner_thread_ != current_thread_number()) {
    util::fatal(fmt::format("local task {} by a thread that didn't spawn it. Task spawned at {}:{}:{}", action,
                            meta_.location.file_name(), meta_.location.line(), meta_.location.column()));
  }
}

void TaskHeader::drop_body_and_notify(std::unique_lock<std::mutex>& lock) {
  bool had_body = !(flags_ & kBodyGone);
  flags_ |= kBodyGone;
  Waker awaiter = std::move(awaiter_);
  lock.unlock();
  if (had_body) {
    check_thread("dropped");
    destroy_body();
  }
  awaiter.wake();
}

void TaskHeader::run() {
  std::unique_lock lock(mutex_);
  if (flags_ & kClosed) {
    flags_ &= ~kScheduled;
    drop_body_and_notify(lock);
    return;
  }
  flags_ = (flags_ | kRunning) & ~kScheduled;
  std::coroutine_handle<> point = resume_point_;
  lock.unlock();

  check_thread("polled");
  bool finished = step_body(point);

  lock.lock();
  flags_ &= ~kRunning;
  if (finished) {
    flags_ |= kCompleted | kBodyGone;
    bool drop_value = !(flags_ & kHandle);
    if (drop_value) flags_ |= kClosed;
    Waker awaiter = std::move(awaiter_);
    lock.unlock();
    destroy_body();
    if (drop_value) destroy_value();
    awaiter.wake();
    return;
  }
  if (flags_ & kClosed) {
    drop_body_and_notify(lock);
  } else if (flags_ & kScheduled) {
    schedule(lock);
  }
}

void TaskHeader::cancel_runnable() {
  std::unique_lock lock(mutex_);
  flags_ = (flags_ | kClosed) & ~kScheduled;
  drop_body_and_notify(lock);
}

TaskHeader::Poll TaskHeader::poll_completion(const Waker* waker) {
  std::lock_guard lock(mutex_);
  if (flags_ & kClosed) return Poll::Closed;
  if (flags_ & kCompleted) {
    flags_ |= kClosed;
    return Poll::Ready;
  }
  if (waker) awaiter_ = *waker;
  return Poll::Pending;
}

bool TaskHeader::is_completed() {
  std::lock_guard lock(mutex_);
  return flags_ & kCompleted;
}

void TaskHeader::detach_handle() {
  std::unique_lock lock(mutex_);
  flags_ &= ~kHandle;
  bool drop_value = (flags_ & kCompleted) && !(flags_ & kClosed);
  if (drop_value) flags_ |= kClosed;
  lock.unlock();
  if (drop_value) destroy_value();
  release();
}

void TaskHeader::cancel_handle() {
  std::unique_lock lock(mutex_);
  flags_ &= ~kHandle;
  if (flags_ & kCompleted) {
    bool drop_value = !(flags_ & kClosed);
    flags_ |= kClosed;
    lock.unlock();
    if (drop_value) destroy_value();
  } else if (!(flags_ & kClosed)) {
    flags_ |= kClosed;
    // A sleeping body is dropped by its own executor, on the right thread.
    if (!(flags_ & (kScheduled | kRunning | kBodyGone))) {
      flags_ |= kScheduled;
      schedule(lock);
    }
  }
  if (lock.owns_lock()) lock.unlock();
  release();
}

void TaskHeader::last_reference_gone() {
  // Nobody can wake or await the task any more. A body still suspended
  // somewhere is dropped by its executor before the memory goes.
  if (!(flags_ & kBodyGone) && target_) {
    flags_ |= kClosed | kScheduled;
    refs_.store(1, std::memory_order_relaxed);
    target_->schedule(Runnable(this));
    return;
  }
  if (!(flags_ & kBodyGone)) destroy_body();
  if ((flags_ & kCompleted) && !(flags_ & kClosed)) destroy_value();
  delete this;
}

void Runnable::run() {
  if (!task_) return;
  TaskHeader* task = std::exchange(task_, nullptr);
  task->run();
  task->release();
}

void Runnable::cancel() {
  if (!task_) return;
  TaskHeader* task = std::exchange(task_, nullptr);
  task->cancel_runnable();
  task->release();
}

namespace {

class FnTask final : public TaskHeader {
 public:
  FnTask(std::move_only_function<void()> job, RunnableMeta meta) : TaskHeader(std::move(meta)), job_(std::move(job)) {}

 protected:
  bool step_body(std::coroutine_handle<>) override {
    job_();
    return true;
  }
  void destroy_body() override { job_ = nullptr; }
  void destroy_value() override {}

 private:
  std::move_only_function<void()> job_;
};

}  // namespace

Runnable Runnable::from_fn(std::move_only_function<void()> job, RunnableMeta meta,
                           std::shared_ptr<ScheduleTarget> target) {
  TaskHeader* task = new FnTask(std::move(job), std::move(meta));
  task->flags_ = TaskHeader::kScheduled;
  task->target_ = std::move(target);
  return Runnable(task);
}

}  // namespace scheduler
