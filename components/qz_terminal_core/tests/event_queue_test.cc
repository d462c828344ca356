#include "qz_terminal_core/event_queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace qz_terminal_core {
namespace {

using namespace term;

struct EnvGuard {
  EnvGuard(const char* name, const char* value) : name(name) { ::setenv(name, value, 1); }
  ~EnvGuard() { ::unsetenv(name); }
  const char* name;
};

template <class T>
bool holds(const std::optional<QueuedTerminalEvent>& item) {
  if (!item) return false;
  auto* e = std::get_if<TermEvent>(&*item);
  return e != nullptr && std::holds_alternative<T>(*e);
}

TEST(EventQueue, WakeupsCoalesceAfterQueuedEvents) {
  auto [tx, rx] = channel();
  for (int i = 0; i < 10000; ++i) tx.send(event::Wakeup{});
  tx.send(event::PtyWrite{"a"});
  auto first = rx.try_recv();
  EXPECT_TRUE(holds<event::PtyWrite>(first));
  auto second = rx.try_recv();
  ASSERT_TRUE(second);
  EXPECT_TRUE(std::holds_alternative<CoalescedWakeup>(*second));
  EXPECT_FALSE(rx.try_recv());
}

TEST(EventQueue, KeepsOnlyTheLatestTitleAndClipboardWrite) {
  auto [tx, rx] = channel();
  for (int i = 0; i < 1000; ++i) tx.send(event::Title{std::to_string(i)});
  tx.send(event::ClipboardStore{ClipboardKind::Clipboard, "old"});
  tx.send(event::ClipboardStore{ClipboardKind::Clipboard, "new"});
  for (int i = 0; i < 100; ++i) tx.send(event::Bell{});
  auto title = rx.try_recv();
  ASSERT_TRUE(holds<event::Title>(title));
  EXPECT_EQ(std::get<event::Title>(std::get<TermEvent>(*title)).text, "999");
  auto clip = rx.try_recv();
  ASSERT_TRUE(holds<event::ClipboardStore>(clip));
  EXPECT_EQ(std::get<event::ClipboardStore>(std::get<TermEvent>(*clip)).text, "new");
  EXPECT_TRUE(holds<event::Bell>(rx.try_recv()));
  EXPECT_FALSE(rx.try_recv());
}

TEST(EventQueue, RepliesAreBoundedWithBackPressure) {
  EnvGuard capacity("QZ_TERMINAL_EVENT_QUEUE_CAPACITY", "16");
  auto [tx, rx] = channel();
  int drained = 0;
  tx.set_on_drained([&] { ++drained; });
  for (int i = 0; i < 100; ++i) tx.send(event::PtyWrite{std::to_string(i)});
  EXPECT_TRUE(tx.over_high_water());
  int received = 0;
  while (auto item = rx.try_recv()) {
    ASSERT_TRUE(holds<event::PtyWrite>(item));
    EXPECT_EQ(std::get<event::PtyWrite>(std::get<TermEvent>(*item)).text, std::to_string(received));
    ++received;
  }
  EXPECT_EQ(received, 16);  // the rest were dropped
  EXPECT_FALSE(tx.over_high_water());
  EXPECT_EQ(drained, 1);
  // Child exits are never dropped.
  for (int i = 0; i < 100; ++i) tx.send(event::PtyWrite{"x"});
  tx.send(event::ChildExit{0});
  bool saw_exit = false;
  while (auto item = rx.try_recv()) saw_exit |= holds<event::ChildExit>(item);
  EXPECT_TRUE(saw_exit);
}

TEST(EventQueue, ClosedQueueDiscardsAndReleasesAPausedReader) {
  auto [tx, rx] = channel();
  int drained = 0;
  tx.set_on_drained([&] { ++drained; });
  {
    TerminalEventReceiver gone = std::move(rx);
    for (int i = 0; i < 200; ++i) tx.send(event::PtyWrite{"x"});
    EXPECT_TRUE(tx.over_high_water());
  }
  EXPECT_FALSE(tx.over_high_water());
  EXPECT_EQ(drained, 1);
  tx.send(event::PtyWrite{"late"});  // discarded without error
}

TEST(EventQueue, WakerAndBlockingReceive) {
  auto [tx, rx] = channel();
  std::atomic<int> wakes{0};
  rx.set_waker([&] { ++wakes; });
  std::thread producer([tx = tx] { tx.send(event::Wakeup{}); });
  auto item = rx.recv_until(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  producer.join();
  ASSERT_TRUE(item);
  EXPECT_TRUE(std::holds_alternative<CoalescedWakeup>(*item));
  EXPECT_GE(wakes.load(), 1);
  EXPECT_FALSE(rx.recv_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1)));
}

TEST(EventQueue, BatchEndsOnAnswersTheProgramWaitsFor) {
  EXPECT_TRUE(ends_batch(TermEvent(event::PtyWrite{"x"})));
  EXPECT_TRUE(ends_batch(TermEvent(event::ColorRequest{1, nullptr})));
  EXPECT_FALSE(ends_batch(TermEvent(event::Bell{})));
  EXPECT_FALSE(ends_batch(CoalescedWakeup{}));
}

TEST(EventQueue, EnvironmentNumbers) {
  struct Case {
    const char* value;
    size_t expected;
  };
  const Case cases[] = {{"0", 0}, {"+64", 64}, {"64 items", 128}, {" 32 ", 32}, {"", 128},
                        {"+", 128}, {"-", 128},  {"-5", 128},      {"99999999999999999999999", 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EnvGuard g("QZ_TEST_NUMBER", c.value);
    EXPECT_EQ(env_usize("QZ_TEST_NUMBER", 128), c.expected);
  }
  EXPECT_EQ(env_usize("QZ_TEST_UNSET_NUMBER", 7), 7u);
  EnvGuard limit("QZ_TERMINAL_EVENT_BATCH_LIMIT", "0");
  EXPECT_EQ(channel().second.batch_limit(), 1u);
}

}  // namespace
}  // namespace qz_terminal_core
