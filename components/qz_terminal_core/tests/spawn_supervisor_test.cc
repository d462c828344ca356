#include "qz_terminal_core/spawn_supervisor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace qz_terminal_core {
namespace {

using namespace std::chrono_literals;

class FakeClock : public SupervisorClock {
 public:
  std::chrono::steady_clock::time_point now() const override { return t; }
  std::chrono::steady_clock::time_point t{std::chrono::hours(1)};
};

struct Fixture {
  explicit Fixture(SupervisorSettings settings = {}) : clock(std::make_shared<FakeClock>()), sv(settings, clock) {}
  std::shared_ptr<FakeClock> clock;
  SpawnSupervisor sv;
};

TEST(SpawnSupervisor, FifthSpawnWaitsForARelease) {
  Fixture f;
  std::vector<uint64_t> permits;
  for (int i = 0; i < 4; ++i) permits.push_back(f.sv.acquire());
  EXPECT_EQ(f.sv.pressure_snapshot().pressure, SpawnPressure::High);
  std::atomic<bool> got{false};
  std::thread fifth([&] {
    f.sv.acquire();
    got = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(got.load());
  f.sv.release(permits[0]);
  fifth.join();
  EXPECT_TRUE(got.load());
}

TEST(SpawnSupervisor, WaitersAreServedInArrivalOrder) {
  Fixture f(SupervisorSettings{.in_flight = 1});
  uint64_t held = f.sv.acquire();
  std::vector<int> order;
  std::mutex m;
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      uint64_t p = f.sv.acquire();
      {
        std::lock_guard lock(m);
        order.push_back(i);
      }
      f.sv.release(p);
    });
    // Each joins the queue before the next starts.
    std::this_thread::sleep_for(20ms);
  }
  f.sv.release(held);
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(SpawnSupervisor, LatencyWindowsAdaptTheLimit) {
  struct Case {
    uint64_t latency;
    size_t limit;
  };
  for (auto c : {Case{200, 5}, Case{800, 4}, Case{1500, 3}}) {
    SCOPED_TRACE(c.latency);
    Fixture f;
    for (int i = 0; i < 11; ++i) f.sv.record_spawn_outcome(c.latency, true);
    EXPECT_EQ(f.sv.in_flight_limit(), 4u);
    f.sv.record_spawn_outcome(c.latency, true);
    EXPECT_EQ(f.sv.in_flight_limit(), c.limit);
  }
}

TEST(SpawnSupervisor, FailuresLowerTheLimitAtOnceButNotBelowOne) {
  Fixture f;
  for (int i = 0; i < 5; ++i) f.sv.record_spawn_outcome(10, true);
  f.sv.record_spawn_outcome(10, false);
  EXPECT_EQ(f.sv.in_flight_limit(), 3u);
  // The window was cleared: 11 more fast spawns are not yet a window.
  for (int i = 0; i < 11; ++i) f.sv.record_spawn_outcome(10, true);
  EXPECT_EQ(f.sv.in_flight_limit(), 3u);
  for (int i = 0; i < 10; ++i) f.sv.record_spawn_outcome(10, false);
  EXPECT_EQ(f.sv.in_flight_limit(), 1u);
}

TEST(SpawnSupervisor, GrowingTheLimitAdmitsAWaiter) {
  Fixture f(SupervisorSettings{.in_flight = 1});
  f.sv.acquire();
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    f.sv.acquire();
    got = true;
  });
  std::this_thread::sleep_for(20ms);
  for (int i = 0; i < 12; ++i) f.sv.record_spawn_outcome(1, true);
  waiter.join();
  EXPECT_TRUE(got.load());
}

TEST(SpawnSupervisor, PermitsExpire) {
  Fixture f;
  EXPECT_EQ(f.sv.next_permit_expiry_delay(), 20000ms);
  f.sv.acquire();
  f.clock->t += std::chrono::microseconds(19'999'500);
  EXPECT_EQ(f.sv.next_permit_expiry_delay(), 1ms);
  EXPECT_EQ(f.sv.pressure_snapshot().in_flight, 1u);
  f.clock->t += 1ms;
  EXPECT_EQ(f.sv.pressure_snapshot().in_flight, 0u);
}

TEST(SpawnSupervisor, PressureTable) {
  struct Case {
    size_t limit;
    size_t held;
    SpawnPressure pressure;
  };
  for (auto c : {Case{4, 0, SpawnPressure::Low}, Case{4, 3, SpawnPressure::Medium}, Case{4, 4, SpawnPressure::High},
                 Case{1, 0, SpawnPressure::Medium}, Case{4, 2, SpawnPressure::Low}}) {
    Fixture f(SupervisorSettings{.in_flight = c.limit});
    for (size_t i = 0; i < c.held; ++i) f.sv.acquire();
    auto snap = f.sv.pressure_snapshot();
    EXPECT_EQ(snap.pressure, c.pressure) << c.limit << " " << c.held;
    EXPECT_EQ(snap.limit, c.limit);
  }
}

TEST(SpawnSupervisor, SettingsFromEnvironment) {
  struct Case {
    const char* in_flight;
    const char* high;
    size_t limit;
    uint64_t high_ms;
  };
  for (auto c : {Case{"0", "100", 1, 251}, Case{"50", "x", 16, 1200}, Case{"7", "5000", 7, 5000}}) {
    ::setenv("QZ_TERMINAL_SPAWN_IN_FLIGHT", c.in_flight, 1);
    ::setenv("QZ_TERMINAL_SPAWN_LATENCY_HIGH_MS", c.high, 1);
    auto s = SupervisorSettings::from_env();
    EXPECT_EQ(s.in_flight, c.limit);
    EXPECT_EQ(s.latency_high_ms, c.high_ms);
  }
  ::unsetenv("QZ_TERMINAL_SPAWN_IN_FLIGHT");
  ::unsetenv("QZ_TERMINAL_SPAWN_LATENCY_HIGH_MS");
  EXPECT_EQ(to_string(SpawnPressure::Medium), "Medium");
}

}  // namespace
}  // namespace qz_terminal_core
