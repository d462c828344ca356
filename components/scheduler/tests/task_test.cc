#include "scheduler/task.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "scheduler/shared.h"
#include "scheduler/test_dispatcher.h"

namespace scheduler {
namespace {

using namespace std::chrono_literals;

// Counts how many of its copies are alive, to see when bodies and values die.
struct Tracked {
  explicit Tracked(int* live) : live(live) { ++*live; }
  Tracked(const Tracked& o) : live(o.live) { ++*live; }
  Tracked(Tracked&& o) noexcept : live(o.live) { ++*live; }
  ~Tracked() { --*live; }
  int* live;
};

Task<int> add_later(BackgroundExecutor bg, int a, int b) {
  co_await bg.timer(10ms);
  co_return a + b;
}

Task<int> nested(BackgroundExecutor bg) {
  int x = co_await add_later(bg, 1, 2);
  int y = co_await add_later(bg, x, 10);
  co_return y;
}

TEST(Task, BackgroundCallableRunsWhenTheDispatcherDoes) {
  auto ex = make_test_executors();
  auto t = ex.background.spawn([] { return 2 + 2; });
  EXPECT_FALSE(t.is_finished());
  ex.dispatcher->run_until_parked();
  EXPECT_TRUE(t.is_finished());
  EXPECT_EQ(ex.foreground.block(std::move(t)), 4);
}

TEST(Task, LazyTasksAwaitedInlineAndTimersOnVirtualTime) {
  auto ex = make_test_executors();
  auto t = ex.foreground.spawn(nested(ex.background));
  ex.dispatcher->run_until_parked();
  EXPECT_FALSE(t.is_finished());
  ex.dispatcher->advance_clock(9ms);
  EXPECT_FALSE(t.is_finished());
  ex.dispatcher->advance_clock(1ms);
  EXPECT_FALSE(t.is_finished()) << "the second timer only starts now";
  ex.dispatcher->advance_clock(10ms);
  ASSERT_TRUE(t.is_finished());
  EXPECT_EQ(ex.foreground.block(std::move(t)), 13);
}

TEST(Task, CoroutineLambdaCapturesLiveAsLongAsTheTask) {
  auto ex = make_test_executors();
  std::string seen;
  auto t = ex.foreground.spawn([text = std::string(100, 'x'), bg = ex.background, &seen]() -> Task<void> {
    co_await bg.timer(5ms);
    seen = text;
  });
  ex.dispatcher->advance_clock(5ms);
  EXPECT_EQ(seen, std::string(100, 'x'));
  EXPECT_TRUE(t.is_finished());
}

TEST(Task, DroppedBeforeItsFirstRunNeverRuns) {
  auto ex = make_test_executors();
  int live = 0;
  bool ran = false;
  {
    auto t = ex.background.spawn([guard = Tracked(&live), &ran] { ran = true; });
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 1) << "the body is dropped by the thread that would have run it";
  ex.dispatcher->run_until_parked();
  EXPECT_FALSE(ran);
  EXPECT_EQ(live, 0);
}

TEST(Task, DroppingASleepingTaskCancelsItOnItsExecutor) {
  auto ex = make_test_executors();
  int live = 0;
  bool resumed = false;
  auto t = ex.foreground.spawn([guard = Tracked(&live), bg = ex.background, &resumed]() -> Task<void> {
    co_await bg.timer(1s);
    resumed = true;
  });
  ex.dispatcher->run_until_parked();
  t = Task<void>();  // drop the handle: cancel
  EXPECT_EQ(live, 1);
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(live, 0);
  ex.dispatcher->advance_clock(2s);
  EXPECT_FALSE(resumed);
}

TEST(Task, DetachLetsTheTaskFinishAndDropsAValueAtOnce) {
  auto ex = make_test_executors();
  int values = 0;
  bool finished = false;
  ex.foreground.spawn([bg = ex.background, &finished]() -> Task<void> {
    co_await bg.timer(1ms);
    finished = true;
  }).detach();
  ex.dispatcher->advance_clock(1ms);
  EXPECT_TRUE(finished);

  auto t = ex.background.spawn([&values] { return Tracked(&values); });
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(values, 1);
  t.detach();
  EXPECT_EQ(values, 0);
}

TEST(Task, ZeroTimerIsReadyWithoutDispatch) {
  auto ex = make_test_executors();
  auto t = ex.background.timer(0ns);
  EXPECT_TRUE(t.is_ready());
  EXPECT_FALSE(ex.dispatcher->tick());
  EXPECT_FALSE(ex.dispatcher->next_timer_due());
}

TEST(Task, DroppedTimerLeavesItsDelayedJobHarmless) {
  auto ex = make_test_executors();
  {
    auto t = ex.background.timer(10ms);
    ex.dispatcher->run_until_parked();
  }
  ex.dispatcher->run_until_parked();
  EXPECT_TRUE(ex.dispatcher->next_timer_due());
  ex.dispatcher->advance_clock(10ms);
  EXPECT_FALSE(ex.dispatcher->next_timer_due());
}

TEST(Task, BlockWithTimeoutReturnsTheValueOrTheUnfinishedBody) {
  auto ex = make_test_executors();
  auto quick = ex.foreground.block_with_timeout(100ms, add_later(ex.background, 2, 3));
  ASSERT_TRUE(quick);
  EXPECT_EQ(*quick, 5);

  auto slow_body = [](BackgroundExecutor bg) -> Task<int> {
    co_await bg.timer(500ms);
    co_return 9;
  };
  auto slow = ex.foreground.block_with_timeout(100ms, slow_body(ex.background));
  ASSERT_FALSE(slow);
  Task<int> rest = std::move(slow.error());
  ex.dispatcher->advance_clock(400ms);
  EXPECT_TRUE(rest.is_finished());
  EXPECT_EQ(ex.foreground.block(std::move(rest)), 9);
}

TEST(Task, BlockWithZeroLimitStepsOnce) {
  auto ex = make_test_executors();
  int steps = 0;
  auto body = [](BackgroundExecutor bg, int* steps) -> Task<void> {
    ++*steps;
    co_await bg.timer(1s);
    ++*steps;
  };
  auto result = ex.foreground.block_with_timeout(0ns, body(ex.background, &steps));
  EXPECT_FALSE(result);
  EXPECT_EQ(steps, 1);
}

TEST(TaskDeathTest, ForegroundTaskPolledOnAnotherThread) {
  EXPECT_DEATH(
      {
        auto ex = make_test_executors();
        auto t = ex.foreground.spawn([]() -> Task<void> { co_return; });
        std::thread([&] { ex.dispatcher->run_until_parked(); }).join();
      },
      "local task polled by a thread that didn't spawn it. Task spawned at .*task_test.cc:[0-9]+:[0-9]+");
}

TEST(TaskDeathTest, AwaitingTwiceIsFatal) {
  EXPECT_DEATH(
      {
        auto ex = make_test_executors();
        auto t = ex.background.spawn([] { return 1; });
        ex.foreground.block([](Task<int>& t) -> Task<void> {
          co_await t;
          co_await t;
        }(t));
      },
      "task was awaited after its value was taken");
}

TEST(TaskDeathTest, DeadlockInATestIsReported) {
  EXPECT_DEATH(
      {
        auto ex = make_test_executors();
        auto channel = oneshot<int>();
        ex.foreground.block([](OneshotReceiver<int>& rx) -> Task<void> { co_await rx; }(channel.second));
      },
      "parked with nothing left to run");
}

TEST(Scope, WaitsForJobsThatBorrowLocalData) {
  auto ex = make_test_executors();
  std::vector<int> results(8, 0);
  {
    Scope scope(ex.background);
    for (int i = 0; i < 8; ++i) scope.spawn([&results, i] { results[i] = i * i; });
    ex.foreground.block(scope.run());
  }
  EXPECT_EQ(results[7], 49);
  { Scope empty(ex.background); }
}

TEST(Shared, EveryAwaiterGetsACopy) {
  auto ex = make_test_executors();
  Shared<std::string> shared(ex.background.spawn([] { return std::string("decoded"); }));
  Shared<std::string> copy = shared;
  auto a = ex.foreground.spawn([shared]() mutable -> Task<std::string> { co_return co_await shared; });
  auto b = ex.foreground.spawn([copy]() mutable -> Task<std::string> { co_return co_await copy; });
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(ex.foreground.block(std::move(a)), "decoded");
  EXPECT_EQ(ex.foreground.block(std::move(b)), "decoded");
}

TEST(JoinAll, CollectsInOrder) {
  auto ex = make_test_executors(3);
  std::vector<Task<int>> tasks;
  for (int i = 0; i < 5; ++i) tasks.push_back(ex.background.spawn([i] { return i * 10; }));
  auto all = ex.foreground.block(join_all(std::move(tasks)));
  EXPECT_EQ(all, (std::vector<int>{0, 10, 20, 30, 40}));
}

std::vector<int> run_order(uint64_t seed) {
  auto ex = make_test_executors(seed);
  std::vector<int> order;
  for (int i = 0; i < 10; ++i) ex.background.spawn([&order, i] { order.push_back(i); }).detach();
  ex.dispatcher->run_until_parked();
  return order;
}

TEST(TestDispatcher, SeededOrderIsReproducible) {
  EXPECT_EQ(run_order(1), run_order(1));
  bool differs = false;
  for (uint64_t seed = 2; seed < 10 && !differs; ++seed) differs = run_order(seed) != run_order(1);
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace scheduler
