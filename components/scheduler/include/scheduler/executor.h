#pragma once
// The two executors.
//
// `ForegroundExecutor` runs tasks on the main thread, where every entity
// lives; a foreground task is bound to the thread that spawned it, and
// stepping or dropping its body anywhere else ends the process.
// `BackgroundExecutor` runs tasks on the dispatcher's worker threads; their
// bodies and values must be safe to move between threads. Both are cheap to
// copy and share their scheduler.
//
//   Task<Status> t = bg.spawn([repo] { return repo.status(); });
//   fg.spawn([weak, t = std::move(t)]() mutable -> Task<void> {
//     Status s = co_await std::move(t);
//     ...
//   }).detach();

#include <atomic>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <source_location>
#include <vector>

#include "scheduler/channel.h"
#include "scheduler/scheduler.h"
#include "scheduler/task.h"

namespace scheduler {

namespace detail {

// Targets hold their scheduler weakly: queued tasks hold their targets, so a
// strong reference would keep the dispatcher alive through its own queues.
// Once the executors are gone, a late wake-up just cancels the task.
class BackgroundTarget final : public ScheduleTarget {
 public:
  BackgroundTarget(const std::shared_ptr<Scheduler>& scheduler, Priority priority)
      : scheduler_(scheduler), priority_(priority) {}
  void schedule(Runnable runnable) override {
    if (auto scheduler = scheduler_.lock()) scheduler->schedule_background_with_priority(std::move(runnable), priority_);
  }

 private:
  std::weak_ptr<Scheduler> scheduler_;
  Priority priority_;
};

class ForegroundTarget final : public ScheduleTarget {
 public:
  ForegroundTarget(const std::shared_ptr<Scheduler>& scheduler, ForegroundId id) : scheduler_(scheduler), id_(id) {}
  void schedule(Runnable runnable) override {
    if (auto scheduler = scheduler_.lock()) scheduler->schedule_foreground(id_, std::move(runnable));
  }

 private:
  std::weak_ptr<Scheduler> scheduler_;
  ForegroundId id_;
};

// Every wake-up of a real-time task goes to its own thread.
class RealtimeTarget final : public ScheduleTarget {
 public:
  explicit RealtimeTarget(Sender<Runnable> sender) : sender_(std::move(sender)) {}
  void schedule(Runnable runnable) override { sender_.send_now(std::move(runnable)); }

 private:
  Sender<Runnable> sender_;
};

}  // namespace detail

class BackgroundExecutor {
 public:
  explicit BackgroundExecutor(std::shared_ptr<Scheduler> scheduler)
      : scheduler_(std::move(scheduler)), closed_(std::make_shared<std::atomic<bool>>(false)) {}
  // Over the platform dispatcher.
  static BackgroundExecutor over(std::shared_ptr<PlatformDispatcher> dispatcher) {
    return BackgroundExecutor(std::make_shared<PlatformScheduler>(std::move(dispatcher)));
  }

  // `body` is a lazy task, a coroutine lambda, or any callable run once.
  template <class F>
  auto spawn(F&& body, std::source_location location = std::source_location::current()) const {
    return spawn_with_priority(Priority::Medium, std::forward<F>(body), location);
  }

  template <class F>
  auto spawn_with_priority(Priority priority, F&& body, std::source_location location = std::source_location::current()) const {
    RunnableMeta meta{location, closed_};
    std::shared_ptr<ScheduleTarget> target;
    if (priority == Priority::RealtimeAudio) {
      auto [sender, receiver] = unbounded<Runnable>();
      scheduler_->spawn_realtime([receiver = std::move(receiver)]() mutable {
        while (auto runnable = receiver.recv_blocking()) run_runnable(std::move(*runnable));
      });
      target = std::make_shared<detail::RealtimeTarget>(std::move(sender));
    } else {
      target = std::make_shared<detail::BackgroundTarget>(scheduler_, priority);
    }
    if constexpr (is_task_v<std::decay_t<F>>) {
      return Spawner::spawn(std::forward<F>(body), Spawner::no_owner(), std::move(meta), std::move(target), false);
    } else {
      return Spawner::spawn_callable(std::forward<F>(body), std::move(meta), std::move(target), false);
    }
  }

  // Completes after `duration`; dropping it cancels the wait.
  Task<void> timer(Duration duration, std::source_location location = std::source_location::current()) const;

  Instant now() const { return scheduler_->clock()->now(); }
  std::shared_ptr<Clock> clock() const { return scheduler_->clock(); }
  const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }

 private:
  std::shared_ptr<Scheduler> scheduler_;
  std::shared_ptr<std::atomic<bool>> closed_;
};

class ForegroundExecutor {
 public:
  explicit ForegroundExecutor(std::shared_ptr<Scheduler> scheduler)
      : scheduler_(std::move(scheduler)),
        closed_(std::make_shared<std::atomic<bool>>(false)),
        id_(scheduler_->next_foreground_id()) {}
  static ForegroundExecutor over(std::shared_ptr<PlatformDispatcher> dispatcher) {
    return ForegroundExecutor(std::make_shared<PlatformScheduler>(std::move(dispatcher)));
  }

  template <class F>
  auto spawn(F&& body, std::source_location location = std::source_location::current()) const {
    RunnableMeta meta{location, closed_};
    auto target = std::make_shared<detail::ForegroundTarget>(scheduler_, id_);
    if constexpr (is_task_v<std::decay_t<F>>) {
      return Spawner::spawn(std::forward<F>(body), Spawner::no_owner(), std::move(meta), std::move(target), true);
    } else {
      return Spawner::spawn_callable(std::forward<F>(body), std::move(meta), std::move(target), true);
    }
  }

  // Runs `body` on this thread until it finishes or `limit` passes; on
  // time-out the unfinished body comes back as a foreground task that can be
  // awaited later or dropped.
  template <class T>
  std::expected<T, Task<T>> block_with_timeout(Duration limit, Task<T> body,
                                               std::source_location location = std::source_location::current()) {
    return block_impl(std::optional(limit), std::move(body), location);
  }

  // Runs `body` on this thread to the end.
  template <class T>
  T block(Task<T> body, std::source_location location = std::source_location::current()) {
    auto result = block_impl(std::nullopt, std::move(body), location);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
  }

  Instant now() const { return scheduler_->clock()->now(); }
  const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }
  ForegroundId id() const { return id_; }

 private:
  template <class T>
  std::expected<T, Task<T>> block_impl(std::optional<Duration> limit, Task<T> body, std::source_location location) {
    auto slot = std::make_shared<BlockSlot>();
    // A task spawned elsewhere is waited for through a body of our own.
    if (body.is_spawned()) body = await_spawned(std::move(body));
    Task<T> task = Spawner::spawn(std::move(body), Spawner::no_owner(), RunnableMeta{location, closed_}, slot, true);
    if (auto* block = Spawner::block_of(task)) {
      if (!scheduler_->block(id_, *slot, *block, limit)) {
        auto target = std::make_shared<detail::ForegroundTarget>(scheduler_, id_);
        block->set_target(target);
        slot->forward_to(target);
        return std::unexpected(std::move(task));
      }
    }
    if constexpr (std::is_void_v<T>) {
      Spawner::take_finished(task);
      return {};
    } else {
      return Spawner::take_finished(task);
    }
  }

  template <class T>
  static Task<T> await_spawned(Task<T> task) {
    co_return co_await task;
  }

  std::shared_ptr<Scheduler> scheduler_;
  std::shared_ptr<std::atomic<bool>> closed_;
  ForegroundId id_;
};

// Background jobs that may borrow the caller's data: the scope's end waits
// until every job spawned through it has finished or been dropped.
//
//   Scope scope(bg);
//   for (auto& chunk : chunks) scope.spawn([&chunk] { score(chunk); });
//   co_await scope.run();   // or just let the scope end
class Scope {
 public:
  explicit Scope(BackgroundExecutor executor, Priority priority = Priority::Medium)
      : executor_(std::move(executor)), priority_(priority), state_(std::make_shared<State>()) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope();

  void spawn(std::move_only_function<void()> job);
  // Spawns the pending jobs in order and awaits them one after another.
  Task<void> run();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    size_t live = 0;
  };
  // Counts a job as live until it (with everything it captured) is destroyed.
  struct Guard {
    explicit Guard(std::shared_ptr<State> state);
    Guard(Guard&& other) noexcept : state(std::move(other.state)) {}
    ~Guard();
    std::shared_ptr<State> state;
  };

  BackgroundExecutor executor_;
  Priority priority_;
  std::shared_ptr<State> state_;
  std::vector<std::move_only_function<void()>> pending_;
};

}  // namespace scheduler
