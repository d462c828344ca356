#include "char_width.h"

#include <algorithm>
#include <span>

namespace qz_terminal_core::term {
namespace {

struct WidthRange {
  uint32_t first;
  uint32_t last;
};

#include "qz_terminal_core_width_table.inc"

bool in_ranges(std::span<const WidthRange> ranges, uint32_t c) {
  size_t lo = 0;
  size_t hi = ranges.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (c < ranges[mid].first) {
      hi = mid;
    } else if (c > ranges[mid].last) {
      lo = mid + 1;
    } else {
      return true;
    }
  }
  return false;
}

int lookup(uint32_t c) {
  if (in_ranges(kZeroWidthRanges, c)) return 0;
  if (in_ranges(kWideRanges, c)) return 2;
  return 1;
}

constexpr std::array<uint8_t, 0x10000 / 4> to_array() {
  std::array<uint8_t, 0x10000 / 4> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = kBmpWidthBytes[i];
  return t;
}

}  // namespace

constinit const std::array<uint8_t, 0x10000 / 4> kBmpWidths = to_array();

int astral_char_width(char32_t c) { return lookup(c); }

}  // namespace qz_terminal_core::term
