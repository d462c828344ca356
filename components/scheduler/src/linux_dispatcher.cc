#include "scheduler/linux_dispatcher.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "util/fatal.h"
#include "util/log.h"

namespace scheduler {
namespace {

using namespace std::chrono_literals;

// How long queued work may wait with every worker busy before the pool grows.
constexpr auto kStallBeforeGrowing = 20ms;
// How long an extra worker waits for work before it retires.
constexpr auto kIdleRetire = 30s;
constexpr size_t kMaxWorkers = 256;

size_t priority_index(Priority p) {
  switch (p) {
    case Priority::High: return 0;
    case Priority::Medium: return 1;
    default: return 2;
  }
}

}  // namespace

LinuxDispatcher::LinuxDispatcher() : main_thread_(std::this_thread::get_id()) {
  event_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (event_fd_ < 0) util::fatal(fmt::format("failed to create the main queue's eventfd: {}", std::strerror(errno)));
  base_workers_ = std::max<size_t>(4, std::thread::hardware_concurrency());
  {
    std::lock_guard lock(pool_mutex_);
    for (size_t i = 0; i < base_workers_; ++i) start_worker();
  }
  monitor_thread_ = std::thread([this] { monitor_loop(); });
  timer_thread_ = std::thread([this] { timer_loop(); });
}

LinuxDispatcher::~LinuxDispatcher() {
  {
    std::lock_guard lock(timer_mutex_);
    timers_stopping_ = true;
  }
  timer_changed_.notify_all();
  timer_thread_.join();
  {
    std::lock_guard lock(pool_mutex_);
    stopping_ = true;
  }
  work_available_.notify_all();
  starving_.notify_all();
  monitor_thread_.join();
  {
    std::unique_lock lock(pool_mutex_);
    workers_gone_.wait(lock, [&] { return workers_ == 0; });
  }
  // Whatever is still queued is cancelled here, on the main thread.
  timers_.clear();
  for (auto& q : queues_) q.clear();
  main_queue_.clear();
  ::close(event_fd_);
}

std::vector<ThreadTaskTimings> LinuxDispatcher::get_all_timings() { return {}; }
std::vector<TaskTiming> LinuxDispatcher::get_current_thread_timings() { return {}; }

bool LinuxDispatcher::is_main_thread() { return std::this_thread::get_id() == main_thread_; }

void LinuxDispatcher::dispatch(Runnable runnable, Priority priority) {
  if (priority == Priority::RealtimeAudio) util::fatal("RealtimeAudio priority should use spawn_realtime, not dispatch");
  {
    std::lock_guard lock(pool_mutex_);
    if (stopping_) return;  // dropped outside the lock: cancelled
    queues_[priority_index(priority)].push_back(std::move(runnable));
    ++queued_;
    if (idle_ == 0) starving_.notify_one();
  }
  work_available_.notify_one();
}

void LinuxDispatcher::dispatch_on_main_thread(Runnable runnable, Priority) {
  {
    std::lock_guard lock(main_mutex_);
    main_queue_.push_back(std::move(runnable));
  }
  uint64_t one = 1;
  (void)!::write(event_fd_, &one, sizeof one);
}

void LinuxDispatcher::dispatch_after(Duration delay, Runnable runnable) {
  {
    std::lock_guard lock(timer_mutex_);
    if (timers_stopping_) return;
    timers_.push_back(Delayed{monotonic_now() + delay, timer_sequence_++, std::move(runnable)});
    std::push_heap(timers_.begin(), timers_.end(), std::greater<>());
  }
  timer_changed_.notify_all();
}

void LinuxDispatcher::spawn_realtime(std::move_only_function<void()> job) {
  try {
    std::thread([job = std::move(job)]() mutable {
      sched_param param{};
      param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
      if (int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); err != 0) {
        QZ_ERROR("failed to set real-time scheduling for the thread: {}", std::strerror(err));
      }
      job();
    }).detach();
  } catch (const std::system_error&) {
    util::fatal("failed to spawn thread");
  }
}

void LinuxDispatcher::run_main_queue() {
  uint64_t count;
  (void)!::read(event_fd_, &count, sizeof count);
  std::deque<Runnable> batch;
  {
    std::lock_guard lock(main_mutex_);
    batch.swap(main_queue_);
  }
  while (!batch.empty()) {
    Runnable r = std::move(batch.front());
    batch.pop_front();
    run_runnable(std::move(r));
  }
}

void LinuxDispatcher::run_main_queue_for(Duration timeout) {
  pollfd p{event_fd_, POLLIN, 0};
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  if (::poll(&p, 1, static_cast<int>(std::clamp<int64_t>(ms, 0, 1 << 30))) > 0) run_main_queue();
}

size_t LinuxDispatcher::worker_count() {
  std::lock_guard lock(pool_mutex_);
  return workers_;
}

// Under pool_mutex_.
void LinuxDispatcher::start_worker() {
  ++workers_;
  // Workers are detached: retired ones leave nothing behind, and the
  // destructor waits for the count to reach zero instead of joining.
  std::thread([this] { worker_loop(); }).detach();
}

// Under pool_mutex_.
std::optional<Runnable> LinuxDispatcher::next_background() {
  for (auto& q : queues_) {
    if (!q.empty()) {
      Runnable r = std::move(q.front());
      q.pop_front();
      --queued_;
      ++started_;
      return r;
    }
  }
  return std::nullopt;
}

void LinuxDispatcher::worker_loop() {
  std::unique_lock lock(pool_mutex_);
  for (;;) {
    if (auto r = next_background()) {
      // Work left behind with no idle worker may need the pool to grow.
      if (idle_ == 0 && queued_ > 0) starving_.notify_one();
      lock.unlock();
      run_runnable(std::move(*r));
      lock.lock();
      continue;
    }
    if (stopping_) break;
    ++idle_;
    bool woken = work_available_.wait_for(lock, kIdleRetire, [&] { return stopping_ || queued_ > 0; });
    --idle_;
    if (!woken && workers_ > base_workers_) break;
  }
  if (--workers_ == 0) workers_gone_.notify_all();
}

void LinuxDispatcher::monitor_loop() {
  std::unique_lock lock(pool_mutex_);
  while (!stopping_) {
    starving_.wait(lock, [&] { return stopping_ || (queued_ > 0 && idle_ == 0); });
    if (stopping_) break;
    uint64_t started = started_;
    starving_.wait_for(lock, kStallBeforeGrowing, [&] { return stopping_; });
    if (!stopping_ && queued_ > 0 && idle_ == 0 && started_ == started && workers_ < kMaxWorkers) {
      start_worker();
    }
  }
}

void LinuxDispatcher::timer_loop() {
  std::unique_lock lock(timer_mutex_);
  while (!timers_stopping_) {
    if (timers_.empty()) {
      timer_changed_.wait(lock);
      continue;
    }
    Instant due = timers_.front().due;
    if (monotonic_now() < due) {
      timer_changed_.wait_until(lock, due);
      continue;
    }
    std::pop_heap(timers_.begin(), timers_.end(), std::greater<>());
    Runnable r = std::move(timers_.back().runnable);
    timers_.pop_back();
    lock.unlock();
    dispatch(std::move(r), Priority::High);
    lock.lock();
  }
}

}  // namespace scheduler
