#pragma once
// RFC 3339 timestamps as the settings document stores them.

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz_settings {

// An instant as seconds and nanoseconds since the Unix epoch, UTC.
struct Instant {
  int64_t seconds = 0;
  int32_t nanos = 0;
  auto operator<=>(const Instant&) const = default;
};

std::optional<Instant> parse_rfc3339(std::string_view text);
Instant instant_of(std::chrono::system_clock::time_point t);
// UTC with "+00:00" and 0, 3, 6 or 9 fractional digits as needed.
std::string format_rfc3339_utc(std::chrono::system_clock::time_point t);

}  // namespace qz_settings
