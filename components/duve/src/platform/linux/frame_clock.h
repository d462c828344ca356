#pragma once
// A window's frame clock: while the window is visible it ticks once per
// refresh of its display, on a grid of whole periods from when it started.
// The run loop sleeps until the earliest tick of all windows and asks each
// clock whether its tick is due; ticks missed while the main thread was busy
// collapse into one, so a slow frame never leaves a backlog of requests.
//
//   FrameClock clock(refresh_period(display_hz));
//   clock.start(now);
//   if (clock.take_tick(now)) request_frame();
//   wait_until(clock.next_tick());
//
// Plain value; main thread.

#include <optional>

#include "scheduler/time.h"

namespace duve::linux_platform {

// One refresh of a display of `refresh_hz` hertz; 60 Hz when unknown (0 or
// less).
scheduler::Duration refresh_period(int refresh_hz);

class FrameClock {
 public:
  explicit FrameClock(scheduler::Duration period) : period_(period) {}

  // Starts ticking, the first tick due at `now`; restarts a running clock.
  void start(scheduler::Instant now);
  void stop() { next_.reset(); }
  bool running() const { return next_.has_value(); }

  // The display changed: ticks keep their phase from now on at the new rate.
  void set_period(scheduler::Duration period) { period_ = period; }
  scheduler::Duration period() const { return period_; }

  // Whether a tick is due at `now`; if so it is consumed, with every other
  // tick that fell due before `now`.
  bool take_tick(scheduler::Instant now);
  // When the next tick falls due; none while stopped.
  std::optional<scheduler::Instant> next_tick() const { return next_; }

 private:
  scheduler::Duration period_;
  std::optional<scheduler::Instant> next_;
};

}  // namespace duve::linux_platform
