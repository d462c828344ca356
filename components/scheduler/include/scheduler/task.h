#pragma once
// `Task<T>`: the project's unit of asynchronous work.
//
// A function returning `Task<T>` is a coroutine. Called, it does nothing yet
// (a lazy task); it runs when it is awaited from another task (inline, on the
// awaiting task) or handed to an executor's `spawn`, which returns a
// spawned `Task<T>` handle:
//
//   scheduler::Task<std::string> load(fs::path p) { co_return read(p); }
//
//   Task<std::string> t = cx.background_executor().spawn(load(path));
//   std::string text = co_await std::move(t);   // or: t.detach();
//
// Dropping a handle cancels the work: the body is never resumed again and is
// destroyed by its own executor, on its own thread. Awaiting a task whose
// value was already taken, or that was cancelled, ends the process.
//
// Awaitables of this library find the task they run in through the awaiting
// coroutine's promise; awaiting them from any other coroutine type does not
// compile.
//
// A coroutine lambda keeps its captures in the lambda object, not in the
// coroutine: whoever calls one must keep the lambda alive until its task is
// done. The executors' `spawn` does that for the lambdas it is given.
//
// Never write a lambda (or any aggregate temporary) inside a statement that
// contains co_await: g++ 12 destroys such temporaries twice. Name the lambda
// in a statement of its own; tools/lint_coroutine_temporaries.py checks this.

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>
#include <variant>

#include "scheduler/runnable.h"

namespace scheduler {

template <class T>
class Task;

namespace detail {

[[noreturn]] void fatal_value_gone();
[[noreturn]] void fatal_exception(std::exception_ptr error);
[[noreturn]] void fatal_not_in_task();

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct TaskPromise;

// Symmetric transfer back to whoever awaited a lazy task inline.
struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
    if (auto next = h.promise().continuation) return next;
    return std::noop_coroutine();
  }
  void await_resume() const noexcept {}
};

struct PromiseBase {
  TaskHeader* header = nullptr;           // the task this coroutine runs in
  std::coroutine_handle<> continuation;  // set when awaited inline

  std::suspend_always initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
  void unhandled_exception() const { fatal_exception(std::current_exception()); }
};

template <class T>
struct TaskPromise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object();
  template <class U>
    requires std::convertible_to<U&&, T>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() {
    if (!value) fatal_value_gone();
    T out = std::move(*value);
    value.reset();
    return out;
  }
};

template <>
struct TaskPromise<void> : PromiseBase {
  bool returned = false;
  Task<void> get_return_object();
  void return_void() { returned = true; }
  std::monostate take() { return {}; }
};

// The awaiting coroutine's task, and a waker for the suspension it is about to make.
template <class P>
Waker suspend(std::coroutine_handle<P> h) {
  TaskHeader* header = h.promise().header;
  if (!header) fatal_not_in_task();
  return header->suspend_at(h);
}

// A spawned task with its body (a coroutine, plus the callable that created
// it when the body came from a lambda) and its value slot.
template <class T>
class TaskBlock final : public TaskHeader {
 public:
  using Handle = std::coroutine_handle<TaskPromise<T>>;

  TaskBlock(Handle root, std::unique_ptr<void, void (*)(void*)> owner, RunnableMeta meta)
      : TaskHeader(std::move(meta)), root_(root), owner_(std::move(owner)) {
    root_.promise().header = this;
  }

  using TaskHeader::schedule_first;

  Stored<T> take_value() {
    if (!value_) fatal_value_gone();
    Stored<T> out = std::move(*value_);
    value_.reset();
    return out;
  }

 protected:
  bool step_body(std::coroutine_handle<> resume_point) override {
    (resume_point ? resume_point : std::coroutine_handle<>(root_)).resume();
    if (!root_.done()) return false;
    value_.emplace(root_.promise().take());
    return true;
  }
  void destroy_body() override {
    if (root_) std::exchange(root_, nullptr).destroy();
    owner_.reset();
  }
  void destroy_value() override { value_.reset(); }

 private:
  ~TaskBlock() override = default;
  Handle root_;
  std::unique_ptr<void, void (*)(void*)> owner_;
  std::optional<Stored<T>> value_;
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using value_type = T;
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : state_(std::exchange(other.state_, std::monostate{})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      state_ = std::exchange(other.state_, std::monostate{});
    }
    return *this;
  }
  ~Task() { reset(); }

  // A task whose value is already there.
  template <class U = T>
    requires(!std::is_void_v<U>)
  static Task ready(U value) {
    Task t;
    t.state_.template emplace<Ready>(Ready{std::move(value)});
    return t;
  }
  static Task ready()
    requires std::is_void_v<T>
  {
    Task t;
    t.state_.template emplace<Ready>(Ready{});
    return t;
  }

  // The task keeps running with nobody awaiting it; its value is discarded.
  void detach() {
    if (auto* spawned = std::get_if<Spawned>(&state_)) {
      std::exchange(spawned->block, nullptr)->detach_handle();
      state_ = std::monostate{};
    } else if (std::holds_alternative<Lazy>(state_)) {
      // A lazy task has no executor; detaching it just drops it.
      reset();
    } else {
      state_ = std::monostate{};
    }
  }

  bool is_lazy() const { return std::holds_alternative<Lazy>(state_); }
  bool is_spawned() const { return std::holds_alternative<Spawned>(state_); }
  bool is_ready() const { return std::holds_alternative<Ready>(state_); }
  // Spawned and finished, or ready: awaiting it will not suspend.
  bool is_finished() const {
    if (auto* spawned = std::get_if<Spawned>(&state_)) return spawned->block->is_completed();
    return is_ready();
  }

  class Awaiter {
   public:
    explicit Awaiter(Task& task) : task_(task) {}
    bool await_ready() {
      if (auto* spawned = std::get_if<Spawned>(&task_.state_)) {
        return spawned->block->poll_completion(nullptr) != TaskHeader::Poll::Pending;
      }
      return !std::holds_alternative<Lazy>(task_.state_);
    }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiting) {
      if (auto* lazy = std::get_if<Lazy>(&task_.state_)) {
        // Run the lazy body inline, on the awaiting task.
        lazy->handle.promise().header = awaiting.promise().header;
        lazy->handle.promise().continuation = awaiting;
        return lazy->handle;
      }
      auto* spawned = std::get_if<Spawned>(&task_.state_);
      Waker waker = detail::suspend(awaiting);
      if (spawned->block->poll_completion(&waker) != TaskHeader::Poll::Pending) return awaiting;
      return std::noop_coroutine();
    }
    T await_resume() { return task_.take(); }

   private:
    Task& task_;
  };

  Awaiter operator co_await() & { return Awaiter(*this); }
  Awaiter operator co_await() && { return Awaiter(*this); }

 private:
  template <class>
  friend struct detail::TaskPromise;
  friend class Spawner;

  struct Lazy {
    Handle handle;
  };
  struct Ready {
    std::optional<detail::Stored<T>> value;
  };
  struct Spawned {
    detail::TaskBlock<T>* block;
  };

  explicit Task(Handle h) : state_(Lazy{h}) {}

  // Takes the value once the task has finished (after an awaiter said so).
  T take() {
    if (auto* lazy = std::get_if<Lazy>(&state_)) {
      auto value = lazy->handle.promise().take();
      reset();
      if constexpr (!std::is_void_v<T>) return value;
      else return;
    }
    if (auto* ready = std::get_if<Ready>(&state_)) {
      if (!ready->value) detail::fatal_value_gone();
      auto value = std::move(*ready->value);
      ready->value.reset();
      if constexpr (!std::is_void_v<T>) return value;
      else return;
    }
    if (auto* spawned = std::get_if<Spawned>(&state_)) {
      // poll_completion answered Ready (value is ours) or Closed (gone) before.
      auto value = spawned->block->take_value();
      if constexpr (!std::is_void_v<T>) return value;
      else return;
    }
    detail::fatal_value_gone();
  }

  void reset() {
    if (auto* lazy = std::get_if<Lazy>(&state_)) {
      if (lazy->handle) lazy->handle.destroy();
    } else if (auto* spawned = std::get_if<Spawned>(&state_)) {
      if (spawned->block) spawned->block->cancel_handle();
    }
    state_ = std::monostate{};
  }

  std::variant<std::monostate, Lazy, Ready, Spawned> state_;
};

template <class T>
Task<T> detail::TaskPromise<T>::get_return_object() {
  return Task<T>(Task<T>::Handle::from_promise(*this));
}

inline Task<void> detail::TaskPromise<void>::get_return_object() {
  return Task<void>(Task<void>::Handle::from_promise(*this));
}

template <class T>
inline constexpr bool is_task_v = false;
template <class T>
inline constexpr bool is_task_v<Task<T>> = true;

// Turns bodies into spawned tasks; the executors are its only users.
class Spawner {
 public:
  // `body` must be lazy (a ready task is returned as it is).
  template <class T>
  static Task<T> spawn(Task<T> body, std::unique_ptr<void, void (*)(void*)> owner, RunnableMeta meta,
                       std::shared_ptr<ScheduleTarget> target, bool bind_to_thread) {
    auto* lazy = std::get_if<typename Task<T>::Lazy>(&body.state_);
    if (!lazy) return body;
    auto handle = std::exchange(lazy->handle, nullptr);
    body.state_ = std::monostate{};
    auto* block = new detail::TaskBlock<T>(handle, std::move(owner), std::move(meta));
    if (bind_to_thread) block->bind_to_current_thread();
    block->set_target(std::move(target));
    Task<T> task;
    task.state_.template emplace<typename Task<T>::Spawned>(typename Task<T>::Spawned{block});
    block->schedule_first();
    return task;
  }

  // Spawns what `f()` returns: a task made by a coroutine lambda keeps the
  // lambda (and so its captures) alive in the task; any other callable is run
  // once as the body.
  template <class F>
  static auto spawn_callable(F&& f, RunnableMeta meta, std::shared_ptr<ScheduleTarget> target, bool bind_to_thread) {
    using Fn = std::decay_t<F>;
    using R = std::invoke_result_t<Fn&>;
    if constexpr (is_task_v<R>) {
      auto* owned = new Fn(std::forward<F>(f));
      std::unique_ptr<void, void (*)(void*)> owner(owned, [](void* p) { delete static_cast<Fn*>(p); });
      return spawn((*owned)(), std::move(owner), std::move(meta), std::move(target), bind_to_thread);
    } else {
      return spawn(call_once<R>(Fn(std::forward<F>(f))), no_owner(), std::move(meta), std::move(target),
                   bind_to_thread);
    }
  }

  // The value of a task known to have finished.
  template <class T>
  static T take_finished(Task<T>& task) {
    if (auto* block = block_of(task)) (void)block->poll_completion(nullptr);
    return task.take();
  }

  static std::unique_ptr<void, void (*)(void*)> no_owner() { return {nullptr, [](void*) {}}; }

  // The task a blocking wait drives: it lives in `target`'s hands until done.
  template <class T>
  static detail::TaskBlock<T>* block_of(Task<T>& task) {
    auto* spawned = std::get_if<typename Task<T>::Spawned>(&task.state_);
    return spawned ? spawned->block : nullptr;
  }

 private:
  template <class R, class Fn>
  static Task<R> call_once(Fn f) {
    if constexpr (std::is_void_v<R>) {
      f();
      co_return;
    } else {
      co_return f();
    }
  }
};

}  // namespace scheduler
