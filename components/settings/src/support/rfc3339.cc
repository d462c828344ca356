#include "support/rfc3339.h"

#include <fmt/format.h>

namespace qz_settings {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

struct Cursor {
  std::string_view text;
  size_t pos = 0;
  std::optional<unsigned> digits(size_t count) {
    if (pos + count > text.size()) return std::nullopt;
    unsigned value = 0;
    for (size_t i = 0; i < count; ++i) {
      char c = text[pos + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    pos += count;
    return value;
  }
  bool literal(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
};

}  // namespace

std::optional<Instant> parse_rfc3339(std::string_view text) {
  Cursor c{text};
  auto year = c.digits(4);
  if (!year || !c.literal('-')) return std::nullopt;
  auto month = c.digits(2);
  if (!month || !c.literal('-')) return std::nullopt;
  auto day = c.digits(2);
  if (!day) return std::nullopt;
  if (!(c.literal('T') || c.literal('t') || c.literal(' '))) return std::nullopt;
  auto hour = c.digits(2);
  if (!hour || !c.literal(':')) return std::nullopt;
  auto minute = c.digits(2);
  if (!minute || !c.literal(':')) return std::nullopt;
  auto second = c.digits(2);
  if (!second) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 || *minute > 59 ||
      *second > 60) {
    return std::nullopt;
  }
  int32_t nanos = 0;
  if (c.literal('.')) {
    size_t start = c.pos;
    int64_t scale = 100000000;
    while (c.pos < text.size() && text[c.pos] >= '0' && text[c.pos] <= '9') {
      if (scale > 0) nanos += static_cast<int32_t>((text[c.pos] - '0') * scale);
      scale /= 10;
      ++c.pos;
    }
    if (c.pos == start) return std::nullopt;
  }
  int64_t offset = 0;
  if (c.literal('Z') || c.literal('z')) {
    offset = 0;
  } else {
    int sign = 0;
    if (c.literal('+')) sign = 1;
    else if (c.literal('-')) sign = -1;
    else return std::nullopt;
    auto oh = c.digits(2);
    if (!oh || !c.literal(':')) return std::nullopt;
    auto om = c.digits(2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    offset = sign * (static_cast<int64_t>(*oh) * 3600 + *om * 60);
  }
  if (c.pos != text.size()) return std::nullopt;
  int64_t seconds = days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second - offset;
  return Instant{seconds, nanos};
}

Instant instant_of(std::chrono::system_clock::time_point t) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  int64_t seconds = ns / 1000000000;
  int64_t rem = ns % 1000000000;
  if (rem < 0) {
    rem += 1000000000;
    --seconds;
  }
  return {seconds, static_cast<int32_t>(rem)};
}

std::string format_rfc3339_utc(std::chrono::system_clock::time_point t) {
  Instant at = instant_of(t);
  int64_t days = at.seconds >= 0 ? at.seconds / 86400 : (at.seconds - 86399) / 86400;
  int64_t secs = at.seconds - days * 86400;
  // Civil date from days since the epoch.
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", y, m, d, secs / 3600, (secs / 60) % 60,
                                secs % 60);
  if (at.nanos != 0) {
    if (at.nanos % 1000000 == 0) {
      out += fmt::format(".{:03}", at.nanos / 1000000);
    } else if (at.nanos % 1000 == 0) {
      out += fmt::format(".{:06}", at.nanos / 1000);
    } else {
      out += fmt::format(".{:09}", at.nanos);
    }
  }
  out += "+00:00";
  return out;
}

}  // namespace qz_settings
