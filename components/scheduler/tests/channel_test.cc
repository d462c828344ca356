#include "scheduler/channel.h"

#include <gtest/gtest.h>

#include <thread>

#include "scheduler/oneshot.h"
#include "scheduler/test_dispatcher.h"

namespace scheduler {
namespace {

TEST(Oneshot, ValueOrCanceled) {
  auto ex = make_test_executors();
  {
    auto [tx, rx] = oneshot<int>();
    auto t = ex.foreground.spawn([rx = std::move(rx)]() mutable -> Task<std::optional<int>> { co_return co_await rx; });
    ex.dispatcher->run_until_parked();
    EXPECT_FALSE(t.is_finished());
    EXPECT_TRUE(tx.send(7));
    ex.dispatcher->run_until_parked();
    EXPECT_EQ(ex.foreground.block(std::move(t)), 7);
  }
  {
    auto [tx, rx] = oneshot<int>();
    { auto dropped = std::move(tx); }
    auto received = rx.try_recv();
    ASSERT_TRUE(received) << "a dropped sender finishes the receiver";
    EXPECT_FALSE(*received);
  }
  {
    auto [tx, rx] = oneshot<int>();
    { auto dropped = std::move(rx); }
    EXPECT_TRUE(tx.is_canceled());
    EXPECT_FALSE(tx.send(1));
  }
}

TEST(Oneshot, CompletedFromAnotherThread) {
  auto ex = make_test_executors();
  auto [tx, rx] = oneshot<std::string>();
  auto t = ex.foreground.spawn([rx = std::move(rx)]() mutable -> Task<std::string> { co_return *co_await rx; });
  ex.dispatcher->run_until_parked();
  std::thread sender([tx = std::move(tx)]() mutable { tx.send("from a thread"); });
  EXPECT_TRUE(ex.dispatcher->run_until([&] { return t.is_finished(); }));
  sender.join();
  EXPECT_EQ(ex.foreground.block(std::move(t)), "from a thread");
}

TEST(Unbounded, InOrderThenClosedWhenSendersAreGone) {
  auto ex = make_test_executors();
  auto [tx, rx] = unbounded<int>();
  auto tx2 = tx.clone();
  auto sum = ex.foreground.spawn([rx = std::move(rx)]() mutable -> Task<std::vector<int>> {
    std::vector<int> seen;
    while (auto v = co_await rx.recv()) seen.push_back(*v);
    co_return seen;
  });
  for (int i = 0; i < 5; ++i) tx.send_now(i);
  ex.dispatcher->run_until_parked();
  tx2.send_now(5);
  { auto gone = std::move(tx); }
  ex.dispatcher->run_until_parked();
  EXPECT_FALSE(sum.is_finished()) << "one sender is left";
  { auto gone = std::move(tx2); }
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(ex.foreground.block(std::move(sum)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(Bounded, SenderWaitsForRoom) {
  auto ex = make_test_executors();
  auto [tx, rx] = bounded<int>(2);
  int sent = 0;
  auto producer = ex.foreground.spawn([tx = std::move(tx), &sent]() mutable -> Task<void> {
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(co_await tx.send(i));
      ++sent;
    }
  });
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(rx.size(), 2u);
  EXPECT_EQ(rx.try_recv(), 0);
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(rx.size(), 2u);
  while (rx.try_recv()) ex.dispatcher->run_until_parked();
  EXPECT_EQ(sent, 5);
}

TEST(Bounded, CancelledWaitingSenderGivesItsRoomBack) {
  auto ex = make_test_executors();
  auto [tx, rx] = bounded<int>(1);
  auto tx2 = tx.clone();
  EXPECT_EQ(tx.try_send(1), TrySendResult::Sent);
  auto waiting = ex.foreground.spawn([tx = std::move(tx)]() mutable -> Task<void> { co_await tx.send(2); });
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(rx.try_recv(), 1);  // reserves the room for the waiting sender
  waiting = Task<void>();       // which is cancelled before it resumes
  ex.dispatcher->run_until_parked();
  EXPECT_EQ(tx2.try_send(3), TrySendResult::Sent);
  EXPECT_EQ(tx2.try_send(4), TrySendResult::Full);
  EXPECT_EQ(rx.try_recv(), 3);
}

TEST(Bounded, BlockingEndsAcrossThreads) {
  auto [tx, rx] = bounded<int>(4);
  std::thread producer([tx = std::move(tx)]() mutable {
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send_blocking(i));
  });
  int expected = 0;
  while (auto v = rx.recv_blocking()) {
    ASSERT_EQ(*v, expected++);
  }
  producer.join();
  EXPECT_EQ(expected, 1000);
}

TEST(Bounded, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = bounded<int>(1);
  { auto gone = std::move(rx); }
  EXPECT_EQ(tx.try_send(1), TrySendResult::Closed);
  EXPECT_FALSE(tx.send_blocking(2));
}

}  // namespace
}  // namespace scheduler
