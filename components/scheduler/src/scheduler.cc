#include "scheduler/scheduler.h"

#include <ctime>
#include <limits>

#include "util/fatal.h"

namespace scheduler {

Instant monotonic_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return Instant(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

Instant deadline_after(Instant now, Duration limit) {
  if (limit.count() > 0 && now.time_since_epoch().count() > std::numeric_limits<Duration::rep>::max() - limit.count()) {
    util::fatal("overflow when adding duration to instant");
  }
  return now + limit;
}

void run_runnable(Runnable runnable) {
  if (runnable.meta().is_closed()) {
    runnable.cancel();
  } else {
    runnable.run();
  }
}

void BlockSlot::schedule(Runnable runnable) {
  std::unique_lock lock(mutex_);
  if (forward_) {
    auto target = forward_;
    lock.unlock();
    target->schedule(std::move(runnable));
    return;
  }
  pending_.push_back(std::move(runnable));
  lock.unlock();
  arrived_.notify_all();
}

std::optional<Runnable> BlockSlot::take(std::optional<Instant> deadline) {
  std::unique_lock lock(mutex_);
  auto ready = [&] { return !pending_.empty(); };
  if (!deadline) {
    arrived_.wait(lock, ready);
  } else {
    // The condition variable counts on the steady clock, which is the
    // platform's monotonic clock.
    arrived_.wait_until(lock, *deadline, ready);
    if (pending_.empty()) return std::nullopt;
  }
  Runnable r = std::move(pending_.front());
  pending_.pop_front();
  return r;
}

std::optional<Runnable> BlockSlot::try_take() {
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return std::nullopt;
  Runnable r = std::move(pending_.front());
  pending_.pop_front();
  return r;
}

void BlockSlot::forward_to(std::shared_ptr<ScheduleTarget> target) {
  std::deque<Runnable> pending;
  {
    std::lock_guard lock(mutex_);
    forward_ = target;
    pending.swap(pending_);
  }
  for (auto& r : pending) target->schedule(std::move(r));
}

PlatformScheduler::PlatformScheduler(std::shared_ptr<PlatformDispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)), clock_(std::make_shared<PlatformClock>(dispatcher_)) {}

bool PlatformScheduler::block(std::optional<ForegroundId>, BlockSlot& slot, TaskHeader& task,
                              std::optional<Duration> limit) {
  std::optional<Instant> deadline;
  if (limit) deadline = deadline_after(clock_->now(), *limit);
  for (;;) {
    if (task.is_completed()) return true;
    // Runnables only arrive when the task was woken, so waiting for the next
    // one is exactly waiting for progress.
    auto runnable = slot.take(deadline);
    if (!runnable) return false;
    runnable->run();
    if (task.is_completed()) return true;
    if (deadline && clock_->now() >= *deadline) return false;
  }
}

void PlatformScheduler::schedule_foreground(ForegroundId, Runnable runnable) {
  dispatcher_->dispatch_on_main_thread(std::move(runnable), Priority::Medium);
}

void PlatformScheduler::schedule_background_with_priority(Runnable runnable, Priority priority) {
  dispatcher_->dispatch(std::move(runnable), priority);
}

void PlatformScheduler::spawn_realtime(std::move_only_function<void()> job) {
  dispatcher_->spawn_realtime(std::move(job));
}

Timer PlatformScheduler::timer(Duration duration) {
  auto [sender, receiver] = oneshot<void>();
  // The job does nothing: dropping it (after the delay) drops the sender,
  // which completes the timer.
  RunnableMeta meta{std::source_location::current(), std::make_shared<std::atomic<bool>>(false)};
  dispatcher_->dispatch_after(duration, Runnable::from_fn([sender = std::move(sender)] {}, std::move(meta)));
  return Timer(std::move(receiver));
}

namespace detail {

void fatal_value_gone() { util::fatal("task was awaited after its value was taken or after it was cancelled"); }

void fatal_exception(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    util::fatal(std::string("uncaught exception in a task: ") + e.what());
  } catch (...) {
    util::fatal("uncaught exception in a task");
  }
}

void fatal_not_in_task() { util::fatal("awaited outside of a task: spawn it on an executor or block on it"); }

}  // namespace detail
}  // namespace scheduler
