// The event task's batching on virtual time: a queue fed by the test, the
// deterministic executors, and a sink that records each batch.

#include "terminal_event_task.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "scheduler/test_dispatcher.h"

namespace qz_terminal_core {
namespace {

using namespace std::chrono_literals;
using Batch = std::vector<std::string>;

std::string describe(const QueuedTerminalEvent& item) {
  if (std::holds_alternative<CoalescedWakeup>(item)) return "wakeup";
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, term::event::Title>) return "title:" + e.text;
        if constexpr (std::is_same_v<E, term::event::Bell>) return "bell";
        if constexpr (std::is_same_v<E, term::event::PtyWrite>) return "write:" + e.text;
        if constexpr (std::is_same_v<E, term::event::ChildExit>) return "child_exit";
        return "other";
      },
      std::get<term::TermEvent>(item));
}

class EventTaskTest : public ::testing::Test {
 protected:
  void start() {
    auto [sender, receiver] = channel();
    tx.emplace(std::move(sender));
    EventTaskSink sink;
    sink.window = [this] { return window; };
    sink.process = [this](std::span<QueuedTerminalEvent> items) {
      Batch batch;
      for (const auto& item : items) batch.push_back(describe(item));
      batches.push_back(std::move(batch));
      return alive;
    };
    task = ex.foreground.spawn(run_event_task(std::move(receiver), std::move(sink), ex.background, ex.foreground));
    ex.dispatcher->run_until_parked();
  }
  void send(term::TermEvent event) { tx->send(std::move(event)); }
  void run() { ex.dispatcher->run_until_parked(); }

  scheduler::TestExecutors ex = scheduler::make_test_executors(5);
  std::optional<TerminalEventSender> tx;
  scheduler::Task<void> task;
  std::vector<Batch> batches;
  std::chrono::milliseconds window = 16ms;
  bool alive = true;
};

TEST_F(EventTaskTest, FirstItemAloneThenOneBatchPerWindow) {
  start();
  send(term::event::Wakeup{});
  run();
  ASSERT_EQ(batches, (std::vector<Batch>{{"wakeup"}})) << "the first item is processed at once";

  send(term::event::Bell{});
  send(term::event::Title{"vim"});
  send(term::event::Wakeup{});
  run();
  EXPECT_EQ(batches.size(), 1u);
  ex.dispatcher->advance_clock(15ms);
  EXPECT_EQ(batches.size(), 1u) << "the window is still open";
  ex.dispatcher->advance_clock(1ms);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[1], (Batch{"title:vim", "bell", "wakeup"}));

  // A window that stays empty sends the task back to idle ...
  ex.dispatcher->advance_clock(16ms);
  EXPECT_EQ(batches.size(), 2u);
  // ... where the next item is processed alone again, without waiting.
  send(term::event::Bell{});
  run();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[2], (Batch{"bell"}));
}

TEST_F(EventTaskTest, AnswersTheProgramWaitsForCloseTheBatchAtOnce) {
  window = 200ms;  // a hidden terminal
  start();
  send(term::event::Wakeup{});
  run();
  send(term::event::Bell{});
  send(term::event::PtyWrite{"\x1b[0n"});
  run();
  ASSERT_EQ(batches.size(), 2u) << "no waiting for the 200 ms window";
  EXPECT_EQ(batches[1], (Batch{"write:\x1b[0n"}));
  // The bell waits in the next window.
  ex.dispatcher->advance_clock(199ms);
  EXPECT_EQ(batches.size(), 2u);
  ex.dispatcher->advance_clock(1ms);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[2], (Batch{"bell"}));
}

TEST_F(EventTaskTest, AFullBatchClosesAtTheLimit) {
  ::setenv("QZ_TERMINAL_EVENT_BATCH_LIMIT", "2", 1);
  start();
  ::unsetenv("QZ_TERMINAL_EVENT_BATCH_LIMIT");
  send(term::event::Wakeup{});
  run();
  send(term::event::ChildExit{0});
  send(term::event::Title{"a"});
  send(term::event::Bell{});
  run();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[1], (Batch{"child_exit", "title:a"}));
  ex.dispatcher->advance_clock(16ms);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[2], (Batch{"bell"}));
}

TEST_F(EventTaskTest, EndsWhenTheTerminalIsGone) {
  start();
  alive = false;
  send(term::event::Wakeup{});
  run();
  EXPECT_TRUE(task.is_finished());
  send(term::event::Bell{});  // discarded: the queue closed with the task
  run();
  EXPECT_EQ(batches.size(), 1u);
}

TEST_F(EventTaskTest, DroppingTheTaskReleasesAPausedReader) {
  start();
  int drained = 0;
  tx->set_on_drained([&] { ++drained; });
  // Replies pile up before the task gets to run again.
  for (int i = 0; i < 300; ++i) send(term::event::PtyWrite{"x"});
  ASSERT_TRUE(tx->over_high_water());
  task = {};
  run();
  EXPECT_EQ(drained, 1);
  EXPECT_FALSE(tx->over_high_water());
  EXPECT_TRUE(batches.empty());
}

}  // namespace
}  // namespace qz_terminal_core
