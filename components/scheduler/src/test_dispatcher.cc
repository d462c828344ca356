#include "scheduler/test_dispatcher.h"

#include <algorithm>

#include "util/fatal.h"

namespace scheduler {
namespace {

class TestClock final : public Clock {
 public:
  explicit TestClock(std::shared_ptr<TestDispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}
  // Virtual wall time starts at a fixed date so tests are reproducible.
  UtcTime utc_now() override {
    return UtcTime(std::chrono::seconds(1'767'225'600)) +
           std::chrono::duration_cast<UtcTime::duration>(dispatcher_->now().time_since_epoch());
  }
  Instant now() override { return dispatcher_->now(); }

 private:
  std::shared_ptr<TestDispatcher> dispatcher_;
};

}  // namespace

TestDispatcher::TestDispatcher(uint64_t seed)
    : main_thread_(std::this_thread::get_id()), rng_(seed), now_(std::chrono::hours(24)) {}

void TestDispatcher::dispatch(Runnable runnable, Priority priority) {
  if (priority == Priority::RealtimeAudio) util::fatal("RealtimeAudio priority should use spawn_realtime, not dispatch");
  {
    std::lock_guard lock(mutex_);
    background_.push_back(std::move(runnable));
  }
  arrived_.notify_all();
}

void TestDispatcher::dispatch_on_main_thread(Runnable runnable, Priority) {
  {
    std::lock_guard lock(mutex_);
    foreground_.push_back(std::move(runnable));
  }
  arrived_.notify_all();
}

void TestDispatcher::dispatch_after(Duration delay, Runnable runnable) {
  std::lock_guard lock(mutex_);
  delayed_.push_back(Delayed{now_ + delay, sequence_++, std::move(runnable)});
}

void TestDispatcher::spawn_realtime(std::move_only_function<void()> job) { std::thread(std::move(job)).detach(); }

Instant TestDispatcher::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

bool TestDispatcher::tick() {
  Runnable runnable;
  {
    std::lock_guard lock(mutex_);
    size_t total = foreground_.size() + background_.size();
    if (total == 0) return false;
    size_t pick = std::uniform_int_distribution<size_t>(0, total - 1)(rng_);
    if (pick < foreground_.size()) {
      // The main queue keeps its order; only its turn is random.
      runnable = std::move(foreground_.front());
      foreground_.pop_front();
    } else {
      size_t index = pick - foreground_.size();
      runnable = std::move(background_[index]);
      background_.erase(background_.begin() + static_cast<ptrdiff_t>(index));
    }
  }
  run_runnable(std::move(runnable));
  return true;
}

void TestDispatcher::run_until_parked() {
  while (tick()) {
  }
}

void TestDispatcher::set_time(Instant at) {
  std::vector<Runnable> due;
  {
    std::lock_guard lock(mutex_);
    if (at > now_) now_ = at;
    std::stable_sort(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
      return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    auto end = std::find_if(delayed_.begin(), delayed_.end(), [&](const Delayed& d) { return d.due > now_; });
    for (auto it = delayed_.begin(); it != end; ++it) background_.push_back(std::move(it->runnable));
    delayed_.erase(delayed_.begin(), end);
  }
}

void TestDispatcher::advance_clock(Duration by) {
  // What is ready now runs at the current time first.
  run_until_parked();
  set_time(now() + by);
  run_until_parked();
}

std::optional<Instant> TestDispatcher::next_timer_due() {
  std::lock_guard lock(mutex_);
  std::optional<Instant> next;
  for (const auto& d : delayed_) {
    if (!next || d.due < *next) next = d.due;
  }
  return next;
}

bool TestDispatcher::wait_for_work(Duration limit) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] { return !foreground_.empty() || !background_.empty(); });
}

bool TestDispatcher::run_until(const std::function<bool()>& done, Duration limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    run_until_parked();
    if (done()) return true;
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= Duration::zero()) return false;
    wait_for_work(std::chrono::duration_cast<Duration>(left));
  }
}

void TestDispatcher::cancel_all() {
  for (;;) {
    std::deque<Runnable> foreground;
    std::vector<Runnable> background;
    std::vector<Delayed> delayed;
    {
      std::lock_guard lock(mutex_);
      foreground.swap(foreground_);
      background.swap(background_);
      delayed.swap(delayed_);
    }
    if (foreground.empty() && background.empty() && delayed.empty()) return;
  }
}

TestScheduler::TestScheduler(std::shared_ptr<TestDispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)), clock_(std::make_shared<TestClock>(dispatcher_)) {}

bool TestScheduler::block(std::optional<ForegroundId>, BlockSlot& slot, TaskHeader& task, std::optional<Duration> limit) {
  std::optional<Instant> deadline;
  if (limit) deadline = deadline_after(dispatcher_->now(), *limit);
  for (;;) {
    if (auto runnable = slot.try_take()) {
      runnable->run();
      if (task.is_completed()) return true;
      continue;
    }
    if (task.is_completed()) return true;
    if (deadline && dispatcher_->now() >= *deadline) return false;
    if (dispatcher_->tick()) continue;
    // Nothing can run: only time or another thread can make progress.
    auto next = dispatcher_->next_timer_due();
    if (deadline) {
      dispatcher_->set_time(next ? std::min(*next, *deadline) : *deadline);
    } else if (next) {
      dispatcher_->set_time(*next);
    } else if (allow_parking_) {
      dispatcher_->wait_for_work(std::chrono::milliseconds(100));
    } else {
      util::fatal("parked with nothing left to run");
    }
  }
}

void TestScheduler::schedule_foreground(ForegroundId, Runnable runnable) {
  dispatcher_->dispatch_on_main_thread(std::move(runnable), Priority::Medium);
}

void TestScheduler::schedule_background_with_priority(Runnable runnable, Priority priority) {
  dispatcher_->dispatch(std::move(runnable), priority);
}

void TestScheduler::spawn_realtime(std::move_only_function<void()> job) { dispatcher_->spawn_realtime(std::move(job)); }

Timer TestScheduler::timer(Duration duration) {
  auto [sender, receiver] = oneshot<void>();
  RunnableMeta meta{std::source_location::current(), std::make_shared<std::atomic<bool>>(false)};
  dispatcher_->dispatch_after(duration, Runnable::from_fn([sender = std::move(sender)] {}, std::move(meta)));
  return Timer(std::move(receiver));
}

TestExecutors make_test_executors(uint64_t seed) {
  auto dispatcher = std::make_shared<TestDispatcher>(seed);
  auto scheduler = std::make_shared<TestScheduler>(dispatcher);
  return TestExecutors(dispatcher, scheduler);
}

}  // namespace scheduler
