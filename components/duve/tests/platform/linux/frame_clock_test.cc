#include "platform/linux/frame_clock.h"

#include <gtest/gtest.h>

namespace duve::linux_platform {
namespace {

using namespace std::chrono_literals;

TEST(FrameClockTest, RefreshPeriodFollowsTheDisplayRate) {
  EXPECT_EQ(refresh_period(60), scheduler::Duration(16'666'666));
  EXPECT_EQ(refresh_period(144), scheduler::Duration(6'944'444));
  EXPECT_EQ(refresh_period(0), refresh_period(60));
  EXPECT_EQ(refresh_period(-5), refresh_period(60));
}

TEST(FrameClockTest, TicksOncePerPeriodWhileRunning) {
  scheduler::Instant t0{};
  FrameClock clock(10ms);
  EXPECT_FALSE(clock.take_tick(t0));
  EXPECT_EQ(clock.next_tick(), std::nullopt);
  clock.start(t0);
  EXPECT_TRUE(clock.take_tick(t0));
  EXPECT_FALSE(clock.take_tick(t0 + 5ms));
  EXPECT_EQ(clock.next_tick(), t0 + 10ms);
  EXPECT_TRUE(clock.take_tick(t0 + 10ms));
  EXPECT_FALSE(clock.take_tick(t0 + 19ms));
  clock.stop();
  EXPECT_FALSE(clock.take_tick(t0 + 100ms));
}

TEST(FrameClockTest, MissedTicksCoalesceAndKeepTheGrid) {
  scheduler::Instant t0{};
  FrameClock clock(10ms);
  clock.start(t0);
  ASSERT_TRUE(clock.take_tick(t0));
  // A 35 ms stall: one tick, the next back on the grid.
  EXPECT_TRUE(clock.take_tick(t0 + 45ms));
  EXPECT_FALSE(clock.take_tick(t0 + 45ms));
  EXPECT_EQ(clock.next_tick(), t0 + 50ms);
}

TEST(FrameClockTest, RestartingMovesThePhase) {
  scheduler::Instant t0{};
  FrameClock clock(10ms);
  clock.start(t0);
  ASSERT_TRUE(clock.take_tick(t0));
  clock.start(t0 + 3ms);
  EXPECT_EQ(clock.next_tick(), t0 + 3ms);
  clock.set_period(5ms);
  ASSERT_TRUE(clock.take_tick(t0 + 3ms));
  EXPECT_EQ(clock.next_tick(), t0 + 8ms);
}

}  // namespace
}  // namespace duve::linux_platform
