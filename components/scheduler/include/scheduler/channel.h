#pragma once
// Multi-producer, single-consumer channels.
//
// `unbounded<T>()`: sends never wait. `bounded<T>(n)`: at most n values are
// in flight; `co_await tx.send(v)` waits for room, `try_send` does not.
// The receiver yields nothing once every sender is gone and the queue is
// empty. Both ends work from tasks (awaiting) and from plain threads
// (`*_blocking`). Senders are cloned with `clone()`.
//
//   auto [tx, rx] = scheduler::unbounded<Event>();
//   tx.send(Event{...});                          // any thread
//   while (auto event = co_await rx.recv()) ...   // a task

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "scheduler/task.h"

namespace scheduler {

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<T> queue;
  std::optional<size_t> capacity;
  size_t senders = 1;
  bool receiver_gone = false;
  // Room promised to senders woken after a receive.
  size_t reserved = 0;
  Waker receiver;
  std::deque<Waker> waiting_senders;

  bool has_room() const { return !capacity || queue.size() + reserved < *capacity; }
};

}  // namespace detail

enum class TrySendResult { Sent, Full, Closed };

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    drop();
    state_ = std::move(other.state_);
    return *this;
  }
  ~Sender() { drop(); }

  Sender clone() const {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
    return Sender(state_);
  }

  // Never waits; for a bounded channel a full queue answers Full.
  TrySendResult try_send(T value) { return push(value, /*reserved=*/false); }

  // Unbounded channels: sends at once; false when the receiver is gone.
  bool send_now(T value) { return try_send(std::move(value)) == TrySendResult::Sent; }

  // Waits (in a task) for room; yields false when the receiver is gone.
  class SendAwaiter {
   public:
    SendAwaiter(Sender& sender, T value) : sender_(sender), value_(std::move(value)) {}
    SendAwaiter(const SendAwaiter&) = delete;
    ~SendAwaiter() {
      if (waiting_) sender_.abandon_wait(waker_);
    }
    bool await_ready() {
      result_ = sender_.push(value_, false);
      return result_ != TrySendResult::Full;
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      Waker waker = detail::suspend(h);
      std::unique_lock lock(sender_.state_->mutex);
      if (sender_.state_->receiver_gone) {
        result_ = TrySendResult::Closed;
        return false;
      }
      if (sender_.state_->has_room()) {
        lock.unlock();
        result_ = sender_.push(value_, false);
        // Lost a race for the room: wait after all.
        if (result_ != TrySendResult::Full) return false;
        lock.lock();
      }
      waker_ = waker;
      sender_.state_->waiting_senders.push_back(std::move(waker));
      waiting_ = true;
      return true;
    }
    bool await_resume() {
      if (waiting_) {
        waiting_ = false;
        // Woken with room reserved for us, or because the receiver left.
        result_ = sender_.push(value_, true);
      }
      return result_ == TrySendResult::Sent;
    }

   private:
    Sender& sender_;
    T value_;
    TrySendResult result_ = TrySendResult::Full;
    bool waiting_ = false;
    Waker waker_;
  };
  SendAwaiter send(T value) { return SendAwaiter(*this, std::move(value)); }

  // From a plain thread: waits for room; false when the receiver is gone.
  bool send_blocking(T value) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->receiver_gone || state_->has_room(); });
    if (state_->receiver_gone) return false;
    state_->queue.push_back(std::move(value));
    Waker receiver = std::move(state_->receiver);
    lock.unlock();
    state_->changed.notify_all();
    receiver.wake();
    return true;
  }

  bool is_closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->receiver_gone;
  }

 private:
  TrySendResult push(T& value, bool holds_reservation) {
    std::unique_lock lock(state_->mutex);
    if (holds_reservation && state_->reserved > 0) --state_->reserved;
    if (state_->receiver_gone) return TrySendResult::Closed;
    if (!state_->has_room()) return TrySendResult::Full;
    state_->queue.push_back(std::move(value));
    Waker receiver = std::move(state_->receiver);
    lock.unlock();
    state_->changed.notify_all();
    receiver.wake();
    return TrySendResult::Sent;
  }

  // A waiting send that will never resume: take it out of the line, or pass
  // on the room that was already reserved for it.
  void abandon_wait(const Waker& waker) {
    Waker next;
    {
      std::lock_guard lock(state_->mutex);
      auto& line = state_->waiting_senders;
      for (auto it = line.begin(); it != line.end(); ++it) {
        if (it->will_wake(waker)) {
          line.erase(it);
          return;
        }
      }
      if (state_->reserved > 0) --state_->reserved;
      if (!line.empty() && state_->has_room()) {
        next = std::move(line.front());
        line.pop_front();
        ++state_->reserved;
      }
    }
    state_->changed.notify_all();
    next.wake();
  }

  void drop() {
    if (!state_) return;
    auto state = std::move(state_);
    Waker receiver;
    {
      std::lock_guard lock(state->mutex);
      if (--state->senders > 0) return;
      receiver = std::move(state->receiver);
    }
    state->changed.notify_all();
    receiver.wake();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    drop();
    state_ = std::move(other.state_);
    return *this;
  }
  ~Receiver() { drop(); }

  class RecvAwaiter {
   public:
    explicit RecvAwaiter(Receiver& receiver) : receiver_(receiver) {}
    bool await_ready() {
      std::lock_guard lock(receiver_.state_->mutex);
      return ready();
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      Waker waker = detail::suspend(h);
      std::lock_guard lock(receiver_.state_->mutex);
      if (ready()) return false;
      std::swap(receiver_.state_->receiver, waker);
      return true;
    }
    std::optional<T> await_resume() { return receiver_.try_recv(); }

   private:
    bool ready() const { return !receiver_.state_->queue.empty() || receiver_.state_->senders == 0; }
    Receiver& receiver_;
  };
  // Yields the next value, or nothing once all senders are gone.
  RecvAwaiter recv() { return RecvAwaiter(*this); }

  std::optional<T> try_recv() {
    Waker sender;
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    if (!state_->waiting_senders.empty()) {
      sender = std::move(state_->waiting_senders.front());
      state_->waiting_senders.pop_front();
      ++state_->reserved;
    }
    lock.unlock();
    state_->changed.notify_all();
    sender.wake();
    return value;
  }

  // From a plain thread: the next value, or nothing when all senders are
  // gone (or the time-out passed).
  std::optional<T> recv_blocking(std::optional<std::chrono::nanoseconds> timeout = std::nullopt) {
    {
      std::unique_lock lock(state_->mutex);
      auto ready = [&] { return !state_->queue.empty() || state_->senders == 0; };
      if (!timeout) {
        state_->changed.wait(lock, ready);
      } else if (!state_->changed.wait_for(lock, *timeout, ready)) {
        return std::nullopt;
      }
    }
    return try_recv();
  }

  size_t size() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
  }

 private:
  void drop() {
    if (!state_) return;
    std::deque<Waker> senders;
    Waker own;
    std::deque<T> values;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_gone = true;
      senders.swap(state_->waiting_senders);
      std::swap(own, state_->receiver);
      values.swap(state_->queue);
    }
    state_->changed.notify_all();
    for (auto& s : senders) s.wake();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> bounded(size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->capacity = capacity == 0 ? 1 : capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace scheduler
