#include "scheduler/linux_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "scheduler/executor.h"

namespace scheduler {
namespace {

using namespace std::chrono_literals;

struct Real {
  std::shared_ptr<LinuxDispatcher> dispatcher = std::make_shared<LinuxDispatcher>();
  BackgroundExecutor background = BackgroundExecutor::over(dispatcher);
  ForegroundExecutor foreground = ForegroundExecutor::over(dispatcher);

  // Drives the main queue until `done` or the limit.
  template <class F>
  bool run_main_until(F done, Duration limit = 10s) {
    auto deadline = monotonic_now() + limit;
    while (!done()) {
      if (monotonic_now() >= deadline) return false;
      dispatcher->run_main_queue_for(10ms);
    }
    return true;
  }
};

TEST(LinuxDispatcher, ForegroundAwaitsBackgroundWork) {
  Real r;
  EXPECT_TRUE(r.dispatcher->is_main_thread());
  std::atomic<bool> on_main{false};
  auto t = r.foreground.spawn([bg = r.background, d = r.dispatcher, &on_main]() -> Task<int> {
    auto job = [d] { return d->is_main_thread() ? -1 : 21; };
    int v = co_await bg.spawn(std::move(job));
    on_main = d->is_main_thread();
    co_return v * 2;
  });
  ASSERT_TRUE(r.run_main_until([&] { return t.is_finished(); }));
  EXPECT_TRUE(on_main);
  EXPECT_EQ(r.foreground.block(std::move(t)), 42);
}

TEST(LinuxDispatcher, TimerWaitsItsDuration) {
  Real r;
  auto start = monotonic_now();
  auto t = r.background.timer(30ms);
  r.foreground.block(std::move(t));
  EXPECT_GE(monotonic_now() - start, 30ms);
}

TEST(LinuxDispatcher, BlockWithTimeoutOnRealTime) {
  Real r;
  auto never = [](BackgroundExecutor bg) -> Task<int> {
    co_await bg.timer(10s);
    co_return 1;
  };
  auto start = monotonic_now();
  auto result = r.foreground.block_with_timeout(50ms, never(r.background));
  EXPECT_FALSE(result);
  EXPECT_GE(monotonic_now() - start, 50ms);
  EXPECT_LT(monotonic_now() - start, 5s);
}

TEST(LinuxDispatcher, PoolGrowsWhenEveryWorkerIsBlocked) {
  Real r;
  const size_t n = r.dispatcher->worker_count() + 4;
  std::atomic<size_t> started{0};
  std::vector<Task<bool>> tasks;
  for (size_t i = 0; i < n; ++i) {
    // Each job blocks until all of them run at once: only possible when the
    // pool grows past its base size.
    tasks.push_back(r.background.spawn([&started, n] {
      started.fetch_add(1);
      auto deadline = monotonic_now() + 10s;
      while (started.load() < n && monotonic_now() < deadline) std::this_thread::sleep_for(1ms);
      return started.load() >= n;
    }));
  }
  for (auto& t : tasks) EXPECT_TRUE(r.foreground.block(std::move(t)));
  EXPECT_GE(r.dispatcher->worker_count(), n);
}

TEST(LinuxDispatcher, RealtimeTaskRunsEvenWithoutRealtimeRights) {
  Real r;
  auto t = r.background.spawn_with_priority(Priority::RealtimeAudio, [] { return 5; });
  EXPECT_EQ(r.foreground.block(std::move(t)), 5);
}

TEST(LinuxDispatcherDeathTest, RealtimePriorityIsNotForQueues) {
  EXPECT_DEATH(
      {
        LinuxDispatcher d;
        d.dispatch(Runnable::from_fn([] {}, RunnableMeta{}), Priority::RealtimeAudio);
      },
      "RealtimeAudio priority should use spawn_realtime, not dispatch");
}

}  // namespace
}  // namespace scheduler
