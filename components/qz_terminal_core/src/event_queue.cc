#include "qz_terminal_core/event_queue.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>

#include "util/log.h"
#include "util/env.h"
#include "util/utf8.h"

namespace qz_terminal_core {

namespace {

bool is_reply(const term::TermEvent& e) {
  return std::holds_alternative<term::event::PtyWrite>(e) || std::holds_alternative<term::event::ColorRequest>(e) ||
         std::holds_alternative<term::event::TextAreaSizeRequest>(e) ||
         std::holds_alternative<term::event::ClipboardLoad>(e);
}

}  // namespace

bool ends_batch(const QueuedTerminalEvent& item) {
  const auto* e = std::get_if<term::TermEvent>(&item);
  return e != nullptr &&
         (std::holds_alternative<term::event::ColorRequest>(*e) || std::holds_alternative<term::event::PtyWrite>(*e));
}

uint64_t env_u64(const char* name, uint64_t fallback) {
  auto raw = util::env::get_utf8(name);
  if (!raw) return fallback;
  std::string_view text = util::utf8::trim_whitespace(*raw);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return fallback;
  uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return fallback;
  return value;
}

size_t env_usize(const char* name, size_t fallback) {
  uint64_t v = env_u64(name, fallback);
  return v > std::numeric_limits<size_t>::max() ? fallback : static_cast<size_t>(v);
}

struct EventQueueShared {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<term::TermEvent> items;  // replies, exits (bounded)
  std::optional<term::TermEvent> title;
  std::optional<term::ClipboardKind> clipboard_kind;
  std::string clipboard_text;
  size_t pending_replies = 0;
  bool dropped_replies_logged = false;
  bool was_over_high_water = false;
  bool closed = false;
  std::function<void()> on_drained;

  std::atomic<bool> wakeup_pending{false};
  std::atomic<bool> bell_pending{false};
  std::atomic<bool> blink_pending{false};
  std::atomic<bool> high_water{false};

  std::mutex waker_mutex;
  std::function<void()> waker;

  size_t capacity = 1024;
  size_t batch_limit = 128;

  size_t high_water_mark() const { return std::max<size_t>(1, capacity / 8); }

  void wake() {
    arrived.notify_one();
    std::function<void()> w;
    {
      std::lock_guard lock(waker_mutex);
      w = waker;
    }
    if (w) w();
  }
};

void TerminalEventSender::send(term::TermEvent event) const {
  EventQueueShared& q = *shared_;
  if (std::holds_alternative<term::event::Wakeup>(event)) {
    if (!q.wakeup_pending.exchange(true)) q.wake();
    return;
  }
  if (std::holds_alternative<term::event::Bell>(event)) {
    if (!q.bell_pending.exchange(true)) q.wake();
    return;
  }
  if (std::holds_alternative<term::event::CursorBlinkingChange>(event)) {
    if (!q.blink_pending.exchange(true)) q.wake();
    return;
  }
  if (std::holds_alternative<term::event::MouseCursorDirty>(event)) return;
  {
    std::lock_guard lock(q.mutex);
    if (q.closed) return;
    if (std::holds_alternative<term::event::Title>(event) || std::holds_alternative<term::event::ResetTitle>(event)) {
      q.title = std::move(event);
    } else if (auto* store = std::get_if<term::event::ClipboardStore>(&event)) {
      q.clipboard_kind = store->kind;
      q.clipboard_text = std::move(store->text);
    } else if (is_reply(event)) {
      if (q.pending_replies >= q.capacity) {
        if (!q.dropped_replies_logged) {
          QZ_WARN("terminal reply queue full; dropping replies until the UI catches up");
          q.dropped_replies_logged = true;
        }
        return;
      }
      ++q.pending_replies;
      if (q.pending_replies >= q.high_water_mark()) q.high_water.store(true);
      q.items.push_back(std::move(event));
    } else {
      q.items.push_back(std::move(event));
    }
  }
  q.wake();
}

bool TerminalEventSender::over_high_water() const { return shared_->high_water.load(); }

void TerminalEventSender::set_on_drained(std::function<void()> callback) const {
  std::lock_guard lock(shared_->mutex);
  shared_->on_drained = std::move(callback);
}

TerminalEventReceiver::~TerminalEventReceiver() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->items.clear();
    shared_->title.reset();
    shared_->clipboard_kind.reset();
    shared_->pending_replies = 0;
    shared_->high_water.store(false);
  }
  std::function<void()> drained;
  {
    std::lock_guard lock(shared_->mutex);
    drained = shared_->on_drained;
  }
  // A reader paused for back-pressure must not wait for a consumer that is gone.
  if (drained) drained();
}

std::optional<QueuedTerminalEvent> TerminalEventReceiver::try_recv() {
  EventQueueShared& q = *shared_;
  std::function<void()> drained;
  std::optional<QueuedTerminalEvent> out;
  {
    std::lock_guard lock(q.mutex);
    if (!q.items.empty()) {
      term::TermEvent e = std::move(q.items.front());
      q.items.pop_front();
      if (is_reply(e)) {
        --q.pending_replies;
        if (q.pending_replies < (q.high_water_mark() + 1) / 2 && q.high_water.load()) {
          q.high_water.store(false);
          q.dropped_replies_logged = false;
          drained = q.on_drained;
        }
      }
      out = std::move(e);
    } else if (q.title) {
      out = std::move(*q.title);
      q.title.reset();
    } else if (q.clipboard_kind) {
      out = term::TermEvent(term::event::ClipboardStore{*q.clipboard_kind, std::move(q.clipboard_text)});
      q.clipboard_kind.reset();
      q.clipboard_text.clear();
    }
  }
  if (drained) drained();
  if (out) return out;
  if (q.blink_pending.exchange(false)) return term::TermEvent(term::event::CursorBlinkingChange{});
  if (q.bell_pending.exchange(false)) return term::TermEvent(term::event::Bell{});
  if (q.wakeup_pending.exchange(false)) return CoalescedWakeup{};
  return std::nullopt;
}

std::optional<QueuedTerminalEvent> TerminalEventReceiver::recv_until(std::chrono::steady_clock::time_point deadline) {
  while (true) {
    if (auto item = try_recv()) return item;
    std::unique_lock lock(shared_->mutex);
    if (!shared_->items.empty() || shared_->title || shared_->clipboard_kind || shared_->wakeup_pending.load() ||
        shared_->bell_pending.load() || shared_->blink_pending.load()) {
      continue;
    }
    if (shared_->arrived.wait_until(lock, deadline) == std::cv_status::timeout) {
      lock.unlock();
      return try_recv();
    }
  }
}

void TerminalEventReceiver::set_waker(std::function<void()> waker) {
  std::lock_guard lock(shared_->waker_mutex);
  shared_->waker = std::move(waker);
}

size_t TerminalEventReceiver::batch_limit() const { return shared_->batch_limit; }
size_t TerminalEventReceiver::capacity() const { return shared_->capacity; }

std::pair<TerminalEventSender, TerminalEventReceiver> channel() {
  auto shared = std::make_shared<EventQueueShared>();
  shared->capacity = std::max<size_t>(1, env_usize("QZ_TERMINAL_EVENT_QUEUE_CAPACITY", 1024));
  shared->batch_limit = std::max<size_t>(1, env_usize("QZ_TERMINAL_EVENT_BATCH_LIMIT", 128));
  return {TerminalEventSender(shared), TerminalEventReceiver(shared)};
}

}  // namespace qz_terminal_core
