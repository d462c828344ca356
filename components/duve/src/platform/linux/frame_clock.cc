#include "platform/linux/frame_clock.h"

namespace duve::linux_platform {

scheduler::Duration refresh_period(int refresh_hz) {
  if (refresh_hz <= 0) refresh_hz = 60;
  return scheduler::Duration(1'000'000'000 / refresh_hz);
}

void FrameClock::start(scheduler::Instant now) { next_ = now; }

bool FrameClock::take_tick(scheduler::Instant now) {
  if (!next_ || now < *next_) return false;
  // The first grid point after `now`: every tick up to it is this one.
  auto missed = (now - *next_) / period_;
  *next_ += period_ * (missed + 1);
  return true;
}

}  // namespace duve::linux_platform
