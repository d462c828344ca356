#include "qz_db/handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "util/testing/temp_dir.h"

namespace qz_db {
namespace {

using namespace std::chrono_literals;

DbResult<DatabaseHandle> open_temp(const util::testing::TempDir& dir) {
  return DatabaseHandle::open(dir.path() / "quorvex.db", DatabaseOptions{.vec_extension = std::string()});
}

TEST(DatabaseHandle, OpenFailureReturnsTheOpenError) {
  util::testing::TempDir dir;
  // A directory cannot be opened as a database file.
  std::filesystem::create_directories(dir.path() / "taken.db");
  auto failed = DatabaseHandle::open(dir.path() / "taken.db", DatabaseOptions{.vec_extension = std::string()});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), DbErrorKind::Sqlite);

  auto opened = open_temp(dir);
  ASSERT_TRUE(opened) << opened.error().to_string();
  auto name = opened->execute_labeled("test.name", [](Database&) -> DbResult<std::string> {
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return std::string(buffer);
  });
  EXPECT_EQ(name, "qz-db");
}

TEST(DatabaseHandle, ThreadEndingBeforeReportIsBrokenPipe) {
  auto failed = DatabaseHandle::open_with_thread_name("qz-db-test", []() -> DbResult<Database> {
    return std::unexpected(DbError::not_found("no database"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Not found: no database");
}

TEST(DatabaseHandle, JobsRunInQueueOrderAcrossThreads) {
  util::testing::TempDir dir;
  auto handle = open_temp(dir);
  ASSERT_TRUE(handle);

  std::mutex submit;
  int next = 0;
  std::vector<int> ran;  // touched only on the database thread
  std::atomic<bool> running{false};
  std::atomic<bool> overlapped{false};
  auto producer = [&] {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard lock(submit);
      int seq = next++;
      ASSERT_TRUE(handle->enqueue("test.order", [&, seq](Database&) {
        if (running.exchange(true)) overlapped = true;
        ran.push_back(seq);
        running = false;
      }));
    }
  };
  std::thread a(producer), b(producer);
  a.join();
  b.join();
  ASSERT_TRUE(handle->execute_labeled("test.barrier", [](Database&) -> DbResult<void> { return {}; }));
  ASSERT_EQ(ran.size(), 400u);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(ran[i], i);
  EXPECT_FALSE(overlapped);
}

TEST(DatabaseHandle, ErrorsPassThroughAndTheNextJobRuns) {
  util::testing::TempDir dir;
  auto handle = open_temp(dir);
  ASSERT_TRUE(handle);
  auto failed = handle->execute_labeled("test.fail", [](Database&) -> DbResult<int> {
    return std::unexpected(DbError::not_found("missing"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), DbErrorKind::NotFound);
  EXPECT_EQ(handle->execute_labeled("test.ok", [](Database&) -> DbResult<int> { return 7; }), 7);
}

TEST(DatabaseHandle, PendingCountsJobsNotYetTaken) {
  util::testing::TempDir dir;
  auto handle = open_temp(dir);
  ASSERT_TRUE(handle);
  std::promise<void> started, release;
  auto gate = release.get_future().share();
  ASSERT_TRUE(handle->enqueue("test.gate", [&, gate](Database&) {
    started.set_value();
    gate.wait();
  }));
  started.get_future().wait();
  EXPECT_EQ(handle->pending(), 0u);
  ASSERT_TRUE(handle->enqueue("test.a", [](Database&) {}));
  EXPECT_EQ(handle->pending(), 1u);
  ASSERT_TRUE(handle->enqueue("test.b", [](Database&) {}));
  EXPECT_EQ(handle->pending(), 2u);
  release.set_value();
  ASSERT_TRUE(handle->execute_labeled("test.barrier", [](Database&) -> DbResult<void> { return {}; }));
  EXPECT_EQ(handle->pending(), 0u);
}

TEST(DatabaseHandle, DrainsQueuedJobsAfterTheLastHandleAndCloses) {
  util::testing::TempDir dir;
  std::optional<DatabaseHandle> handle = *open_temp(dir);
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::promise<void> last_ran;
  std::atomic<int> ran{0};
  ASSERT_TRUE(handle->enqueue("test.gate", [gate](Database&) { gate.wait(); }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(handle->enqueue("test.queued", [&](Database&) { ++ran; }));
  ASSERT_TRUE(handle->enqueue("test.last", [&](Database&) { last_ran.set_value(); }));
  {
    DatabaseHandle copy = *handle;
    handle.reset();
  }
  release.set_value();
  ASSERT_EQ(last_ran.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(ran.load(), 3);
  // Closing the last connection checkpoints and removes the write-ahead log.
  auto wal = dir.path() / "quorvex.db-wal";
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::filesystem::exists(wal) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(std::filesystem::exists(wal));
}

TEST(DatabaseHandle, DroppedAwaiterStillRunsItsJob) {
  util::testing::TempDir dir;
  auto handle = open_temp(dir);
  ASSERT_TRUE(handle);
  std::promise<void> release;
  auto gate = release.get_future().share();
  ASSERT_TRUE(handle->enqueue("test.gate", [gate](Database&) { gate.wait(); }));

  auto awaiter = std::make_shared<int>(0);
  std::weak_ptr<int> weak = awaiter;
  auto call = handle->execute_async("test.write", [](Database& db) { return db.write_command_invocation("cmd", "q"); });
  call.start([weak](DbResult<void> result) {
    if (auto alive = weak.lock()) *alive = result ? 1 : -1;
  });
  awaiter.reset();  // the awaiting side goes away before the job runs
  release.set_value();
  auto counts = handle->execute_labeled("test.read", [](Database& db) { return db.list_command_hit_counts(); });
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->at("cmd"), 1u);
}

TEST(DatabaseHandle, LazyCallSubmitsOnlyWhenStarted) {
  util::testing::TempDir dir;
  auto handle = open_temp(dir);
  ASSERT_TRUE(handle);
  std::atomic<bool> ran{false};
  {
    auto call = handle->execute_async("test.never", [&](Database&) -> DbResult<void> {
      ran = true;
      return {};
    });
  }
  auto waited = handle->execute_async("test.wait", [](Database&) -> DbResult<int> { return 3; }).wait();
  EXPECT_EQ(waited, 3);
  EXPECT_FALSE(ran);
}

TEST(DbOpDiagnostics, LinesOnlyForQueuedOrSlowJobs) {
  struct Case {
    bool enabled;
    uint64_t depth;
    std::chrono::nanoseconds wait, execution;
    bool logged;
  };
  const Case cases[] = {
      {true, 1, 9ms, 9ms, false}, {true, 2, 0ms, 0ms, true},   {true, 1, 12ms, 0ms, true},
      {true, 1, 0ms, 10ms, true}, {false, 5, 50ms, 50ms, false},
  };
  for (const Case& c : cases) EXPECT_EQ(should_log_db_op(c.enabled, c.depth, c.wait, c.execution), c.logged);
  EXPECT_EQ(format_db_op_line("history.preview_transcript_load", 3, 12345678ns, 1500000ns),
            "[rr-cpu] db.op label=history.preview_transcript_load queued_depth=3 wait_ms=12.35 execution_ms=1.50");
}

}  // namespace
}  // namespace qz_db
