#pragma once
// Lets a warning that outside input can trigger at any rate through at most
// once per interval, with the number of occurrences since the last one.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace qz_agent {

class RateLimit {
 public:
  explicit RateLimit(std::chrono::steady_clock::duration interval) : interval_(interval) {}

  // The count to report now, or nothing while the interval runs.
  std::optional<uint64_t> note() {
    std::lock_guard lock(mutex_);
    ++count_;
    const auto now = std::chrono::steady_clock::now();
    if (last_ && now - *last_ < interval_) return std::nullopt;
    last_ = now;
    return std::exchange(count_, 0);
  }

 private:
  std::mutex mutex_;
  std::chrono::steady_clock::duration interval_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  uint64_t count_ = 0;
};

}  // namespace qz_agent
