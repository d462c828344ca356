// The spawn supervisor awaited from tasks, on the test executors' virtual
// time (the supervisor reads the same clock).

#include <gtest/gtest.h>

#include "qz_terminal_core/spawn_supervisor.h"
#include "scheduler/test_dispatcher.h"

namespace qz_terminal_core {
namespace {

using namespace std::chrono_literals;

class ExecutorClock final : public SupervisorClock {
 public:
  explicit ExecutorClock(scheduler::BackgroundExecutor executor) : executor_(std::move(executor)) {}
  std::chrono::steady_clock::time_point now() const override { return executor_.now(); }

 private:
  scheduler::BackgroundExecutor executor_;
};

class AsyncAcquireTest : public ::testing::Test {
 protected:
  explicit AsyncAcquireTest(SupervisorSettings settings = {})
      : supervisor(settings, std::make_shared<ExecutorClock>(ex.background)) {}
  // Tasks dropped by a test are destroyed by their executor: let that
  // happen while the supervisor they wait on still exists.
  ~AsyncAcquireTest() override { ex.dispatcher->run_until_parked(); }

  scheduler::Task<uint64_t> acquire() { return ex.background.spawn(supervisor.acquire_async(ex.background)); }
  uint64_t take(scheduler::Task<uint64_t>& task) {
    EXPECT_TRUE(task.is_finished());
    return ex.foreground.block(std::move(task));
  }

  scheduler::TestExecutors ex = scheduler::make_test_executors(11);
  SpawnSupervisor supervisor;
};

TEST_F(AsyncAcquireTest, FifthSpawnWaitsForARelease) {
  std::vector<scheduler::Task<uint64_t>> tasks;
  for (int i = 0; i < 5; ++i) tasks.push_back(acquire());
  ex.dispatcher->run_until_parked();
  std::vector<uint64_t> held;
  std::optional<size_t> waiting;
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (tasks[i].is_finished()) {
      held.push_back(take(tasks[i]));
    } else {
      EXPECT_FALSE(waiting) << "only one spawn waits";
      waiting = i;
    }
  }
  ASSERT_EQ(held.size(), 4u);
  EXPECT_EQ(supervisor.pressure_snapshot().pressure, SpawnPressure::High);

  supervisor.release(held[0]);
  ex.dispatcher->run_until_parked();
  take(tasks[*waiting]);
  EXPECT_EQ(supervisor.pressure_snapshot().in_flight, 4u);
}

class OneSlotTest : public AsyncAcquireTest {
 protected:
  OneSlotTest() : AsyncAcquireTest(SupervisorSettings{.in_flight = 1}) {}
};

TEST_F(OneSlotTest, WaitersAreServedInArrivalOrder) {
  auto holder = acquire();
  ex.dispatcher->run_until_parked();
  uint64_t held = take(holder);
  // Spawned one after another: each joins the queue before the next runs.
  auto second = acquire();
  ex.dispatcher->run_until_parked();
  auto third = acquire();
  ex.dispatcher->run_until_parked();

  supervisor.release(held);
  ex.dispatcher->run_until_parked();
  ASSERT_TRUE(second.is_finished());
  EXPECT_FALSE(third.is_finished());
  supervisor.release(take(second));
  ex.dispatcher->run_until_parked();
  EXPECT_TRUE(third.is_finished());
}

TEST_F(OneSlotTest, AWaiterGetsTheSlotOfAPermitThatExpires) {
  auto holder = acquire();
  ex.dispatcher->run_until_parked();
  (void)take(holder);  // never released: its spawn was cancelled
  auto waiter = acquire();
  ex.dispatcher->run_until_parked();
  ex.dispatcher->advance_clock(20s - 1ms);
  EXPECT_FALSE(waiter.is_finished());
  ex.dispatcher->advance_clock(1ms);
  ASSERT_TRUE(waiter.is_finished()) << "the waiter looks again when the permit's time to live ends";
  take(waiter);
  EXPECT_EQ(supervisor.pressure_snapshot().in_flight, 1u);
}

TEST_F(OneSlotTest, DroppedWaiterGivesUpItsPlace) {
  auto holder = acquire();
  ex.dispatcher->run_until_parked();
  uint64_t held = take(holder);
  auto dropped = acquire();
  auto next = acquire();
  ex.dispatcher->run_until_parked();
  dropped = {};
  ex.dispatcher->run_until_parked();

  supervisor.release(held);
  ex.dispatcher->run_until_parked();
  ASSERT_TRUE(next.is_finished()) << "the permit passes over the dropped waiter";
  supervisor.release(take(next));
  EXPECT_EQ(supervisor.pressure_snapshot().in_flight, 0u);
  // Nothing is left waiting: the expiry timers of the waits went with them.
  ex.dispatcher->advance_clock(1h);
  EXPECT_EQ(supervisor.pressure_snapshot().in_flight, 0u);
}

TEST_F(OneSlotTest, APermitThatReachesADroppedWaiterGoesBackAtOnce) {
  auto holder = acquire();
  ex.dispatcher->run_until_parked();
  uint64_t held = take(holder);
  auto waiter = acquire();
  ex.dispatcher->run_until_parked();
  supervisor.release(held);  // delivered to the waiter, which has not run yet
  EXPECT_EQ(supervisor.pressure_snapshot().in_flight, 1u);
  waiter = {};
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(supervisor.pressure_snapshot().in_flight, 0u) << "no waiting for the permit to expire";
}

}  // namespace
}  // namespace qz_terminal_core
