#pragma once
// A one-shot signal carrying at most one value, from any thread to one
// receiver. The receiver, awaited in a task, yields the value, or nothing
// when the sender was dropped without sending ("canceled").
//
//   auto [tx, rx] = scheduler::oneshot<int>();
//   std::thread([tx = std::move(tx)]() mutable { tx.send(42); }).detach();
//   std::optional<int> v = co_await rx;

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "scheduler/task.h"

namespace scheduler {

namespace detail {

template <class T>
struct OneshotState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<Stored<T>> value;
  bool sender_gone = false;
  bool receiver_gone = false;
  Waker waker;

  // Under the lock: something for the receiver to finish with.
  bool done() const { return value.has_value() || sender_gone; }
};

}  // namespace detail

template <class T>
class OneshotSender {
 public:
  explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ~OneshotSender() { close(); }

  // False when the receiver is gone (the value is dropped).
  template <class... A>
  bool send(A&&... value) {
    if (!state_) return false;
    auto state = std::move(state_);
    Waker waker;
    {
      std::lock_guard lock(state->mutex);
      if (state->receiver_gone) return false;
      state->value.emplace(std::forward<A>(value)...);
      state->sender_gone = true;
      waker = std::move(state->waker);
    }
    state->ready.notify_all();
    waker.wake();
    return true;
  }

  bool is_canceled() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_gone;
  }

 private:
  void close() {
    if (!state_) return;
    auto state = std::move(state_);
    Waker waker;
    {
      std::lock_guard lock(state->mutex);
      state->sender_gone = true;
      waker = std::move(state->waker);
    }
    state->ready.notify_all();
    waker.wake();
  }
  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
class OneshotReceiver {
 public:
  // What awaiting yields: the value or nothing; for a signal without a
  // value, whether it was sent.
  using Output = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

  explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ~OneshotReceiver() { close(); }

  class Awaiter {
   public:
    explicit Awaiter(OneshotReceiver& receiver) : receiver_(receiver) {}
    bool await_ready() {
      std::lock_guard lock(receiver_.state_->mutex);
      return receiver_.state_->done();
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      Waker waker = detail::suspend(h);
      std::lock_guard lock(receiver_.state_->mutex);
      if (receiver_.state_->done()) return false;
      std::swap(receiver_.state_->waker, waker);  // the old one is dropped after the lock
      return true;
    }
    Output await_resume() { return receiver_.take(); }

   private:
    OneshotReceiver& receiver_;
  };
  Awaiter operator co_await() & { return Awaiter(*this); }
  Awaiter operator co_await() && { return Awaiter(*this); }

  // For threads outside the executors: waits up to `timeout` (forever when
  // unset); nothing when the time ran out.
  std::optional<Output> recv_blocking(std::optional<std::chrono::nanoseconds> timeout = std::nullopt) {
    std::unique_lock lock(state_->mutex);
    auto done = [&] { return state_->done(); };
    if (!timeout) {
      state_->ready.wait(lock, done);
    } else if (!state_->ready.wait_for(lock, *timeout, done)) {
      return std::nullopt;
    }
    lock.unlock();
    return take();
  }

  // The value if it is there now.
  std::optional<Output> try_recv() {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->done()) return std::nullopt;
    }
    return take();
  }

 private:
  Output take() {
    std::lock_guard lock(state_->mutex);
    if constexpr (std::is_void_v<T>) {
      bool sent = state_->value.has_value();
      state_->value.reset();
      return sent;
    } else {
      if (!state_->value) return std::nullopt;
      std::optional<T> out(std::move(*state_->value));
      state_->value.reset();
      return out;
    }
  }
  void close() {
    if (!state_) return;
    Waker old;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    std::swap(state_->waker, old);
  }
  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
  auto state = std::make_shared<detail::OneshotState<T>>();
  return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace scheduler
