// Awaiting database calls from tasks: the deterministic test executors drive
// the tasks while a real database thread runs the jobs.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "qz_db/handle.h"
#include "scheduler/test_dispatcher.h"
#include "util/testing/temp_dir.h"

namespace qz_db {
namespace {

using namespace std::chrono_literals;

class AsyncCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = DatabaseHandle::open(dir.path() / "quorvex.db", DatabaseOptions{.vec_extension = std::string()});
    ASSERT_TRUE(opened) << opened.error().to_string();
    handle.emplace(std::move(*opened));
  }

  // Holds the database thread inside a job until `release()`.
  void block_database_thread() {
    auto started = std::make_shared<std::promise<void>>();
    auto ready = started->get_future();
    ASSERT_TRUE(handle->enqueue("test.gate", [started, gate = gate](Database&) {
      started->set_value();
      gate.wait();
    }));
    ready.wait();
  }
  void release() { opened_gate.set_value(); }

  // Waits for the jobs queued so far.
  void barrier() {
    ASSERT_TRUE(handle->execute_labeled("test.barrier", [](Database&) -> DbResult<void> { return {}; }));
  }

  util::testing::TempDir dir;
  std::optional<DatabaseHandle> handle;
  scheduler::TestExecutors ex = scheduler::make_test_executors(3);
  std::promise<void> opened_gate;
  std::shared_future<void> gate = opened_gate.get_future().share();
};

std::string current_thread_name() {
  char buffer[16] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  return buffer;
}

TEST_F(AsyncCallTest, ResultComesBackToTheAwaitingTasksThread) {
  struct Seen {
    std::string job_thread;
    std::thread::id resumed_on;
  };
  auto task = ex.foreground.spawn([db = *handle]() -> scheduler::Task<std::pair<DbResult<int>, Seen>> {
    Seen seen;
    auto op = [&seen](Database&) -> DbResult<int> {
      seen.job_thread = current_thread_name();
      return 42;
    };
    DbResult<int> value = co_await db.execute_async("test.answer", op);
    seen.resumed_on = std::this_thread::get_id();
    co_return std::pair(std::move(value), seen);
  });
  ASSERT_TRUE(ex.dispatcher->run_until([&] { return task.is_finished(); }));
  auto [value, seen] = ex.foreground.block(std::move(task));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(seen.job_thread, "qz-db");
  EXPECT_EQ(seen.resumed_on, std::this_thread::get_id()) << "the database thread must never resume the task";
}

TEST_F(AsyncCallTest, SubmitsOnFirstPollAndKeepsQueueOrder) {
  block_database_thread();
  std::vector<int> ran;  // written on the database thread only
  auto job = [&ran](int n) {
    return [&ran, n](Database&) -> DbResult<int> {
      ran.push_back(n);
      return n;
    };
  };
  auto task = ex.background.spawn([&, db = *handle]() -> scheduler::Task<int> {
    auto first = job(1);
    auto second = job(2);
    DbResult<int> a = co_await db.execute_async("test.first", first);
    DbResult<int> b = co_await db.execute_async("test.second", second);
    co_return *a + *b;
  });
  // Spawned but not yet polled: nothing queued behind the gate.
  EXPECT_EQ(handle->pending(), 0u);
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(handle->pending(), 1u) << "the first call is submitted when the task first runs";
  EXPECT_FALSE(task.is_finished());
  release();
  ASSERT_TRUE(ex.dispatcher->run_until([&] { return task.is_finished(); }));
  EXPECT_EQ(ex.foreground.block(std::move(task)), 3);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(AsyncCallTest, DroppedTaskLeavesItsJobToRun) {
  block_database_thread();
  std::atomic<bool> resumed{false};
  auto task = ex.background.spawn([&, db = *handle]() -> scheduler::Task<void> {
    auto write = [](Database& db) { return db.write_command_invocation("cmd", "query"); };
    DbResult<void> written = co_await db.execute_async("test.write", write);
    resumed = true;
    (void)written;
  });
  ex.dispatcher->run_until_parked();
  ASSERT_EQ(handle->pending(), 1u);
  task = {};  // the awaiting side goes away with the job still queued
  release();
  barrier();
  ex.dispatcher->run_until_parked();
  EXPECT_FALSE(resumed);
  auto counts = handle->execute_labeled("test.read", [](Database& db) { return db.list_command_hit_counts(); });
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->at("cmd"), 1u) << "a submitted job runs even when nobody waits for it";
}

TEST_F(AsyncCallTest, ErrorsPassThroughAndTheNextCallRuns) {
  auto task = ex.foreground.spawn([db = *handle]() -> scheduler::Task<std::pair<DbResult<int>, DbResult<int>>> {
    auto missing = [](Database&) -> DbResult<int> { return std::unexpected(DbError::not_found("missing")); };
    auto fine = [](Database&) -> DbResult<int> { return 7; };
    DbResult<int> failed = co_await db.execute_async("test.fail", missing);
    DbResult<int> next = co_await db.execute_async("test.ok", fine);
    co_return std::pair(std::move(failed), std::move(next));
  });
  ASSERT_TRUE(ex.dispatcher->run_until([&] { return task.is_finished(); }));
  auto [failed, next] = ex.foreground.block(std::move(task));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), DbErrorKind::NotFound);
  EXPECT_EQ(next, 7);
}

}  // namespace
}  // namespace qz_db
