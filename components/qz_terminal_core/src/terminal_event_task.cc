#include "terminal_event_task.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "qz_terminal_core/terminal.h"

namespace qz_terminal_core {

namespace {

// What wakes the event task: items from the reader thread, or the end of the
// current batch window.
class EventTaskSignal {
 public:
  // Any thread.
  void items_ready() { set(items_); }
  // The window's timer (UI thread).
  void window_ended() { set(window_ended_); }

  void open_window() {
    std::lock_guard lock(mutex_);
    window_open_ = true;
    window_ended_ = false;
  }
  // From now on only items wake the task.
  void close_window() {
    std::lock_guard lock(mutex_);
    window_open_ = false;
  }
  bool window_has_ended() {
    std::lock_guard lock(mutex_);
    return window_ended_;
  }

  // Completes once items may be ready or the window has ended.
  class Wait {
   public:
    explicit Wait(EventTaskSignal& signal) : signal_(signal) {}
    bool await_ready() {
      std::lock_guard lock(signal_.mutex_);
      return signal_.ready();
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      scheduler::Waker waker = scheduler::detail::suspend(h);
      std::lock_guard lock(signal_.mutex_);
      if (signal_.ready()) return false;
      std::swap(signal_.waker_, waker);  // the one replaced is dropped after the lock
      return true;
    }
    void await_resume() {
      std::lock_guard lock(signal_.mutex_);
      signal_.items_ = false;
    }

   private:
    EventTaskSignal& signal_;
  };
  Wait wait() { return Wait(*this); }

 private:
  void set(bool& flag) {
    scheduler::Waker woken;
    {
      std::lock_guard lock(mutex_);
      flag = true;
      woken = std::move(waker_);
    }
    woken.wake();
  }
  bool ready() const { return items_ || (window_open_ && window_ended_); }

  std::mutex mutex_;
  bool items_ = false;
  bool window_open_ = false;
  bool window_ended_ = false;
  scheduler::Waker waker_;
};

scheduler::Task<void> end_window_after(scheduler::BackgroundExecutor background, std::chrono::milliseconds window,
                                       std::shared_ptr<EventTaskSignal> signal) {
  co_await background.timer(window);
  signal->window_ended();
}

// Moves what is queued into the batch; true when the batch must close now.
bool drain_into(TerminalEventReceiver& events, EventBatch& batch) {
  while (auto item = events.try_recv()) {
    if (batch.add(std::move(*item))) return true;
  }
  return false;
}

}  // namespace

scheduler::Task<void> run_event_task(TerminalEventReceiver events, EventTaskSink sink,
                                     scheduler::BackgroundExecutor background,
                                     scheduler::ForegroundExecutor foreground) {
  auto signal = std::make_shared<EventTaskSignal>();
  events.set_waker([signal] { signal->items_ready(); });
  for (;;) {
    std::optional<QueuedTerminalEvent> first = events.try_recv();
    while (!first) {
      co_await signal->wait();
      first = events.try_recv();
    }
    std::vector<QueuedTerminalEvent> alone;
    alone.push_back(std::move(*first));
    if (!sink.process(alone)) co_return;

    for (;;) {
      EventBatch batch;
      batch.limit = events.batch_limit();
      std::chrono::milliseconds window = sink.window();
      signal->open_window();
      // Foreground, and dropped with the batch: a window's end never reaches the next batch.
      scheduler::Task<void> timer = foreground.spawn(end_window_after(background, window, signal));
      while (!drain_into(events, batch) && !signal->window_has_ended()) {
        co_await signal->wait();
      }
      signal->close_window();
      if (batch.items.empty()) break;
      if (!sink.process(batch.items)) co_return;
    }
  }
}

}  // namespace qz_terminal_core
