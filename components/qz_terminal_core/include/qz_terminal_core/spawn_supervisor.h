#pragma once
// Process-wide admission control for starting pseudo-terminals.
//
// Every spawn holds a permit while it runs. The number of permits in flight
// is bounded by a limit that adapts to the measured spawn latency (a window
// of 12 fast spawns raises it by one, a slow window or any failure lowers it
// by one) and tasks that find no free permit wait in arrival order. A permit
// that is never returned expires after its time to live, so a cancelled
// spawn cannot hold a slot for ever.
//
// All state sits under one mutex held only for bookkeeping. `acquire_async`
// suspends the spawn task while it waits (it holds no thread);
// `acquire` blocks the calling thread instead. The clock is injectable so
// the windows, expiry and pressure can be tested without waiting.
//
//   auto& supervisor = SpawnSupervisor::global();
//   uint64_t permit = co_await supervisor.acquire_async(background);
//   ... spawn ...
//   supervisor.record_spawn_outcome(latency_ms, ok);
//   supervisor.release(permit);

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "scheduler/executor.h"
#include "scheduler/task.h"

namespace qz_terminal_core {

class SupervisorClock {
 public:
  virtual ~SupervisorClock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
};

class SteadySupervisorClock final : public SupervisorClock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
};

struct SupervisorSettings {
  size_t max_in_flight = 16;
  size_t in_flight = 4;
  uint64_t latency_low_ms = 250;
  uint64_t latency_high_ms = 1200;
  std::chrono::milliseconds permit_ttl{20000};

  // From QZ_TERMINAL_SPAWN_MAX_IN_FLIGHT, _IN_FLIGHT, _LATENCY_LOW_MS,
  // _LATENCY_HIGH_MS and _PERMIT_TTL_MS, with their bounds applied.
  static SupervisorSettings from_env();
  // The bounds: limit between 1 and the maximum, high above low, TTL ≥ 1 ms.
  SupervisorSettings normalized() const;
};

enum class SpawnPressure : uint8_t { Low, Medium, High };
std::string_view to_string(SpawnPressure pressure);

struct PressureSnapshot {
  size_t in_flight = 0;
  size_t limit = 0;
  SpawnPressure pressure = SpawnPressure::Low;
};

struct PermitSlot;

class SpawnSupervisor {
 public:
  explicit SpawnSupervisor(SupervisorSettings settings,
                           std::shared_ptr<const SupervisorClock> clock = std::make_shared<SteadySupervisorClock>());

  static SpawnSupervisor& global();

  // Completes with a permit once the caller may spawn. Waits without a
  // thread; the executor's timer paces the look at expiring permits. A task
  // dropped while it waits gives up its place (a permit that reached it
  // goes back at once). The supervisor must outlive the task.
  scheduler::Task<uint64_t> acquire_async(scheduler::BackgroundExecutor executor);
  // Blocks the calling thread until the caller may spawn; returns its permit.
  uint64_t acquire();
  void release(uint64_t permit);
  void record_spawn_outcome(uint64_t latency_ms, bool success);
  // Hands a permit to the first waiter still waiting, if a slot is free.
  void notify_next_waiter();
  void unregister_waiter(uint64_t waiter);
  PressureSnapshot pressure_snapshot();
  // How long a waiter waits before it looks again (the next permit expiry).
  std::chrono::nanoseconds next_permit_expiry_delay();
  size_t in_flight_limit();

 private:
  struct Permit {
    uint64_t id;
    std::chrono::steady_clock::time_point granted;
  };
  struct Waiter {
    std::shared_ptr<PermitSlot> slot;
    uint64_t id;
  };

  void prune_expired_permits_locked();
  std::chrono::nanoseconds next_permit_expiry_delay_locked() const;
  uint64_t grant_locked();

  std::mutex mutex_;
  std::shared_ptr<const SupervisorClock> clock_;
  std::vector<Permit> permits_;
  std::deque<Waiter> waiters_;
  std::chrono::nanoseconds permit_ttl_;
  uint64_t next_permit_id_ = 1;
  size_t in_flight_limit_;
  size_t max_in_flight_;
  uint64_t latency_low_ms_;
  uint64_t latency_high_ms_;
  uint64_t window_count_ = 0;
  uint64_t window_latency_sum_ms_ = 0;
  uint64_t next_waiter_id_ = 1;
};

}  // namespace qz_terminal_core
