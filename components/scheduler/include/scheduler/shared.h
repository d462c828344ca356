#pragma once
// Sharing one task's result, and awaiting several tasks together.
//
// `Shared<T>` wraps a spawned task; every copy can be awaited and yields its
// own copy of the value, so T must be cheap to copy (made of counted handles).
// When the last copy is dropped before the task finished, the task is
// cancelled.
//
//   Shared<ImageResult> image(bg.spawn(decode(path)));
//   ImageResult a = co_await image;   // in one view
//   ImageResult b = co_await copy;    // in another

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "scheduler/task.h"

namespace scheduler {

namespace detail {
[[noreturn]] void fatal_shared_lazy();
}

template <class T>
class Shared {
 public:
  explicit Shared(Task<T> task) : state_(new State(std::move(task))) {
    if (state_->task.is_lazy()) detail::fatal_shared_lazy();
  }
  Shared(const Shared& other) : state_(other.state_) {
    state_->retain();
    state_->handles.fetch_add(1, std::memory_order_relaxed);
  }
  Shared& operator=(Shared other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Shared() {
    if (!state_) return;
    if (state_->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Task<T> task;
      {
        std::lock_guard lock(state_->mutex);
        task = std::move(state_->task);
      }
    }
    state_->release();
  }

  class Awaiter {
   public:
    explicit Awaiter(Shared& shared) : shared_(shared) {}
    bool await_ready() {
      std::lock_guard lock(shared_.state_->mutex);
      return shared_.state_->settle();
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      Waker waker = detail::suspend(h);
      std::lock_guard lock(shared_.state_->mutex);
      if (shared_.state_->settle()) return false;
      shared_.state_->waiters.push_back(std::move(waker));
      if (!shared_.state_->watching) {
        shared_.state_->watching = true;
        Waker own(shared_.state_, 0);
        if (auto* block = Spawner::block_of(shared_.state_->task); block && block->poll_completion(&own) == TaskHeader::Poll::Ready) {
          shared_.state_->take_from_task();
          return false;
        }
      }
      return true;
    }
    T await_resume() {
      std::lock_guard lock(shared_.state_->mutex);
      if (!shared_.state_->value) detail::fatal_value_gone();
      return *shared_.state_->value;
    }

   private:
    Shared& shared_;
  };
  Awaiter operator co_await() & { return Awaiter(*this); }

 private:
  struct State final : WakeTarget {
    explicit State(Task<T> t) : task(std::move(t)) {}
    // Under the lock: whether the value is there (taking it from a ready task).
    bool settle() {
      if (!value && task.is_ready()) take_from_task();
      return value.has_value();
    }
    void take_from_task() { value.emplace(Spawner::take_finished(task)); }
    void wake(uint64_t) override {
      std::vector<Waker> woken;
      {
        std::lock_guard lock(mutex);
        if (!value) {
          if (auto* block = Spawner::block_of(task); block && block->poll_completion(nullptr) == TaskHeader::Poll::Ready) {
            value.emplace(block->take_value());
          }
        }
        woken.swap(waiters);
      }
      for (auto& w : woken) w.wake();
    }

    std::atomic<size_t> handles{1};
    std::mutex mutex;
    Task<T> task;
    std::optional<T> value;
    std::vector<Waker> waiters;
    bool watching = false;
  };

  State* state_;
};

// Awaits every task, in order, and collects their values. Spawned tasks run
// side by side meanwhile; lazy ones run one after another.
template <class T>
Task<std::vector<T>> join_all(std::vector<Task<T>> tasks) {
  std::vector<T> values;
  values.reserve(tasks.size());
  for (auto& task : tasks) values.push_back(co_await task);
  co_return values;
}

inline Task<void> join_all(std::vector<Task<void>> tasks) {
  for (auto& task : tasks) co_await task;
}

}  // namespace scheduler
