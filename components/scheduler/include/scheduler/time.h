#pragma once
// Time as the executors see it: durations in nanoseconds and instants of
// the monotonic clock (which stands still while the machine sleeps). A test
// dispatcher hands out virtual instants of the same type.

#include <chrono>

namespace scheduler {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::steady_clock::time_point;
using UtcTime = std::chrono::system_clock::time_point;

// The process's monotonic clock.
Instant monotonic_now();

}  // namespace scheduler
