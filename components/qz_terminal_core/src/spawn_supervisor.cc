#include "qz_terminal_core/spawn_supervisor.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <optional>

#include "qz_terminal_core/event_queue.h"

namespace qz_terminal_core {

namespace {

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

// The one-shot channel between the supervisor and one waiting spawn. The
// waiter is a blocked thread (`wait_for`) or a suspended task (its waker).
struct PermitSlot {
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<uint64_t> permit;
  bool closed = false;
  bool expired = false;  // the task's look-again timer fired
  bool receiver_alive = true;
  scheduler::Waker waker;

  // False when nobody waits for it any more.
  bool deliver(uint64_t id) {
    scheduler::Waker woken;
    {
      std::lock_guard lock(mutex);
      if (!receiver_alive) return false;
      permit = id;
      cv.notify_one();
      woken = std::move(waker);
    }
    woken.wake();
    return true;
  }
  void close() {
    scheduler::Waker woken;
    {
      std::lock_guard lock(mutex);
      closed = true;
      cv.notify_one();
      woken = std::move(waker);
    }
    woken.wake();
  }
  void expire() {
    scheduler::Waker woken;
    {
      std::lock_guard lock(mutex);
      expired = true;
      woken = std::move(waker);
    }
    woken.wake();
  }
  // Waits; on time-out the receiver gives up, unless a permit slipped in.
  std::optional<uint64_t> wait_for(std::chrono::nanoseconds delay) {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, delay, [&] { return permit.has_value() || closed; });
    receiver_alive = false;
    return permit;
  }
};

namespace {

// A task's wait on its slot: completes on a permit, a close or the expiry
// timer; yields the permit if one arrived. Once it ends (or its task is
// dropped) nothing more can be delivered, and a permit delivered but never
// taken goes back to the supervisor.
class SlotWait {
 public:
  SlotWait(std::shared_ptr<PermitSlot> slot, SpawnSupervisor& supervisor)
      : slot_(std::move(slot)), supervisor_(supervisor) {}
  SlotWait(const SlotWait&) = delete;
  SlotWait& operator=(const SlotWait&) = delete;
  ~SlotWait() {
    std::optional<uint64_t> untaken;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->receiver_alive = false;
      if (!taken_) untaken = std::exchange(slot_->permit, std::nullopt);
    }
    if (untaken) supervisor_.release(*untaken);
  }

  bool await_ready() {
    std::lock_guard lock(slot_->mutex);
    return ready();
  }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    scheduler::Waker waker = scheduler::detail::suspend(h);
    std::lock_guard lock(slot_->mutex);
    if (ready()) return false;
    std::swap(slot_->waker, waker);  // the one replaced is dropped after the lock
    return true;
  }
  std::optional<uint64_t> await_resume() {
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_alive = false;
    taken_ = true;
    return slot_->permit;
  }
  bool closed() {
    std::lock_guard lock(slot_->mutex);
    return slot_->closed;
  }

 private:
  bool ready() const { return slot_->permit.has_value() || slot_->closed || slot_->expired; }

  std::shared_ptr<PermitSlot> slot_;
  SpawnSupervisor& supervisor_;
  bool taken_ = false;
};

scheduler::Task<void> expire_after(scheduler::BackgroundExecutor executor, std::chrono::nanoseconds delay,
                                   std::shared_ptr<PermitSlot> slot) {
  co_await executor.timer(delay);
  slot->expire();
}

}  // namespace

std::string_view to_string(SpawnPressure pressure) {
  switch (pressure) {
    case SpawnPressure::Low: return "Low";
    case SpawnPressure::Medium: return "Medium";
    case SpawnPressure::High: return "High";
  }
  return "Low";
}

SupervisorSettings SupervisorSettings::from_env() {
  SupervisorSettings s;
  s.max_in_flight = env_usize("QZ_TERMINAL_SPAWN_MAX_IN_FLIGHT", s.max_in_flight);
  s.in_flight = env_usize("QZ_TERMINAL_SPAWN_IN_FLIGHT", s.in_flight);
  s.latency_low_ms = env_u64("QZ_TERMINAL_SPAWN_LATENCY_LOW_MS", s.latency_low_ms);
  s.latency_high_ms = env_u64("QZ_TERMINAL_SPAWN_LATENCY_HIGH_MS", s.latency_high_ms);
  uint64_t ttl = env_u64("QZ_TERMINAL_SPAWN_PERMIT_TTL_MS", 20000);
  s.permit_ttl = std::chrono::milliseconds(std::min<uint64_t>(ttl, uint64_t{1} << 40));
  return s.normalized();
}

SupervisorSettings SupervisorSettings::normalized() const {
  SupervisorSettings s = *this;
  s.max_in_flight = std::max<size_t>(1, s.max_in_flight);
  s.in_flight = std::clamp<size_t>(s.in_flight, 1, s.max_in_flight);
  s.latency_low_ms = std::min(s.latency_low_ms, std::numeric_limits<uint64_t>::max() - 1);
  s.latency_high_ms = std::max(s.latency_high_ms, saturating_add(s.latency_low_ms, 1));
  s.permit_ttl = std::max(s.permit_ttl, std::chrono::milliseconds(1));
  return s;
}

SpawnSupervisor::SpawnSupervisor(SupervisorSettings settings, std::shared_ptr<const SupervisorClock> clock)
    : clock_(std::move(clock)) {
  settings = settings.normalized();
  permit_ttl_ = settings.permit_ttl;
  in_flight_limit_ = settings.in_flight;
  max_in_flight_ = settings.max_in_flight;
  latency_low_ms_ = settings.latency_low_ms;
  latency_high_ms_ = settings.latency_high_ms;
}

SpawnSupervisor& SpawnSupervisor::global() {
  static SpawnSupervisor* instance = new SpawnSupervisor(SupervisorSettings::from_env());
  return *instance;
}

void SpawnSupervisor::prune_expired_permits_locked() {
  auto now = clock_->now();
  std::erase_if(permits_, [&](const Permit& p) { return p.granted <= now && now - p.granted >= permit_ttl_; });
}

std::chrono::nanoseconds SpawnSupervisor::next_permit_expiry_delay_locked() const {
  auto now = clock_->now();
  std::optional<std::chrono::nanoseconds> best;
  for (const auto& p : permits_) {
    if (p.granted > now) continue;
    auto age = now - p.granted;
    auto left = age >= permit_ttl_ ? std::chrono::nanoseconds(0) : permit_ttl_ - age;
    if (!best || left < *best) best = left;
  }
  return std::max<std::chrono::nanoseconds>(best.value_or(permit_ttl_), std::chrono::milliseconds(1));
}

std::chrono::nanoseconds SpawnSupervisor::next_permit_expiry_delay() {
  std::lock_guard lock(mutex_);
  return next_permit_expiry_delay_locked();
}

uint64_t SpawnSupervisor::grant_locked() {
  uint64_t id = next_permit_id_;
  next_permit_id_ = saturating_add(next_permit_id_, 1);
  permits_.push_back({id, clock_->now()});
  return id;
}

uint64_t SpawnSupervisor::acquire() {
  while (true) {
    std::shared_ptr<PermitSlot> slot;
    uint64_t waiter_id;
    std::chrono::nanoseconds delay;
    {
      std::lock_guard lock(mutex_);
      prune_expired_permits_locked();
      if (waiters_.empty() && permits_.size() < in_flight_limit_) return grant_locked();
      delay = next_permit_expiry_delay_locked();
      slot = std::make_shared<PermitSlot>();
      waiter_id = next_waiter_id_;
      next_waiter_id_ = saturating_add(next_waiter_id_, 1);
      waiters_.push_back({slot, waiter_id});
    }
    if (auto permit = slot->wait_for(delay)) return *permit;
    bool closed;
    {
      std::lock_guard lock(slot->mutex);
      closed = slot->closed;
    }
    if (!closed) unregister_waiter(waiter_id);
  }
}

scheduler::Task<uint64_t> SpawnSupervisor::acquire_async(scheduler::BackgroundExecutor executor) {
  while (true) {
    std::optional<uint64_t> granted;
    std::shared_ptr<PermitSlot> slot;
    uint64_t waiter_id = 0;
    std::chrono::nanoseconds delay{0};
    {
      std::lock_guard lock(mutex_);
      prune_expired_permits_locked();
      if (waiters_.empty() && permits_.size() < in_flight_limit_) {
        granted = grant_locked();
      } else {
        delay = next_permit_expiry_delay_locked();
        slot = std::make_shared<PermitSlot>();
        waiter_id = next_waiter_id_;
        next_waiter_id_ = saturating_add(next_waiter_id_, 1);
        waiters_.push_back({slot, waiter_id});
      }
    }
    if (granted) co_return *granted;
    SlotWait wait(slot, *this);
    // Dropped with this iteration: a permit that arrives first cancels the timer.
    scheduler::Task<void> timer = executor.spawn(expire_after(executor, delay, slot));
    std::optional<uint64_t> permit = co_await wait;
    if (permit) co_return *permit;
    if (!wait.closed()) unregister_waiter(waiter_id);
  }
}

void SpawnSupervisor::release(uint64_t permit) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(permits_.begin(), permits_.end(), [&](const Permit& p) { return p.id == permit; });
    if (it != permits_.end()) {
      *it = permits_.back();
      permits_.pop_back();
    }
  }
  notify_next_waiter();
}

void SpawnSupervisor::notify_next_waiter() {
  while (true) {
    Waiter waiter;
    uint64_t permit;
    {
      std::lock_guard lock(mutex_);
      prune_expired_permits_locked();
      if (permits_.size() >= in_flight_limit_ || waiters_.empty()) return;
      waiter = std::move(waiters_.front());
      waiters_.pop_front();
      permit = grant_locked();
    }
    if (waiter.slot->deliver(permit)) return;
    std::lock_guard lock(mutex_);
    std::erase_if(permits_, [&](const Permit& p) { return p.id == permit; });
  }
}

void SpawnSupervisor::unregister_waiter(uint64_t waiter) {
  std::shared_ptr<PermitSlot> slot;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.id == waiter; });
    if (it == waiters_.end()) return;
    slot = std::move(it->slot);
    waiters_.erase(it);
  }
  slot->close();
}

void SpawnSupervisor::record_spawn_outcome(uint64_t latency_ms, bool success) {
  bool grew = false;
  {
    std::lock_guard lock(mutex_);
    prune_expired_permits_locked();
    window_count_ = saturating_add(window_count_, 1);
    window_latency_sum_ms_ = saturating_add(window_latency_sum_ms_, latency_ms);
    bool shrink = !success;
    if (success) {
      if (window_count_ <= 11) return;
      uint64_t average = window_latency_sum_ms_ / window_count_;
      if (average < latency_high_ms_) {
        if (average <= latency_low_ms_) {
          grew = in_flight_limit_ < max_in_flight_;
          in_flight_limit_ = std::min(max_in_flight_, in_flight_limit_ + 1);
        }
        window_count_ = 0;
        window_latency_sum_ms_ = 0;
      } else {
        shrink = true;
      }
    }
    if (shrink) {
      in_flight_limit_ = std::max<size_t>(1, in_flight_limit_ - 1);
      window_count_ = 0;
      window_latency_sum_ms_ = 0;
    }
  }
  if (grew) notify_next_waiter();
}

PressureSnapshot SpawnSupervisor::pressure_snapshot() {
  std::lock_guard lock(mutex_);
  prune_expired_permits_locked();
  size_t n = permits_.size();
  size_t m = in_flight_limit_;
  SpawnPressure pressure = n >= m ? SpawnPressure::High : (m < 2 || n + 1 >= m) ? SpawnPressure::Medium : SpawnPressure::Low;
  return {n, m, pressure};
}

size_t SpawnSupervisor::in_flight_limit() {
  std::lock_guard lock(mutex_);
  return in_flight_limit_;
}

}  // namespace qz_terminal_core
