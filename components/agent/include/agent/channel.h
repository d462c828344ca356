#pragma once
// A multi-producer, multi-consumer queue whose sends never wait.
//
// The agent state manager reports to the application through channels of
// this kind: any thread sends, the application drains on its main thread.
// A send fails at once when the channel is full (bounded channels only) or
// has no receiver left; all receivers share one queue, so each message is
// taken by exactly one of them.
//
//   auto [tx, rx] = qz_agent::channel<std::string>(16);
//   rx.set_waker([&] { main_loop.post(drain); });   // called after each send
//   if (auto sent = tx.try_send("x"); !sent) log(sent.error().message());
//   while (auto path = rx.try_recv()) handle(*path);
//
// Handles are cheap to copy and may be used from any thread. The channel is
// closed for senders when the last receiver is gone, and for receivers (once
// drained) when the last sender is gone.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace qz_agent {

enum class SendErrorKind { Full, Closed };

template <class T>
struct SendError {
  SendErrorKind kind;
  T value;  // the message that was not sent

  std::string_view message() const {
    return kind == SendErrorKind::Full ? "channel is full" : "sending on a closed channel";
  }
};

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::optional<size_t> capacity;
  size_t senders = 0;
  size_t receivers = 0;
  std::shared_ptr<std::function<void()>> waker;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { detach(); }

  std::expected<void, SendError<T>> try_send(T value) const {
    std::shared_ptr<std::function<void()>> waker;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receivers == 0) return std::unexpected(SendError<T>{SendErrorKind::Closed, std::move(value)});
      if (state_->capacity && state_->queue.size() >= *state_->capacity) {
        return std::unexpected(SendError<T>{SendErrorKind::Full, std::move(value)});
      }
      state_->queue.push_back(std::move(value));
      waker = state_->waker;
    }
    state_->ready.notify_one();
    if (waker && *waker) (*waker)();
    return {};
  }

 private:
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void detach() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      --state_->senders;
    }
    state_->ready.notify_all();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  Receiver(const Receiver& other) : state_(other.state_) { attach(); }
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver other) {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Receiver() { detach(); }

  // The oldest message, or nothing when the queue is empty.
  std::optional<T> try_recv() const {
    std::lock_guard lock(state_->mutex);
    return pop_locked();
  }

  // Waits up to `timeout` for a message; nothing on time-out or when every
  // sender is gone and the queue is drained.
  std::optional<T> recv_for(std::chrono::nanoseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait_for(lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop_locked();
  }

  // Waits for a message; nothing once every sender is gone and the queue is
  // drained.
  std::optional<T> recv() const {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop_locked();
  }

  // Called on the sending thread after every successful send, outside the
  // channel's lock; it should only wake the consumer. One per channel.
  void set_waker(std::function<void()> waker) const {
    std::lock_guard lock(state_->mutex);
    state_->waker = std::make_shared<std::function<void()>>(std::move(waker));
  }

  size_t len() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
  }

 private:
  std::optional<T> pop_locked() const {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return value;
  }
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->receivers;
  }
  void detach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    --state_->receivers;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A channel holding at most `capacity` messages, or unbounded without one.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel(std::optional<size_t> capacity = std::nullopt) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->capacity = capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

// The message of the unit channels (state-change ticks, save requests).
struct Tick {};

}  // namespace qz_agent
